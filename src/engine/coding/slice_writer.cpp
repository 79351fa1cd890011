// Skipped macroblocks and the resetting of predictors (ISO/IEC 13818-2, 7.2.1, 7.6.3.4, 7.6.6).
#include "engine/coding/slice_writer.h"

#include "engine/coding/macroblock_blocks.h"
#include "engine/syntax/headers.h"

namespace kovra {

// Writes macroblocks into slices while tracking what a decoder would hold: quantiser, vector
// predictors, DC predictors and the distance from the last macroblock sent. start_slice sets this
// state, then put_macroblock is called in coding order, skips or sends a header, and writes the
// blocks. The state must change exactly as the decoder's does, or everything up to the next slice
// is misread.
void slice_writer::start_slice(int row, int quantiser) {
    put_slice_header(writer_, row, quantiser, picture_.q_scale_type);
    quantiser_ = quantiser;
    address_increment_ = 1;
    pmv_ = {};
    dc_predictors_ = {};
}

bool slice_writer::put_macroblock(mb_info& mb, int column, std::span<const block> levels,
                                  u32 coded_block_pattern, int quantiser) {
    const int block_count = static_cast<int>(levels.size());
    // Intra macroblocks send all their blocks: 6 blocks give the pattern 63. This also keeps them
    // from being skipped.
    if (mb.is_intra()) coded_block_pattern = (1U << block_count) - 1;

    if (coded_block_pattern == 0 && can_skip(mb, column)) {
        // After two skipped macroblocks the next header carries an increment of 3.
        ++address_increment_;
    } else {
        put_header(mb, block_count, coded_block_pattern, quantiser);
    }
    // Read after put_header, which may have added a forward direction to the type.
    previous_directions_ = mb.macroblock_type & mb_interpolated;
    if (previous_directions_ == 0) pmv_ = {};

    if (mb.is_intra()) return put_intra_blocks(levels);
    // A skipped or non-intra macroblock resets the DC prediction for the next intra one.
    dc_predictors_ = {};
    return put_non_intra_blocks(levels, coded_block_pattern);
}

/// Whether a decoder infers exactly this prediction for a macroblock that is left out.
bool slice_writer::can_skip(const mb_info& mb, int column) const {
    // The first and last macroblocks of a slice must be sent; this holds for every row, also where
    // one slice spans them all.
    if (column == 0 || column == last_column_) return false;
    if (picture_.picture_coding_type == picture_type::p) return !mb.predicts(forward);

    const auto keeps_vector = [&](direction side) {
        return !mb.predicts(side) || mb.mv[0][side] == pmv_[0][side];
    };
    return mb.motion_type == frame_motion::frame &&
           (mb.macroblock_type & mb_interpolated) == previous_directions_ &&
           keeps_vector(forward) && keeps_vector(backward);
}

void slice_writer::put_header(mb_info& mb, int block_count, u32 coded_block_pattern,
                              int quantiser) {
    // A new quantiser can be sent only along with coded blocks. If 10 is wanted while 8 is in
    // force and nothing is coded, 8 stays, and the next coded macroblock signals the change.
    if (coded_block_pattern != 0) {
        if (!mb.is_intra()) mb.macroblock_type |= mb_pattern;
        if (quantiser != quantiser_) mb.macroblock_type |= mb_quant;
        quantiser_ = quantiser;
    } else if (picture_.picture_coding_type == picture_type::p) {
        // There is no type for "no motion, not coded": it is sent with its zero vector.
        mb.macroblock_type |= mb_forward;
    }
    const i64 start = writer_.bit_count;
    put_macroblock_header(writer_, picture_, mb,
                          {address_increment_, quantiser, coded_block_pattern, block_count}, pmv_);
    header_bits_ += writer_.bit_count - start;
    address_increment_ = 1;
}

bool slice_writer::put_intra_blocks(std::span<const block> levels) {
    for (int index = 0; index < std::ssize(levels); ++index) {
        if (!bit_writer_reserve(writer_, block_reserve)) return false;
        // Blocks 0 to 3 are luma; after them Cb and Cr alternate, each with its own DC predictor.
        const auto component = index < 4        ? component_y
                               : index % 2 == 0 ? component_cb
                                                : component_cr;
        const int dc = levels[index][0];
        coders_.write_intra_block(writer_, *coders_.scan_block, levels[index],
                                  dc - dc_predictors_[component], component);
        dc_predictors_[component] = dc;
    }
    return true;
}

bool slice_writer::put_non_intra_blocks(std::span<const block> levels, u32 pattern) {
    // Sent bits are cleared, so the loop ends after the last coded block; the pattern may hold
    // only bits of blocks that exist.
    for (int index = 0; pattern != 0; ++index) {
        const u32 bit = pattern_bit(index, levels.size());
        if ((pattern & bit) == 0) continue;
        if (!bit_writer_reserve(writer_, block_reserve)) return false;
        coders_.write_non_intra_block(writer_, *coders_.scan_block, levels[index]);
        pattern &= ~bit;
    }
    return true;
}

}  // namespace kovra
