// An instance's quantiser matrices, and the reciprocal tables that the SIMD quantisers use instead.
#pragma once

#include "kernels/block.h"

namespace kovra {

struct quantiser_matrices {
    quantiser_matrix intra_quantiser_matrix;
    quantiser_matrix non_intra_quantiser_matrix;
};

/// The distinct quantiser values of both scales.
inline constexpr int quantiser_value_count = 42;

struct quantiser_tables {
    using rows = std::array<std::array<u16, 64>, quantiser_value_count>;

    quantiser_matrices matrices;
    rows quantiser_reciprocal_intra;
    rows quantiser_bias_intra;
    rows quantiser_reciprocal_non_intra;
};

/// How one macroblock is quantised.
struct quantiser_choice {
    int quantiser;
    bool q_scale_type;
    bool intra;
    int intra_dc_precision;
};

void build_quantiser_tables(quantiser_tables& tables, const quantiser_matrices& matrices);

/// Whether the SIMD quantisers' 16-bit lanes hold these matrices at every quantiser from
/// `least_quantiser` up: 1 when a picture type uses the non-linear scale, else 2.
bool simd_quantisers_handle(const quantiser_matrices& matrices, int least_quantiser);

}  // namespace kovra
