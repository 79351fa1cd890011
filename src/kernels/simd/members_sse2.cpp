// The members that gain from 128-bit registers.
#include "kernels/simd/block_moves.h"
#include "kernels/simd/distortions.h"
#include "kernels/simd/members.h"
#include "kernels/simd/transforms.h"

namespace kovra {
namespace {

using simd::sse2;

// The same templates as in the SSE set, compiled for wider registers, plus three members that the
// SSE set lacks: the field reordering, the 8 x 8 variance and the forward transform.
constexpr auto field_reorder_blocks_sse2 = simd::field_reorder_blocks<sse2>;
constexpr auto block_variance_8x8_sse2 = simd::block_variance_8x8<sse2>;
constexpr auto fdct_sse2 = simd::fdct<sse2>;
constexpr auto block_deviation_16_sse2 = simd::block_deviation_16<sse2>;
constexpr auto sad_packed_block_sse2 = simd::sad_packed_block<sse2>;
constexpr auto build_halfpel_planes_sse2 = simd::build_halfpel_planes<sse2>;
constexpr auto sad_packed_quad_sse2 = simd::sad_packed_quad<sse2>;
constexpr auto sad_halfpel_sse2 = simd::sad_halfpel<sse2>;
constexpr auto sad_16x8_limit_sse2 = simd::limited_sad<sse2, 8>;
constexpr auto sad_16x16_limit_sse2 = simd::limited_sad<sse2, 16>;

}  // namespace

// Writes ten slots. The estimates, the bidirectional SAD and the triple SADs are not among them
// and keep their earlier members. The transform put in here leaves its coefficients scaled, so it
// has to be paired with a quantiser that expects that scale.
void install_sse2_members(kernel_table& table) {
    table.field_reorder_blocks = field_reorder_blocks_sse2;
    table.block_variance_8x8 = block_variance_8x8_sse2;
    table.fdct = fdct_sse2;
    table.block_deviation_16 = block_deviation_16_sse2;
    table.sad_packed_block = sad_packed_block_sse2;
    table.build_halfpel_planes = build_halfpel_planes_sse2;
    table.sad_packed_quad = sad_packed_quad_sse2;
    table.sad_halfpel = sad_halfpel_sse2;
    table.sad_16x8_limit = sad_16x8_limit_sse2;
    table.sad_16x16_limit = sad_16x16_limit_sse2;
}

}  // namespace kovra
