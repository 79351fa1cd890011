// Quantisation by division, and the inverse that ISO/IEC 11172-2, 2.4.4 and 13818-2, 7.4 lay down.
#include <algorithm>
#include <cstdlib>

#include "kernels/plain/plain_kernels.h"

namespace kovra {
namespace {

constexpr int sign(int value) {
    return (value > 0 ? 1 : 0) - (value < 0 ? 1 : 0);
}

/// Intra levels round up from about five eighths; the others truncate, which leaves a dead zone.
template <int LevelLimit>
void quantise_block(block& values, const quantiser_matrices& matrices,
                    const quantiser_choice& choice) {
    const int quantiser = choice.quantiser;
    const int precision = choice.intra_dc_precision;
    const quantiser_matrix& matrix =
        choice.intra ? matrices.intra_quantiser_matrix : matrices.non_intra_quantiser_matrix;
    // With a quantiser of 8 this is 6 against a divisor of 16, so a weighted value of 10 becomes
    // level 1 and 9 becomes 0.
    const int rounding = choice.intra ? (3 * quantiser + 2) >> 2 : 0;

    if (choice.intra) {
        // The DC ignores matrix and quantiser. It is divided by 8, 4, 2 or 1 for a precision of 0
        // to 3, with rounding; at 3 both the addend and the shift are 0, and the value stays as it
        // is.
        values[0] = static_cast<i16>((values[0] + (4 >> precision)) >> (3 - precision));
    }
    for (int index = choice.intra ? 1 : 0; index < 64; ++index) {
        // Works on the magnitude, so that positive and negative values quantise alike; the sign
        // returns below. A value of 100 with weight 16 gives 200, and a non-intra quantiser of 8
        // makes that level 12.
        const int weighted = (32 * std::abs(values[index]) + matrix[index] / 2) / matrix[index];
        const int level = std::min((weighted + rounding) / (2 * quantiser), LevelLimit);
        values[index] = static_cast<i16>(sign(values[index]) * level);
    }
}

template <int LevelLimit>
u32 quantise_macroblock(std::span<block> blocks, const quantiser_tables& tables,
                        const quantiser_choice& choice) {
    u32 pattern = 0;
    for (block& values : blocks) {
        quantise_block<LevelLimit>(values, tables.matrices, choice);
        // Each block shifts the earlier ones up. Of six blocks with levels in the first and the
        // last only, the pattern is binary 100001.
        pattern = pattern << 1 | (values == block{} ? 0 : 1);
    }
    return choice.intra ? 0 : pattern;
}

/// The standards keep the inverse transforms of encoder and decoder together in different ways:
/// MPEG-1 makes every coefficient odd, MPEG-2 their sum.
template <bool Mpeg1>
void dequantise_block(block& values, bool intra, const quantiser_matrix& matrix, int quantiser) {
    // The loop skips the intra DC, but it counts towards the parity, so it must have been scaled
    // by now.
    int sum = intra ? values[0] : 0;
    for (int index = intra ? 1 : 0; index < 64; ++index) {
        const int level = values[index];
        // Level 3 with weight 16 and quantiser 8 gives 28 for non-intra and 24 for intra. A level
        // of 0 has no sign and stays 0.
        int value = (2 * level + (intra ? 0 : sign(level))) * matrix[index] * quantiser / 32;
        // Moves even values one step towards zero, 28 to 27 and -28 to -27, and leaves 0 alone.
        if (Mpeg1 && value % 2 == 0) value -= sign(value);
        values[index] = static_cast<i16>(std::clamp(value, -2048, 2047));
        // Adds the clamped value, because the parity has to be that of the stored coefficients.
        sum += values[index];
    }
    // Flipping the lowest bit of the last coefficient makes an even sum odd. A non-intra block of
    // zeros therefore ends with a 1 in place 63.
    if (!Mpeg1 && sum % 2 == 0) values[63] ^= 1;
}

template <bool Mpeg1>
void dequantise_intra(std::span<block> blocks, int precision, const quantiser_matrix& matrix,
                      int quantiser) {
    for (block& values : blocks) {
        // Has to come before dequantise_block, which takes the DC into its sum.
        values[0] = static_cast<i16>(values[0] * (8 >> precision));
        dequantise_block<Mpeg1>(values, true, matrix, quantiser);
    }
}

template <bool Mpeg1>
void dequantise_non_intra(std::span<block> blocks, const quantiser_matrix& matrix, int quantiser) {
    for (block& values : blocks) dequantise_block<Mpeg1>(values, false, matrix, quantiser);
}

constexpr auto quantise_macroblock_mpeg1_c = quantise_macroblock<mpeg1_level_limit>;
constexpr auto quantise_macroblock_mpeg2_c = quantise_macroblock<mpeg2_level_limit>;
constexpr auto dequantise_intra_mpeg1_c = dequantise_intra<true>;
constexpr auto dequantise_intra_mpeg2_c = dequantise_intra<false>;
constexpr auto dequantise_non_intra_mpeg1_c = dequantise_non_intra<true>;
constexpr auto dequantise_non_intra_mpeg2_c = dequantise_non_intra<false>;

}  // namespace

// One flag picks level limit and parity rule together, so the quantiser and its inverses follow
// the same standard.
void install_plain_quantisers(kernel_table& table, bool mpeg1) {
    table.quantise_macroblock = mpeg1 ? quantise_macroblock_mpeg1_c : quantise_macroblock_mpeg2_c;
    table.dequantise_intra = mpeg1 ? dequantise_intra_mpeg1_c : dequantise_intra_mpeg2_c;
    table.dequantise_non_intra =
        mpeg1 ? dequantise_non_intra_mpeg1_c : dequantise_non_intra_mpeg2_c;
}

}  // namespace kovra
