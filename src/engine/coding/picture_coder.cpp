// The macroblock loop: choose a quantiser, quantise, write; and then reconstruct.
#include "engine/coding/picture_coder.h"

#include <algorithm>
#include <cstdlib>

#include "engine/coding/macroblock_blocks.h"
#include "engine/coding/picture_stages.h"
#include "engine/coding/slice_writer.h"
#include "kernels/quantiser_scale.h"

namespace kovra {
namespace {

// Codes one picture into the bit writer. encode_picture picks a coder class by the skip mode, and
// encode_with reserves room, writes the picture header, starts rate control and then runs the
// macroblock loop with that class. code_macroblocks calls the coder's `code` in raster order, and
// its `finish` only after the last macroblock has been written. The coder and the loop share one
// slice_writer, which holds the running quantiser and the count of header bits. A failed
// reservation or write ends the loop at once and comes back as false, with the coder's own message
// printed.
constexpr u32 picture_header_reserve = 256;

/// The legal quantiser halfway down to `finer`; `quantiser` itself when that is not finer.
int drawn_toward(int finer, int quantiser, bool q_scale_type) {
    // The result is never coarser than `quantiser`.
    if (finer >= quantiser) return quantiser;
    // With 10 and 21 the middle is 15, which becomes 14 on the linear scale.
    const int middle = (finer + quantiser) / 2;
    // The floor of 1 keeps a middle of 0, as from 0 and 1, out of the table lookup.
    if (q_scale_type) return non_linear_qscale[qscale_to_code[std::max(middle, 1)]];
    // Linear scales are even and start at 2, so the middle is rounded down to even and a result of
    // 0 is raised to 2.
    return std::max(middle & ~1, 2);
}

/// Codes the macroblocks of an ordinary picture, in raster order.
class macroblock_coder {
public:
    static constexpr const char* header_failure =
        "V006:Unable to write a picture header to the output file";
    static constexpr const char* data_failure = picture_data_failure;

    macroblock_coder(const coding_context& context, const picture_parameters& picture,
                     slice_writer& slices)
        : context_(context),
          picture_(picture),
          slices_(slices),
          refines_to_intra_(context.motion.settings.search_mode() > 1) {}

    // Estimates and transforms unless that was done ahead, then chooses the quantiser, quantises
    // and writes. The levels stay in the coefficient store for the rebuild.
    [[nodiscard]] bool code(mb_info& mb, int column, int row) {
        const motion_context& scene = context_.scene;
        const int index = row * scene.geometry.mb_width + column;
        const std::span<block> blocks =
            blocks_of(scene.macroblocks.coefficient_store, scene.geometry.block_count, index);
        quantised_macroblock& record = scene.macroblocks.quantised[index];
        // When the work was done ahead, the store and the record already hold this macroblock's
        // results. Otherwise motion comes first, because the transform reads the macroblock's type
        // and its prediction.
        if (!context_.transformed_ahead) {
            estimate_macroblock_motion(context_.motion, scene, picture_, column, row);
            transform_for_coding(blocks, scene.kernels, mb,
                                 place_of(scene.geometry, scene.pictures.current_picture,
                                          scene.macroblocks.prediction_store, column, row),
                                 refines_to_intra_, record);
        }
        // The transform only noted the change. It must be applied before the quantiser is chosen
        // and the blocks are quantised, since both depend on whether the macroblock is intra.
        if (record.made_intra) make_intra(mb);
        empty_mmx_state();
        // Covers everything written for this macroblock, including a slice header that may come
        // before it.
        if (!bit_writer_reserve(context_.writer, macroblock_reserve)) return false;

        const quantiser_choice choice = {.quantiser = choose_quantiser(mb, column, row),
                                         .intra = mb.is_intra(),
                                         .intra_dc_precision = picture_.pic_intra_dc_precision};
        // The slice header carries a quantiser, so the choice has to be made first.
        if (slices_.starts_slice(column, row)) slices_.start_slice(row, choice.quantiser);

        // Levels of zeros stay zeros, and the store holds them already.
        const bool is_zero = record.is_zero && context_.quantisers.keeps_zero_blocks;
        // One bit for each block, laid out as in pattern_bit; 0 means that no block is coded.
        const u32 pattern =
            is_zero ? 0 : scene.kernels.quantise_macroblock(blocks, context_.quantisers, choice);
        if (!slices_.put_macroblock(mb, column, blocks, pattern, choice.quantiser)) return false;
        // The rebuild must dequantise with exactly the quantiser and the pattern that were
        // written, or the references drift from what a decoder shows.
        record.quantiser = static_cast<u8>(choice.quantiser);
        record.coded_block_pattern = static_cast<u8>(pattern);
        return true;
    }

    /// Rebuilds the picture from the levels, once all are known.
    void finish() {
        if (!picture_.reconstruct) return;
        // With a trailing stage, rows are rebuilt behind the coder as code_macroblocks marks them,
        // so only the remainder has to be waited for.
        if (context_.trailing != nullptr) {
            context_.trailing->wait_until_rebuilt(context_.workers);
            return;
        }
        reconstruct_picture(context_.workers, context_.scene, context_.quantisers.matrices,
                            picture_);
    }

private:
    /// The edge of a black border looks busy to rate control, so the outer columns are drawn
    /// toward the quantisers of their inner neighbours.
    int choose_quantiser(const mb_info& mb, int column, int row) {
        const int mb_width = context_.scene.geometry.mb_width;
        // At a slice start there is no earlier quantiser in the slice, so the one from the first
        // macroblock of the row above stands in.
        const int previous =
            slices_.starts_slice(column, row) ? slice_start_quantiser_ : slices_.quantiser();
        int quantiser = compute_mquant(context_.rate, picture_, mb,
                                       {.index = row * mb_width + column,
                                        .bit_count = context_.writer.bit_count,
                                        .prev_mquant = previous});
        // If the second macroblock above had 10 and rate control asks for 21 here, the linear
        // scale gives 14. The value is stored after the draw, so the next row starts from what was
        // really used.
        if (column == 0) {
            quantiser = drawn_toward(row_quantiser_, quantiser, picture_.q_scale_type);
            slice_start_quantiser_ = quantiser;
        }
        // Here the inner neighbour is the macroblock just coded, whose quantiser is `previous`.
        if (column == mb_width - 1) {
            quantiser = drawn_toward(previous, quantiser, picture_.q_scale_type);
        }
        // Kept for column 0 of the next row, so it must be set after that column has used the old
        // value.
        if (column == 1) row_quantiser_ = quantiser;
        return quantiser;
    }

    const coding_context& context_;
    const picture_parameters& picture_;
    slice_writer& slices_;
    bool refines_to_intra_;
    // 128 lies above every legal scale, so drawn_toward leaves the first row's outer macroblock as
    // it is.
    int row_quantiser_ = 128;        ///< Of the second macroblock in the row above.
    int slice_start_quantiser_ = 0;  ///< Of the first macroblock in the row above.
};

/// Codes the macroblocks of a B picture that is a copy of a reference: vectors and nothing else.
class copy_coder {
public:
    static constexpr const char* header_failure =
        "V008:Unable to write a skipped picture header to the output file";
    static constexpr const char* data_failure =
        "V009:Unable to write skipped picture data to the output file";

    copy_coder(const coding_context& context, const picture_parameters& /*picture*/,
               slice_writer& slices)
        : context_(context), slices_(slices) {}

    // The type and the vectors are written as they stand in `mb`. The empty span and the pattern
    // of 0 say that there are no coefficients, and the macroblock's quantised record is not
    // touched.
    [[nodiscard]] bool code(mb_info& mb, int column, int row) {
        // Only the slice header carries it: no block is coded, so no quantiser is chosen.
        constexpr int quantiser = 8;
        if (!bit_writer_reserve(context_.writer, macroblock_reserve)) return false;
        if (slices_.starts_slice(column, row)) slices_.start_slice(row, quantiser);
        return slices_.put_macroblock(mb, column, {}, 0, quantiser);
    }

    // No levels were made, so there is nothing to rebuild.
    void finish() {}

private:
    const coding_context& context_;
    slice_writer& slices_;
};

template <class Coder>
bool code_macroblocks(const coding_context& context, const picture_parameters& picture) {
    const picture_geometry& geometry = context.scene.geometry;
    slice_writer slices(context.writer, context.sequence.is_mpeg1(), geometry, picture);
    Coder coder(context, picture, slices);

    // Advances by one for each macroblock, in step with the raster index row * mb_width + column
    // that the coder works out itself.
    mb_info* mb = context.scene.macroblocks.mb_info_array.get();
    for (int row = 0; row < geometry.mb_height; ++row) {
        for (int column = 0; column < geometry.mb_width; ++column) {
            // Leaves before `finish`, so a picture that failed is not rebuilt here and its header
            // bits are not recorded.
            if (!coder.code(*mb++, column, row)) return false;
        }
        // Only after the whole row, because rebuilding overwrites the levels that the slice writer
        // still needs.
        if (context.trailing != nullptr) context.trailing->mark_coded(row, context.workers);
    }
    context.rate.picture.header_bits = slices.header_bits();
    coder.finish();
    return true;
}

template <class Coder>
bool encode_with(const coding_context& context, const picture_parameters& picture) {
    if (!bit_writer_reserve(context.writer, picture_header_reserve)) {
        context.scene.host.err_printf(Coder::header_failure);
        return false;
    }
    put_picture_header(context.writer, context.marks, context.sequence, picture);
    // The sums cover the whole picture only when motion was estimated ahead. Otherwise estimation
    // runs inside the macroblock loop, too late for this call, and rate control gets null.
    const bool sums_are_known = context.motion.settings.me_ahead;
    start_picture_rate_control(context.rate, picture,
                               sums_are_known ? &context.motion.sums : nullptr,
                               context.writer.bit_count);

    const bool written = code_macroblocks<Coder>(context, picture);
    // Done on failure too, since the loop can end at any macroblock.
    empty_mmx_state();
    if (!written) context.scene.host.err_printf(Coder::data_failure);
    // Also after a failure, so that the writer is left on a byte boundary either way.
    align(context.writer);
    return written;
}

bool encode_skipped_picture(const coding_context& context, const picture_parameters& picture) {
    // Counted before coding, so a skipped picture that fails to be written is included.
    ++context.rate.statistics.skipped_pictures;
    return encode_with<copy_coder>(context, picture);
}

}  // namespace

bool encode_picture(const coding_context& context, const picture_parameters& picture) {
    if (picture.skip_mode != skip::none) return encode_skipped_picture(context, picture);
    return encode_with<macroblock_coder>(context, picture);
}

}  // namespace kovra
