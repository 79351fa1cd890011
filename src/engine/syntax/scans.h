// The two orders in which a block's coefficients are sent (ISO/IEC 13818-2, 7.3).
#pragma once

#include <array>

#include "kernels/nonzero_mask.h"

namespace kovra {

/// Most levels are zero, so a block is not walked: a bit mask of the others is permuted into scan
/// order, a row at a time, and the coder hops from one set bit to the next.
struct coefficient_scan {
    std::array<u8, 64> index_at{};  ///< The index in the block of each scan position.
    u64 positions_of_row[8][256]{};

    /// From the scan position of each coefficient, as the standard's figures show it.
    constexpr explicit coefficient_scan(const std::array<u8, 64>& position_of) {
        for (u8 index = 0; index < 64; ++index) {
            index_at[position_of[index]] = index;
            for (int columns = 0; columns < 256; ++columns) {
                const u64 present = columns >> index % 8 & 1;
                positions_of_row[index / 8][columns] |= present << position_of[index];
            }
        }
    }

    /// Bit p is set when the level at scan position p is not zero.
    [[nodiscard]] u64 nonzero_positions(const block& levels) const {
        u64 positions = 0;
#ifdef __x86_64__
        // A mask of two rows at a time, and a byte of it for each row.
        using words = simd::words<simd::sse2>;
        KOVRA_UNROLL
        for (int row = 0; row < 8; row += 2) {
            const __m128i packed =
                simd::isa::packsswb(words::load_aligned(&levels[8 * row]).bits,
                                    words::load_aligned(&levels[8 * row + 8]).bits);
            const auto nonzero = static_cast<u32>(
                ~_mm_movemask_epi8(simd::isa::pcmpeqb(packed, words::zero().bits)));
            positions |= positions_of_row[row][nonzero & 0xFF] |
                         positions_of_row[row + 1][nonzero >> 8 & 0xFF];
        }
#else
        const u64 nonzero = nonzero_mask(levels);
        for (int row = 0; row < 8; ++row) {
            positions |= positions_of_row[row][nonzero >> 8 * row & 0xFF];
        }
#endif
        return positions;
    }
};

// clang-format off

/// Figure 7-2.
inline constexpr coefficient_scan scan_zigzag({
     0,  1,  5,  6, 14, 15, 27, 28,
     2,  4,  7, 13, 16, 26, 29, 42,
     3,  8, 12, 17, 25, 30, 41, 43,
     9, 11, 18, 24, 31, 40, 44, 53,
    10, 19, 23, 32, 39, 45, 52, 54,
    20, 22, 33, 38, 46, 51, 55, 60,
    21, 34, 37, 47, 50, 56, 59, 61,
    35, 36, 48, 49, 57, 58, 62, 63,
});

/// Figure 7-3.
inline constexpr coefficient_scan scan_alternate({
     0,  4,  6, 20, 22, 36, 38, 52,
     1,  5,  7, 21, 23, 37, 39, 53,
     2,  8, 19, 24, 34, 40, 50, 54,
     3,  9, 18, 25, 35, 41, 51, 55,
    10, 17, 26, 30, 42, 46, 56, 60,
    11, 16, 27, 31, 43, 47, 57, 61,
    12, 15, 28, 32, 44, 48, 58, 62,
    13, 14, 29, 33, 45, 49, 59, 63,
});

// clang-format on

}  // namespace kovra
