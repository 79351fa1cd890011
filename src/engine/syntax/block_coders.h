// The block layer: quantised levels become variable-length codes.
#pragma once

#include "engine/syntax/bit_packer.h"
#include "kernels/block.h"
#include "picture/picture_parameters.h"

namespace kovra {

struct coefficient_scan;

/// The room that any block fits in: 64 of MPEG-1's 28-bit escapes and the end of the block.
inline constexpr u32 block_reserve = 64 * 28 / 8 + 2 + bit_packer::overshoot;

enum colour_component : int { component_y = 0, component_cb = 1, component_cr = 2 };

/// The coders of one picture. Before each call the caller reserves block_reserve bytes.
struct block_coders {
    const coefficient_scan* scan_block;
    void (*write_intra_block)(bit_writer& writer, const coefficient_scan& scan, const block& levels,
                              int dc_difference, colour_component component);
    /// The block has at least one level that is not zero.
    void (*write_non_intra_block)(bit_writer& writer, const coefficient_scan& scan,
                                  const block& levels);
};

block_coders select_block_coders(bool mpeg1, const picture_parameters& picture);

}  // namespace kovra
