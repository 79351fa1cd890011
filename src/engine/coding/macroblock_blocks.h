// A macroblock's way from the picture into its blocks of coefficients, and back.
#pragma once

#include <span>

#include "kernels/kernel_table.h"
#include "picture/geometry.h"
#include "picture/macroblock.h"
#include "picture/planes.h"
#include "picture/prediction.h"

namespace kovra {

/// The samples of one macroblock, in a picture or in the prediction store.
struct macroblock_samples {
    planes origin;
    int luma_stride;  ///< Chroma has half of it.

    struct block_samples {
        u8* pixels;
        int stride;
    };

    /// Blocks 0 to 3 are the luma quadrants; Cb and Cr then alternate, top to bottom. With
    /// `as_field` an upper block takes the top field's lines and a lower one the bottom field's.
    [[nodiscard]] block_samples block_at(int index, bool as_field) const {
        const bool is_luma = index < 4;
        const bool is_second = (index & 1) != 0;
        const int is_lower = index >> 1 & 1;
        const int stride = is_luma ? luma_stride : luma_stride / 2;
        u8* const upper = is_luma     ? origin.y + (is_second ? 8 : 0)
                          : is_second ? origin.cr
                                      : origin.cb;
        return {upper + is_lower * (as_field ? 1 : 8) * stride, as_field ? 2 * stride : stride};
    }
};

/// Where one macroblock comes from and goes to.
struct macroblock_place {
    macroblock_samples source;
    macroblock_samples prediction;
    macroblock_samples reconstruction;
};

/// The bit of a block in a coded block pattern.
constexpr u32 pattern_bit(int index, std::size_t block_count) {
    return 1U << (block_count - 1 - index);
}

/// The DC coefficient of each block in one scale at every level, that of the SIMD transforms:
/// twice the sum of the block's samples.
using dc_terms = std::array<int, max_block_count>;

/// Fills `blocks` with the transformed prediction error, or the transformed samples when intra.
dc_terms transform_macroblock(std::span<block> blocks, const kernel_table& kernels,
                              const mb_info& mb, const macroblock_place& place);

/// Where the macroblock at `column`, `row` of the picture comes from and goes to; its prediction
/// lies in its own slot of the store.
macroblock_place place_of(const picture_geometry& geometry, const coded_picture& current,
                          u8* prediction_store, int column, int row);

/// Transforms the macroblock as transform_macroblock does, and notes in `record` what the coder
/// needs to know of it. When `refines_to_intra`, a predicted macroblock whose prediction misses
/// the brightness or colour by far is transformed again as intra, and `made_intra` set: make_intra
/// should then make it so.
void transform_for_coding(std::span<block> blocks, const kernel_table& kernels, const mb_info& mb,
                          const macroblock_place& place, bool refines_to_intra,
                          quantised_macroblock& record);

inline void make_intra(mb_info& mb) {
    mb.macroblock_type = mb_intra;
    mb.mv = {};
}

/// The blocks of macroblock `index` in the store.
inline std::span<block> blocks_of(block* store, int block_count, int index) {
    return {store + std::ptrdiff_t{index} * block_count, static_cast<std::size_t>(block_count)};
}

/// Turns the levels in `blocks` into the samples that a decoder will show.
void reconstruct_macroblock(std::span<block> blocks, const kernel_table& kernels, const mb_info& mb,
                            const macroblock_place& place, const quantiser_matrices& matrices,
                            const quantiser_choice& choice, u32 coded_block_pattern);

}  // namespace kovra
