// The reciprocal tables: one multiplier divides by weight and quantiser and undoes the DCT's gain.
#include "kernels/quantiser_tables.h"

#include <cstdlib>

namespace kovra {
namespace {

double reciprocal(const quantiser_matrix& matrix, int index, int quantiser) {
    return 1.0 / (matrix[index] * quantiser * 4) * 1048576 * fdct_scale_precise[index] / 16384;
}

u16 rounded(double value) {
    return truncated<u16>(value + 0.5);
}

}  // namespace

void build_quantiser_tables(quantiser_tables& tables, const quantiser_matrices& matrices) {
    tables.matrices = matrices;
    for (int row = 0; row < quantiser_value_count; ++row) {
        const int quantiser = quantiser_values[row];
        // Intra levels round up from a quarter at the finest quantiser to a half at the coarsest.
        const double rounding = 32768 * (1 - 4.0 / (quantiser + 7));
        for (int index = 0; index < 64; ++index) {
            const double intra = reciprocal(matrices.intra_quantiser_matrix, index, quantiser);
            tables.quantiser_reciprocal_intra[row][index] = rounded(intra);
            tables.quantiser_bias_intra[row][index] = rounded(rounding / intra);
            tables.quantiser_reciprocal_non_intra[row][index] =
                rounded(reciprocal(matrices.non_intra_quantiser_matrix, index, quantiser));
        }
    }
    // A level is the magnitude times the reciprocal, over 65536.
    tables.keeps_zero_blocks = true;
    for (const auto& reciprocals : tables.quantiser_reciprocal_non_intra) {
        for (std::size_t index = 0; index < quant_correction_table.size(); ++index) {
            const int magnitude = std::abs(quant_correction_table[index]);
            if (magnitude * reciprocals[index] >= 65536) tables.keeps_zero_blocks = false;
        }
    }
}

bool simd_quantisers_handle(const quantiser_matrices& matrices, int least_quantiser) {
    const auto fits = [least_quantiser](const quantiser_matrix& matrix, int index) {
        return rounded(reciprocal(matrix, index, least_quantiser)) <=
               std::numeric_limits<i16>::max();
    };
    for (int index = 0; index < 64; ++index) {
        const bool is_dc = index == 0;  // Intra DC has a rule of its own.
        if (!is_dc && !fits(matrices.intra_quantiser_matrix, index)) return false;
        if (!fits(matrices.non_intra_quantiser_matrix, index)) return false;
    }
    return true;
}

}  // namespace kovra
