// The members that gain from byte averages and sums of differences.
#include "kernels/simd/block_moves.h"
#include "kernels/simd/distortions.h"
#include "kernels/simd/members.h"

namespace kovra {
namespace {

using simd::measure;
using simd::sse;

// Each name is a function pointer fixed at compile time, with the register set and the variant
// chosen as template arguments. The trailing 8 or 16 is the number of rows, and the last flag of
// three_sads tells the estimate from the full measure, so the two variants share one body.
constexpr auto block_deviation_16_sse = simd::block_deviation_16<sse>;
constexpr auto sad_packed_block_sse = simd::sad_packed_block<sse>;
constexpr auto build_halfpel_planes_sse = simd::build_halfpel_planes<sse>;
constexpr auto sad_packed_quad_sse = simd::sad_packed_quad<sse>;
constexpr auto sad_halfpel_sse = simd::sad_halfpel<sse>;
constexpr auto sad_16x8_limit_sse = simd::limited_sad<sse, 8>;
constexpr auto sad_16x16_limit_sse = simd::limited_sad<sse, 16>;
constexpr auto sad_16x8_estimate_sse = simd::estimated_sad<sse, 8>;
constexpr auto sad_16x16_estimate_sse = simd::estimated_sad<sse, 16>;
constexpr auto sad_bidir_sse = simd::bidir_distortion<sse, measure::absolute>;
constexpr auto sad_triple_sse = simd::three_sads<sse, false>;
constexpr auto sad_triple_estimate_sse = simd::three_sads<sse, true>;

}  // namespace

// Overwrites twelve slots and leaves the others as they were, so the table has to be filled
// beforehand. Seven of the slots are also written by install_sse2_members; when both run on one
// table, the later call decides those seven.
void install_sse_members(kernel_table& table) {
    table.block_deviation_16 = block_deviation_16_sse;
    table.sad_packed_block = sad_packed_block_sse;
    table.build_halfpel_planes = build_halfpel_planes_sse;
    table.sad_packed_quad = sad_packed_quad_sse;
    table.sad_halfpel = sad_halfpel_sse;
    table.sad_16x8_limit = sad_16x8_limit_sse;
    table.sad_16x16_limit = sad_16x16_limit_sse;
    table.sad_16x8_estimate = sad_16x8_estimate_sse;
    table.sad_16x16_estimate = sad_16x16_estimate_sse;
    table.sad_bidir = sad_bidir_sse;
    table.sad_triple = sad_triple_sse;
    table.sad_triple_estimate = sad_triple_estimate_sse;
}

}  // namespace kovra
