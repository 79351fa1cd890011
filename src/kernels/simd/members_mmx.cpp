// The members that need MMX alone.
#include "kernels/simd/block_moves.h"
#include "kernels/simd/distortions.h"
#include "kernels/simd/members.h"
#include "kernels/simd/quantisers.h"
#include "kernels/simd/transforms.h"

namespace kovra {
namespace {

using simd::measure;
using simd::mmx;

// Each constant is a plain function pointer to one instance of a template, with the register type
// and any options fixed at compile time.
constexpr auto block_mean_map_mmx = simd::block_mean_map<mmx>;
constexpr auto field_reorder_blocks_mmx = simd::field_reorder_blocks<mmx>;
constexpr auto block_variance_8x8_mmx = simd::block_variance_8x8<mmx>;
constexpr auto reconstruct_block_mmx = simd::reconstruct_block<mmx>;
constexpr auto store_intra_block_mmx = simd::store_intra_block<mmx>;
constexpr auto block_residual_mmx = simd::block_residual<mmx>;
constexpr auto block_intra_input_mmx = simd::block_intra_input<mmx>;
// This transform's output is scaled by 65536 / `fdct_scale_precise`, 16 times at index 0, and the
// reciprocal tables take that gain out again. It must therefore stay paired with quantisers that
// use those tables.
constexpr auto fdct_mmx = simd::fdct<mmx>;
constexpr auto idct_mmx = simd::idct<mmx>;
// The level limit, 255 or 2047, is a template argument, so the syntax is settled by the choice of
// function.
constexpr auto quantise_macroblock_mpeg1_mmx = simd::quantise_macroblock<mmx, mpeg1_level_limit>;
constexpr auto quantise_macroblock_mpeg2_mmx = simd::quantise_macroblock<mmx, mpeg2_level_limit>;
constexpr auto dequantise_intra_mpeg1_mmx = simd::dequantise_intra<mmx, true>;
constexpr auto dequantise_intra_mpeg2_mmx = simd::dequantise_intra<mmx, false>;
constexpr auto dequantise_non_intra_mpeg1_mmx = simd::dequantise_non_intra<mmx, true>;
constexpr auto dequantise_non_intra_mpeg2_mmx = simd::dequantise_non_intra<mmx, false>;
constexpr auto block_deviation_16_mmx = simd::block_deviation_16<mmx>;
constexpr auto sad_packed_block_mmx = simd::sad_packed_block<mmx>;
constexpr auto build_halfpel_planes_mmx = simd::build_halfpel_planes<mmx>;
// Compares the block at four positions: here, one to the right, one below and both. The lower two
// read one line more than `rows`.
constexpr auto sad_packed_quad_mmx = simd::sad_packed_quad<mmx>;
constexpr auto sad_halfpel_mmx = simd::sad_halfpel<mmx>;
// Without MMXEXT the limit is tested after every fourth line except the last: once for 8 lines,
// three times for 16. A result at or above the limit may be a partial sum.
constexpr auto sad_16x8_limit_mmx = simd::limited_sad<mmx, 8>;
constexpr auto sad_16x16_limit_mmx = simd::limited_sad<mmx, 16>;
// Two groups of lines pass between tests, so the 8-line form, which has only two, never stops
// early, while the 16-line form can stop halfway.
constexpr auto sad_16x8_estimate_mmx = simd::estimated_sad<mmx, 8>;
constexpr auto sad_16x16_estimate_mmx = simd::estimated_sad<mmx, 16>;
constexpr auto sad_bidir_mmx = simd::bidir_distortion<mmx, measure::absolute>;
// The same templates serve both measures; `squared` adds up squared errors instead of absolute
// ones.
constexpr auto ssd_halfpel_mmx = simd::halfpel_distortion<mmx, measure::squared>;
constexpr auto ssd_bidir_mmx = simd::bidir_distortion<mmx, measure::squared>;

}  // namespace

// Run this before the installers of the higher levels, since it overwrites its members
// unconditionally and would undo their better choices.
void install_mmx_members(kernel_table& table, bool mpeg1) {
    table.block_mean_map = block_mean_map_mmx;
    table.field_reorder_blocks = field_reorder_blocks_mmx;
    table.block_variance_8x8 = block_variance_8x8_mmx;
    table.reconstruct_block = reconstruct_block_mmx;
    table.store_intra_block = store_intra_block_mmx;
    table.block_residual = block_residual_mmx;
    table.block_intra_input = block_intra_input_mmx;
    table.fdct = fdct_mmx;
    table.idct = idct_mmx;
    // `mpeg1` picks the quantiser and both dequantisers together, so that levels are made and read
    // back under the same syntax.
    table.quantise_macroblock =
        mpeg1 ? quantise_macroblock_mpeg1_mmx : quantise_macroblock_mpeg2_mmx;
    table.dequantise_intra = mpeg1 ? dequantise_intra_mpeg1_mmx : dequantise_intra_mpeg2_mmx;
    table.dequantise_non_intra =
        mpeg1 ? dequantise_non_intra_mpeg1_mmx : dequantise_non_intra_mpeg2_mmx;
    table.block_deviation_16 = block_deviation_16_mmx;
    table.sad_packed_block = sad_packed_block_mmx;
    table.build_halfpel_planes = build_halfpel_planes_mmx;
    table.sad_packed_quad = sad_packed_quad_mmx;
    table.sad_halfpel = sad_halfpel_mmx;
    table.sad_16x8_limit = sad_16x8_limit_mmx;
    table.sad_16x16_limit = sad_16x16_limit_mmx;
    table.sad_16x8_estimate = sad_16x8_estimate_mmx;
    table.sad_16x16_estimate = sad_16x16_estimate_mmx;
    table.sad_bidir = sad_bidir_mmx;
    table.ssd_halfpel = ssd_halfpel_mmx;
    table.ssd_bidir = ssd_bidir_mmx;
}

}  // namespace kovra
