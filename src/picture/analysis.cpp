// The variances of a macroblock's blocks, in frame and in field order.
#include "picture/analysis.h"

#include <algorithm>

namespace kovra {
namespace {

/// Scaled variances of 8 x 8 blocks.
struct block_measures {
    i32 sum = 0;
    // Starts at the extreme so that the first block measured always replaces it.
    i32 least = std::numeric_limits<i32>::max();
    i32 most = 0;

    void add(const block_variance& measured) {
        const auto variance = static_cast<i32>(measured.scaled_variance);
        sum += variance;
        least = std::min(least, variance);
        most = std::max(most, variance);
    }
};

/// The second pair of blocks starts `second_half` bytes after the first.
block_measures measure_luma(mb_info& mb, const kernel_table& kernels, const u8* luma, int stride,
                            int second_half) {
    block_measures measures;
    for (int half = 0; half < 2; ++half) {
        const block_variance left = kernels.block_variance_8x8(luma + half * second_half, stride);
        const block_variance right =
            kernels.block_variance_8x8(luma + half * second_half + 8, stride);
        measures.add(left);
        measures.add(right);
        // Each call overwrites both sums. Two blocks hold 128 pixels, at most 32640 in total,
        // which fits 16 bits.
        mb.field_sums[half] = static_cast<u16>(left.sum + right.sum);
    }
    return measures;
}

/// From 4096 to 256 times a variance.
constexpr i32 rescaled(i32 measure) {
    // Adding 7 rather than 8 rounds an exact half down: 8 gives 0 and 9 gives 1.
    return (measure + 7) >> 4;
}

}  // namespace

void analyse_macroblock(mb_info& mb, const kernel_table& kernels, const picture_geometry& geometry,
                        const planes& source, xy place, analysis_options options) {
    constexpr i32 too_flat_for_fields = 0x24000;
    const int stride = geometry.width16;
    const u8* const luma = source.y + geometry.luma_offset(place.x, place.y);

    block_measures measures = measure_luma(mb, kernels, luma, stride, 8 * stride);
    mb.dct_type = false;
    // The threshold is 147456, which is 36 times 4096: four luma blocks with a mean variance below
    // 9 keep frame DCT without a second measurement.
    if (options.allows_field_dct && measures.sum >= too_flat_for_fields) {
        // Doubling the stride keeps to one field, and the other starts one line down. `field_sums`
        // holds field sums from here on, even if frame DCT is kept.
        const block_measures fields = measure_luma(mb, kernels, luma, 2 * stride, stride);
        // Field order must win by more than about 1/64. Against a frame sum of 200000, 197000
        // becomes 200078 and loses, while 196000 becomes 199062 and wins.
        mb.dct_type = fields.sum + (fields.sum >> 6) < measures.sum;
        if (mb.dct_type) measures = fields;
    }
    // The sum of four luma blocks becomes their mean, so that each chroma block added below weighs
    // as much as all the luma.
    measures.sum = (measures.sum + 2) >> 2;
    mb.var = mb.act = rescaled(measures.sum);

    if (options.includes_chroma) {
        const int offset = geometry.chroma_offset(place.x, place.y);
        measures.add(kernels.block_variance_8x8(source.cb + offset, geometry.chroma_width));
        measures.add(kernels.block_variance_8x8(source.cr + offset, geometry.chroma_width));
        // Three quarters of the sum, brought to the 256 scale: 4096 from each of luma, Cb and Cr
        // gives 576. `act` remains luma only.
        mb.var = (measures.sum + (measures.sum >> 1) + 7) >> 5;
    }
    // Taken last, so that the extremes include the chroma blocks when these were measured.
    mb.var_min = rescaled(measures.least);
    mb.var_max = rescaled(measures.most);
}

}  // namespace kovra
