// Quantisation by reciprocals, for the scaled output of the SIMD transform, and its inverse.
#pragma once

#include <span>

#include "kernels/quantiser_tables.h"
#include "simd/lanes.h"

namespace kovra::simd {

/// Returns whether a level is left. Sums saturate: one that wrapped would change the level's sign.
template <class L, int LevelLimit, bool Intra>
KOVRA_INLINE bool quantise_block(block& values, const u16* reciprocals, const u16* biases) {
    using words = simd::words<L>;
    // Gathers the magnitudes of all levels by OR; they are not negative, so the result is zero
    // exactly when each level is.
    words levels = words::zero();
    KOVRA_UNROLL
    for (int index = 0; index < 64; index += words::count) {
        words value = words::load_aligned(&values[index]);
        // The correction applies to the first two rows of coefficients, index 0 to 15, whatever
        // the lane count.
        if (index < 16) {
            value = add_saturated(value, words::load_aligned(&quant_correction_table[index]));
        }
        // The sign is 0 or -1, so XOR and subtraction give the magnitude: -5 becomes 4, then 5.
        // For -32768 the saturated subtraction gives 32767.
        const words sign = value >> 15;
        words magnitude = subtract_saturated(value ^ sign, sign);
        // Without the intra bias, `biases` is not read and may be null.
        if constexpr (Intra) magnitude = add_saturated(magnitude, words::load(biases + index));
        // Keeps the upper half of the product, which divides by 65536 and truncates: magnitude 100
        // with reciprocal 8192 gives 12, not 12.5.
        const words level = min(multiply_high(magnitude, words::load(reciprocals + index)),
                                words::splat(LevelLimit));
        negate_where(level, sign).store(&values[index]);
        levels = levels | level;
    }
    return any(levels);
}

// Quantises the blocks in place. The result has one bit for each non-intra block, the first block
// highest: of six blocks, the first and last coded give 100001 in binary. Intra macroblocks return
// 0 whatever their levels.
template <class L, int LevelLimit>
u32 quantise_macroblock(std::span<block> blocks, const quantiser_tables& tables,
                        const quantiser_choice& choice) {
    constexpr int dc_scale = static_cast<int>(fdct_scale_precise[0]);
    const int row = quantiser_row(choice.quantiser);
    const int precision = choice.intra_dc_precision;
    u32 pattern = 0;
    if (choice.intra) {
        for (block& values : blocks) {
            // Has to be taken before quantise_block overwrites the coefficient. The product with
            // dc_scale is the true coefficient times 65536, so the shift also divides by 8 at
            // precision 0 and by 4 at precision 1: a coefficient of 1024 gives 128 or 256.
            const int dc = ((4095 << precision) + values[0] * dc_scale) >> (19 - precision);
            quantise_block<L, LevelLimit, true>(values,
                                                tables.quantiser_reciprocal_intra[row].data(),
                                                tables.quantiser_bias_intra[row].data());
            values[0] = static_cast<i16>(dc);
        }
    } else {
        for (block& values : blocks) {
            const bool is_coded = quantise_block<L, LevelLimit, false>(
                values, tables.quantiser_reciprocal_non_intra[row].data(), nullptr);
            pattern = pattern << 1 | (is_coded ? 1 : 0);
        }
    }
    return pattern;
}

// Works on magnitudes and restores the sign last, so that the shift truncates towards zero. With
// step 160, level 3 gives 6 * 160 / 32 = 30 for intra and 7 * 160 / 32 = 35 otherwise.
template <class L, bool Mpeg1, bool Intra>
KOVRA_INLINE words<L> dequantised(words<L> level, words<L> step) {
    using words = simd::words<L>;
    const words one = words::splat(1);
    const words sign = level >> 15;
    words halves = negate_where(level, sign) << 1;
    if constexpr (!Intra) halves = min(halves + halves, halves + one);  // 0 stays 0.

    // The product over 32, exact as far as the clamp below can tell.
    const words overflow = min(multiply_high(halves, step), words::splat(2));
    // The low half of the product supplies the lower 11 bits, and each unit of the high half is
    // worth 2048. Capping the high half at 2 keeps the result within 6143, clear of the sign bit.
    words value = as<i16>(as<u16>(halves * step) >> 5) | overflow << 11;
    // Moves even magnitudes one towards zero and keeps odd ones: 30 becomes 29, 35 stays. The mask
    // keeps 0 from turning into -1.
    if constexpr (Mpeg1) value = ((value - one) | one) & greater(value, words::zero());
    // The limit is 2047 for positive values and 2048 for negative ones.
    return negate_where(min(value, words::splat(2047) - sign), sign);
}

/// `dc` replaces the first coefficient of an intra block.
template <class L, bool Mpeg1, bool Intra>
KOVRA_INLINE void dequantise_block(block& values, const quantiser_matrix& matrix, int quantiser,
                                   int dc) {
    using words = simd::words<L>;
    words parities = words::zero();
    KOVRA_UNROLL
    for (int index = 0; index < 64; index += words::count) {
        const words step = words::load(&matrix[index]) * words::splat(quantiser);
        const words value = dequantised<L, Mpeg1, Intra>(words::load_aligned(&values[index]), step);
        value.store(&values[index]);
        parities = parities ^ value;
    }
    // The lowest bit of the lanes' sum is the parity of the sum of all coefficients. MPEG-1 takes
    // a fixed 1, which leaves the last coefficient alone.
    int parity = Mpeg1 ? 1 : total(multiply_add_pairs(parities, words::splat(1)));
    if constexpr (Intra) {
        // Swaps the first coefficient's share of the parity for that of `dc`, so this must precede
        // the store.
        if constexpr (!Mpeg1) parity ^= values[0] ^ dc;
        values[0] = static_cast<i16>(dc);
    }
    // An even sum flips the lowest bit of the last coefficient, which makes the sum odd.
    values[63] = static_cast<i16>(values[63] ^ (~parity & 1));
}

template <class L, bool Mpeg1>
void dequantise_intra(std::span<block> blocks, int precision, const quantiser_matrix& matrix,
                      int quantiser) {
    for (block& values : blocks) {
        // The first level is read before the block is overwritten. At precision 0 a level of 128
        // returns to 1024.
        dequantise_block<L, Mpeg1, true>(values, matrix, quantiser, values[0] * (8 >> precision));
    }
}

template <class L, bool Mpeg1>
void dequantise_non_intra(std::span<block> blocks, const quantiser_matrix& matrix, int quantiser) {
    for (block& values : blocks) dequantise_block<L, Mpeg1, false>(values, matrix, quantiser, 0);
}

}  // namespace kovra::simd
