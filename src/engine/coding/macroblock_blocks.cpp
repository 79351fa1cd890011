// The forward and the inverse path of a macroblock's blocks.
#include "engine/coding/macroblock_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "kernels/nonzero_mask.h"

namespace kovra {
namespace {

/// Field DCT applies to chroma only where it has 16 lines (13818-2, 6.1.3).
bool is_field_block(const mb_info& mb, int index, std::span<const block> blocks) {
    // With six blocks, Cb and Cr have one block each and no lower partner at index + 2, so they
    // stay in frame order even under field DCT.
    return mb.dct_type && (index < 4 || blocks.size() == max_block_count);
}

void reconstruct_intra(std::span<block> blocks, const kernel_table& kernels, const mb_info& mb,
                       const macroblock_place& place) {
    // No prediction is read. The inverse transform works in place, so afterwards the blocks hold
    // samples and the levels are gone; they must have been written to the stream before.
    for (int index = 0; index < std::ssize(blocks); ++index) {
        const auto target = place.reconstruction.block_at(index, is_field_block(mb, index, blocks));
        kernels.idct(blocks[index]);
        kernels.store_intra_block(target.pixels, target.stride, blocks[index]);
    }
}

/// A prediction that misses the macroblock's brightness or colour by much more than its texture
/// varies would leave a visible patch.
bool is_better_as_intra(const dc_terms& residual, const mb_info& mb) {
    // Absolute values keep quadrants that miss in opposite directions from cancelling out.
    const auto dc = [&residual](int index) { return std::abs(residual[index]); };
    // For a uniform error of d levels, a block's term is 128 * d, so after the shift luma counts
    // 64 * d, Cb 128 * d and Cr 96 * d.
    const int miss = std::max({dc(0) + dc(1) + dc(2) + dc(3), 8 * dc(4), 6 * dc(5)}) >> 3;
    // Luma that is 3 off everywhere gives a miss of 192, and 36864 exceeds the limit as long as
    // the two variances sum to less than 4096. On flat content the miss must exceed 128, which is
    // 2 levels of luma or 1 of Cb.
    return miss * miss > 5 * (mb.var_min + mb.var) + 16384;
}

}  // namespace

macroblock_place place_of(const picture_geometry& geometry, const coded_picture& current,
                          u8* prediction_store, int column, int row) {
    const int luma = geometry.luma_offset(16 * column, 16 * row);
    const int chroma = geometry.chroma_offset(16 * column, 16 * row);
    // Source and reconstruction share one geometry, so the same offsets serve both.
    const auto within = [&](const planes& whole) {
        return macroblock_samples{{whole.y + luma, whole.cb + chroma, whole.cr + chroma},
                                  geometry.width16};
    };
    // The prediction store is not laid out as a picture: it is a sequence of macroblocks in raster
    // order with a stride of its own.
    const int slot = row * geometry.mb_width + column;
    return {.source = within(current.source_planes),
            .prediction = {prediction_planes(prediction_store, geometry.block_count, slot),
                           prediction_luma_stride},
            .reconstruction = within(current.recon_planes)};
}

void transform_for_coding(std::span<block> blocks, const kernel_table& kernels, const mb_info& mb,
                          const macroblock_place& place, bool refines_to_intra,
                          quantised_macroblock& record) {
    // The terms describe the prediction error only when the macroblock is predicted, hence the
    // is_intra test before they are judged.
    const dc_terms dc = transform_macroblock(blocks, kernels, mb, place);
    record.made_intra = refines_to_intra && !mb.is_intra() && is_better_as_intra(dc, mb);
    if (record.made_intra) {
        // `mb` is const here, so the change is made to a copy. The caller has to apply make_intra
        // itself when it finds made_intra set, or the blocks and the macroblock type disagree.
        mb_info intra = mb;
        make_intra(intra);
        // Overwrites the prediction error in `blocks` with transformed source samples.
        transform_macroblock(blocks, kernels, intra, place);
    }
    // Where the prediction is exact, as in still parts of a picture.
    record.is_zero =
        !mb.is_intra() && !record.made_intra &&
        std::ranges::all_of(blocks, [](const block& values) { return nonzero_mask(values) == 0; });
}

// Gathers the blocks in frame order, regroups them by field where field DCT asks for it, and then
// transforms them in place.
dc_terms transform_macroblock(std::span<block> blocks, const kernel_table& kernels,
                              const mb_info& mb, const macroblock_place& place) {
    for (int index = 0; index < std::ssize(blocks); ++index) {
        // Frame order even with field DCT, because field_reorder_blocks below does the regrouping.
        // Passing as_field here would regroup the lines twice.
        const auto source = place.source.block_at(index, false);
        if (mb.is_intra()) {
            kernels.block_intra_input(source.pixels, source.stride, blocks[index]);
        } else {
            const auto predicted = place.prediction.block_at(index, false);
            kernels.block_residual(predicted.pixels, predicted.stride, source.pixels, source.stride,
                                   blocks[index]);
        }
    }
    // The upper blocks, each paired with the lower block two further on. For 4 and 5 the test
    // fails when there are only six blocks, which keeps 6 and 7 from being touched.
    for (const int upper : {0, 1, 4, 5}) {
        if (is_field_block(mb, upper, blocks)) {
            kernels.field_reorder_blocks(blocks[upper], blocks[upper + 2]);
        }
    }
    // Entries beyond the block count stay zero.
    dc_terms dc{};
    for (int index = 0; index < std::ssize(blocks); ++index) {
        block& values = blocks[index];
        // The sum must be taken before fdct overwrites the samples. A block with 3 in all 64
        // places gives 2 * 192 = 384.
        if (!kernels.fdct_is_scaled) {
            dc[index] = 2 * std::accumulate(values.values.begin(), values.values.end(), 0);
        }
        kernels.fdct(values);
        // A scaled transform already yields its DC term in the common scale.
        if (kernels.fdct_is_scaled) dc[index] = values[0];
    }
    return dc;
}

void reconstruct_macroblock(std::span<block> blocks, const kernel_table& kernels, const mb_info& mb,
                            const macroblock_place& place, const quantiser_matrices& matrices,
                            const quantiser_choice& choice, u32 coded_block_pattern) {
    if (mb.is_intra()) {
        // All blocks go in one call and the coded block pattern is not consulted.
        kernels.dequantise_intra(blocks, choice.intra_dc_precision, matrices.intra_quantiser_matrix,
                                 choice.quantiser);
        reconstruct_intra(blocks, kernels, mb, place);
        return;
    }
    for (int index = 0; index < std::ssize(blocks); ++index) {
        // A block that is not coded holds zeros, and must escape mismatch control to keep them.
        if (coded_block_pattern & pattern_bit(index, blocks.size())) {
            // A span of one block, so that uncoded neighbours are left alone.
            kernels.dequantise_non_intra(blocks.subspan(index, 1),
                                         matrices.non_intra_quantiser_matrix, choice.quantiser);
            kernels.idct(blocks[index]);
        }
        // The coefficients of a field block describe lines of one field, so prediction and target
        // are both stepped by two lines to match.
        const bool as_field = is_field_block(mb, index, blocks);
        const auto predicted = place.prediction.block_at(index, as_field);
        const auto target = place.reconstruction.block_at(index, as_field);
        // Runs for uncoded blocks too: their zeros carry the prediction into the reconstruction
        // unchanged.
        kernels.reconstruct_block(predicted.pixels, predicted.stride, target.pixels, target.stride,
                                  blocks[index]);
    }
}

}  // namespace kovra
