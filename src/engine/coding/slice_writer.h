// The slice layer: which macroblocks are sent, and what is predicted from one to the next.
#pragma once

#include <span>

#include "engine/syntax/block_coders.h"
#include "engine/syntax/macroblock_header.h"
#include "picture/geometry.h"

namespace kovra {

/// Writes the slices of one picture. MPEG-2 has one for each row, MPEG-1 a single one.
class slice_writer {
public:
    slice_writer(bit_writer& writer, bool mpeg1, const picture_geometry& geometry,
                 const picture_parameters& picture)
        : writer_(writer),
          picture_(picture),
          coders_(select_block_coders(mpeg1, picture)),
          mpeg1_(mpeg1),
          last_column_(geometry.mb_width - 1) {}

    [[nodiscard]] bool starts_slice(int column, int row) const {
        return column == 0 && (row == 0 || !mpeg1_);
    }

    void start_slice(int row, int quantiser);

    /// Sends or skips a macroblock, for which macroblock_reserve bytes have been reserved, and
    /// leaves its final type in `mb`. False when the output has failed.
    [[nodiscard]] bool put_macroblock(mb_info& mb, int column, std::span<const block> levels,
                                      u32 coded_block_pattern, int quantiser);

    /// The quantiser that a decoder has at this point.
    [[nodiscard]] int quantiser() const { return quantiser_; }
    [[nodiscard]] i64 header_bits() const { return header_bits_; }

private:
    [[nodiscard]] bool can_skip(const mb_info& mb, int column) const;
    void put_header(mb_info& mb, int block_count, u32 coded_block_pattern, int quantiser);
    [[nodiscard]] bool put_intra_blocks(std::span<const block> levels);
    [[nodiscard]] bool put_non_intra_blocks(std::span<const block> levels, u32 pattern);

    bit_writer& writer_;
    const picture_parameters& picture_;
    block_coders coders_;
    bool mpeg1_;
    int last_column_;

    int quantiser_ = 0;
    int address_increment_ = 1;
    u8 previous_directions_ = 0;
    vector_predictors pmv_{};
    std::array<int, 3> dc_predictors_{};  ///< Intra samples are centred, so these reset to 0.
    i64 header_bits_ = 0;
};

}  // namespace kovra
