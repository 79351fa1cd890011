// Between pictures and blocks, and the statistics of a single picture.
#pragma once

#include <algorithm>
#include <numeric>

#include "kernels/block.h"
#include "simd/lanes.h"

namespace kovra::simd {

/// Calls `step(index, x, y)` for each register's worth of a block.
template <class L, class Step>
KOVRA_INLINE void for_each_part(Step step) {
    // With four words to a register, the calls go (0, 0, 0), (4, 4, 0), (8, 0, 1) and so on; with
    // eight, there is one call for each line.
    KOVRA_UNROLL
    for (int index = 0; index < 64; index += words<L>::count) step(index, index % 8, index / 8);
}

// Subtracting 128 centres the samples on zero, from -128 to 127; `store_intra_block` adds it back.
template <class L>
void block_intra_input(const u8* source, int stride, block& samples) {
    for_each_part<L>([&](int index, int x, int y) KOVRA_INLINE_LAMBDA {
        (load_widened<L>(source + y * stride + x) - words<L>::splat(128)).store(&samples[index]);
    });
}

template <class L>
void block_residual(const u8* prediction, int prediction_stride, const u8* current,
                    int current_stride, block& residual) {
    for_each_part<L>([&](int index, int x, int y) KOVRA_INLINE_LAMBDA {
        const words<L> predicted = load_widened<L>(prediction + y * prediction_stride + x);
        (load_widened<L>(current + y * current_stride + x) - predicted).store(&residual[index]);
    });
}

template <class L>
void store_intra_block(u8* target, int stride, const block& samples) {
    for_each_part<L>([&](int index, int x, int y) KOVRA_INLINE_LAMBDA {
        const words<L> pixels = words<L>::load_aligned(&samples[index]) + words<L>::splat(128);
        // Only half of the narrowed register is stored, so what fills the other half does not
        // matter.
        narrow(pixels, pixels).store_half(target + y * stride + x);
    });
}

// Each part is loaded before its place is written, so the prediction may be the target itself if
// the strides are equal too.
template <class L>
void reconstruct_block(const u8* prediction, int prediction_stride, u8* target, int target_stride,
                       const block& residual) {
    for_each_part<L>([&](int index, int x, int y) KOVRA_INLINE_LAMBDA {
        const words<L> pixels = load_widened<L>(prediction + y * prediction_stride + x) +
                                words<L>::load_aligned(&residual[index]);
        narrow(pixels, pixels).store_half(target + y * target_stride + x);
    });
}

template <class L>
void field_reorder_blocks(block& upper, block& lower) {
    for (int x = 0; x < 8; x += words<L>::count) {
        // All sixteen lines of a column strip are loaded before the first store, because the
        // stores overwrite lines that are still to be moved.
        std::array<words<L>, 16> lines;
        KOVRA_UNROLL
        for (int line = 0; line < 16; ++line) {
            lines[line] = words<L>::load_aligned(&(line < 8 ? upper : lower)[line % 8 * 8 + x]);
        }
        KOVRA_UNROLL
        for (int line = 0; line < 16; ++line) {
            lines[line].store(&(line % 2 == 0 ? upper : lower)[line / 2 * 8 + x]);
        }
    }
}

// The variance comes back times 64 * 64, which keeps it a whole number. If half the samples are 0
// and half are 2, the sum is 64 and the squares add up to 128, so the result is 64 * 128 - 64 * 64
// = 4096, for a variance of 1.
template <class L>
block_variance block_variance_8x8(const u8* pixels, int stride) {
    words<L> sums = words<L>::zero();
    dwords<L> squares = dwords<L>::zero();
    for_each_part<L>([&](int /*index*/, int x, int y) KOVRA_INLINE_LAMBDA {
        const words<L> part = load_widened<L>(pixels + y * stride + x);
        sums += part;
        squares += multiply_add_pairs(part, part);
    });
    // Multiplying by 1 adds neighbouring words into 32-bit lanes. Neither product below can
    // overflow: both are at most 16320 * 16320.
    const u32 sum = total(multiply_add_pairs(sums, words<L>::splat(1)));
    return {64 * static_cast<u32>(total(squares)) - sum * sum, sum};
}

template <class L>
KOVRA_INLINE int largest_byte(bytes<L> a) {
    // Each pass doubles every byte and sets one half of the register against the other, so half as
    // many candidates remain. After three passes over 8 bytes, or four over 16, every byte holds
    // the largest.
    KOVRA_UNROLL
    for (int count = bytes<L>::count; count > 1; count /= 2) {
        a = max(interleave_low(a, a), interleave_high(a, a));
    }
    // All bytes are equal now, so their sum is the count times the largest: 8 bytes of 200 give
    // 1600, and 1600 / 8 = 200.
    return total(sum_of_differences(a, bytes<L>::zero())) / bytes<L>::count;
}

// Gives the largest and the total absolute difference from `value` over 16 columns and `rows`
// lines.
template <class L>
block_deviation block_deviation_16(const u8* pixels, int stride, int rows, int value) {
    const auto level = bytes<L>::splat(value);
    auto largest = bytes<L>::zero();
    auto sums = dwords<L>::zero();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < 16; x += L::width) {
            const auto part = bytes<L>::load(pixels + y * stride + x);
            largest = max(largest, absolute_difference(part, level));
            sums += sum_of_differences(part, level);
        }
    }
    return {largest_byte(largest), total(sums)};
}

/// The sum of the four registers that start `step` values apart.
template <class L>
KOVRA_INLINE words<L> sum_of_four(const u16* first, int step) {
    // The loads overlap when `step` is 1, so lane i then holds the sum of entries i to i + 3.
    return words<L>::load(first) + words<L>::load(first + step) + words<L>::load(first + 2 * step) +
           words<L>::load(first + 3 * step);
}

/// Running sums down the columns; along a line, sums of four of those, and of four of these.
template <class L>
void block_mean_map(u8* map, const u8* source, int stride, int width, int rows, u16* scratch) {
    // `width` must be a multiple of this, or the last store to `columns` would run into `fours`.
    // `scratch` holds 2 * `width` entries.
    constexpr int step = words<L>::count;
    u16* const columns = scratch;
    u16* const fours = scratch + width;
    std::fill_n(scratch, 2 * width, 0);
    for (int y = 0; y < rows; ++y, source += stride) {
        for (int x = 0; x < width; x += step) {
            words<L> sums = words<L>::load(columns + x) + load_widened<L>(source + x);
            // From the ninth row on, the row that leaves the window is taken out, so each column
            // sums the latest eight rows.
            if (y >= 8) sums = sums - load_widened<L>(source - 8 * stride + x);
            sums.store(columns + x);
        }
        // The first full window ends at row 7, so the map gets `rows` - 7 lines, and none for
        // fewer than 8 rows.
        if (y < 7) continue;
        // The last three sums reach past `columns` into `fours` and are meaningless, but no mean
        // uses them.
        for (int x = 0; x < width; x += step) sum_of_four<L>(columns + x, 1).store(fours + x);
        const int last = width - 16;
        for (int x = 0; x < last; x += step) {
            // A mean covers 16 by 8 samples, hence the shift by 7. The sum is at most 128 * 255 +
            // 63 = 32703, within 16 bits, and an exact half rounds down: a sum of 64 gives 0, and
            // 65 gives 1.
            const words<L> means = (sum_of_four<L>(fours + x, 4) + words<L>::splat(63)) >> 7;
            narrow(means, means).store_half(map + x);
        }
        // The last position is a single value, so it is added up alone instead of storing a whole
        // register past the end of the line.
        map[last] = static_cast<u8>(std::accumulate(columns + last, columns + width, 63) >> 7);
        map += stride;
    }
    leave_simd<L>();
}

}  // namespace kovra::simd
