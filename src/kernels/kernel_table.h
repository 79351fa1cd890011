// The block operations of one encoder, each slot filled once with the member of its kernel level.
// All members are re-entrant. They leave the MMX state in use: see empty_mmx_state.
#pragma once

#include <span>

#include "kernels/block.h"
#include "kernels/cpu.h"
#include "kernels/quantiser_tables.h"
#include "platform/host_services.h"

namespace kovra {

/// Exact when below `request.limit`; otherwise some value from the limit up to the exact SAD.
using limited_sad_kernel = int (*)(const u8* candidate, const sad_request& request);
using bidir_kernel = int (*)(halfpel_block forward, halfpel_block backward, const u8* current,
                             int stride, int rows);
using triple_sad_kernel = triple_sad (*)(const u8* forward, const u8* backward, const u8* current,
                                         int stride, int rows);

/// The 16-bit words of work area that block_mean_map needs for each column.
inline constexpr int mean_map_scratch_rows = 2;

struct kernel_table {
    /// The mean of the 16 x 8 block at every position of `source`, into `map` at the same stride.
    void (*block_mean_map)(u8* map, const u8* source, int stride, int width, int rows,
                           u16* scratch);
    /// Sixteen frame lines become the top field in `upper` and the bottom field in `lower`.
    void (*field_reorder_blocks)(block& upper, block& lower);
    block_variance (*block_variance_8x8)(const u8* pixels, int stride);
    block_deviation (*block_deviation_16)(const u8* pixels, int stride, int rows, int value);

    void (*reconstruct_block)(const u8* prediction, int prediction_stride, u8* target,
                              int target_stride, const block& residual);
    void (*store_intra_block)(u8* target, int stride, const block& samples);
    void (*block_residual)(const u8* prediction, int prediction_stride, const u8* current,
                           int current_stride, block& residual);
    void (*block_intra_input)(const u8* source, int stride, block& samples);

    /// The SIMD transforms leave a gain that only the SIMD quantisers remove: these two are a pair.
    void (*fdct)(block& values);
    /// Whether `fdct` leaves that gain in. Its DC is then twice the sum of the block's samples.
    bool fdct_is_scaled;
    /// Returns a bit for each non-intra block with a level left, block 0 highest; 0 for intra.
    u32 (*quantise_macroblock)(std::span<block> blocks, const quantiser_tables& tables,
                               const quantiser_choice& choice);
    void (*idct)(block& values);
    void (*dequantise_intra)(std::span<block> blocks, int intra_dc_precision,
                             const quantiser_matrix& matrix, int quantiser);
    void (*dequantise_non_intra)(std::span<block> blocks, const quantiser_matrix& matrix,
                                 int quantiser);

    /// In the packed SADs `request.block` has a stride of 16; `request.stride` is that of `pixels`.
    int (*sad_packed_block)(const u8* pixels, const sad_request& request);
    void (*build_halfpel_planes)(const u8* source, int stride, halfpel_planes& planes, int rows);
    quad_sad (*sad_packed_quad)(const u8* pixels, const sad_request& request);
    int (*sad_halfpel)(halfpel_block reference, const sad_request& request);

    /// Four times the SAD of a quarter of the samples; the exact SAD at the plain level.
    limited_sad_kernel sad_16x8_estimate;
    limited_sad_kernel sad_16x16_estimate;
    limited_sad_kernel sad_16x8_limit;
    limited_sad_kernel sad_16x16_limit;
    int (*ssd_halfpel)(halfpel_block reference, const u8* current, int stride, int rows);
    bidir_kernel sad_bidir;
    bidir_kernel ssd_bidir;
    /// Both null below the "SSE or 3DNowExt" level.
    triple_sad_kernel sad_triple;
    triple_sad_kernel sad_triple_estimate;
};

struct kernel_options {
    u32 cpu_flags;
    bool mpeg1;
    bool simd_quantisers;  ///< False keeps the plain fdct and quantiser at every level.
};

/// Fills every slot and names the level through `inf_printf`.
kernel_table install_block_kernels(const kernel_options& options, const host_services& host);

}  // namespace kovra
