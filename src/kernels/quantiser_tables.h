// An instance's quantiser matrices, and the reciprocal tables that the SIMD quantisers use instead.
#pragma once

#include "kernels/block.h"

namespace kovra {

struct quantiser_matrices {
    quantiser_matrix intra_quantiser_matrix;
    quantiser_matrix non_intra_quantiser_matrix;
};

// clang-format off
/// The SIMD forward transforms yield each coefficient times 65536 / this.
inline constexpr std::array<double, 64> fdct_scale_precise = {
     4096.000,  2728.256,  3134.943,  3218.191,  4095.999,  2408.171,  3784.208,  6857.886,
     2728.245,  1817.220,  2088.109,  2143.557,  2728.248,  1604.032,  2520.567,  4567.900,
     3134.941,  2088.110,  2399.378,  2463.093,  3134.942,  1843.142,  2896.309,  5248.830,
     3218.189,  2143.560,  2463.095,  2528.502,  3218.186,  1892.085,  2973.217,  5388.184,
     4096.000,  2728.249,  3134.944,  3218.189,  4096.000,  2408.179,  3784.210,  6857.915,
     4816.356,  3208.063,  3686.282,  3784.162,  4816.358,  2831.704,  4449.734,  8064.048,
     7568.417,  5041.145,  5792.620,  5946.437,  7568.401,  4449.736,  6992.313, 12671.756,
    13715.845,  9135.762, 10497.616, 10776.408, 13715.830,  8064.018, 12671.751, 22964.383,
};
// clang-format on

/// What the SIMD quantisers add to the first two rows of a block's coefficients before they
/// quantise them, to offset the bias that the forward transform's truncations leave; the other
/// rows need none.
alignas(16) inline constexpr std::array<i16, 16> quant_correction_table = {
    0, 4, 0, 0, 0, -4, -4, 4, 1, 1, 1, 1, 1, 1, 1, 1};

/// The distinct values of both scales; each has a row in the tables.
inline constexpr int quantiser_value_count = 42;
inline constexpr std::array<u8, quantiser_value_count> quantiser_values = {
    1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32,  34,
    36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 72, 80, 88, 96, 104, 112};

constexpr int quantiser_row(int quantiser) {
    return quantiser <= 8    ? quantiser - 1
           : quantiser <= 64 ? quantiser / 2 + 3
                             : quantiser / 8 + 27;
}

/// The largest level that each syntax can carry.
inline constexpr int mpeg1_level_limit = 255;
inline constexpr int mpeg2_level_limit = 2047;

struct quantiser_tables {
    using rows = std::array<std::array<u16, 64>, quantiser_value_count>;

    quantiser_matrices matrices;
    rows quantiser_reciprocal_intra;
    rows quantiser_bias_intra;
    rows quantiser_reciprocal_non_intra;
    /// Whether every member quantises a predicted block of zeros to zeros at every quantiser: the
    /// corrections alone never make a level.
    bool keeps_zero_blocks;
};

/// How one macroblock is quantised.
struct quantiser_choice {
    int quantiser;
    bool intra;
    int intra_dc_precision;
};

void build_quantiser_tables(quantiser_tables& tables, const quantiser_matrices& matrices);

/// Whether the SIMD quantisers' 16-bit lanes hold these matrices at every quantiser from
/// `least_quantiser` up: 1 when a picture type uses the non-linear scale, else 2.
bool simd_quantisers_handle(const quantiser_matrices& matrices, int least_quantiser);

}  // namespace kovra
