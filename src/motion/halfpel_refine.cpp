// Inside the window all neighbours come from one set of interpolated planes; on its border they are
// measured one by one. The two ways settle ties differently.
#include "motion/halfpel_refine.h"

#include <cstring>

namespace kovra {
namespace {

/// In the order in which they keep a tie.
constexpr std::array<xy, 9> halfpel_offset_table = {
    {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};

// Expects a whole-pixel position with at least one pixel of window on each side, because the
// planes are built from the ring of pixels around the block.
block_match refine_inside(const kernel_table& kernels, const u8* luma, const block_query& query,
                          xy position) {
    alignas(32) u8 packed[16 * 16];
    for (int y = 0; y < query.rows; ++y) {
        std::memcpy(packed + 16 * y, query.block + y * query.stride, 16);
    }
    halfpel_planes around;
    // Two half pels back is one whole pixel up and left, so the unmoved block starts one row and
    // one column into the full plane.
    kernels.build_halfpel_planes(block_at(luma, query.stride, position - xy{2, 2}).pixels,
                                 query.stride, around, query.rows);

    const sad_request request = {packed, halfpel_planes::stride, query.rows, no_sad_limit};
    const int centre = kernels.sad_packed_block(
        around.plane[halfpel_planes::full] + halfpel_planes::stride + 1, request);
    const quad_sad sideways =
        kernels.sad_packed_quad(around.plane[halfpel_planes::horizontal], request);
    const quad_sad upright =
        kernels.sad_packed_quad(around.plane[halfpel_planes::vertical], request);
    const quad_sad diagonal =
        kernels.sad_packed_quad(around.plane[halfpel_planes::diagonal], request);
    // Must follow the order of halfpel_offset_table. The quads cover four neighbouring places
    // each; the sideways and upright results left out lie a whole pixel away from the position.
    const std::array<int, 9> sads = {centre,      sideways[2], sideways[3], upright[1], upright[3],
                                     diagonal[0], diagonal[1], diagonal[2], diagonal[3]};

    // With the index in the low bits, one minimum without branches finds the first best.
    int best = no_sad_limit << 4;
    for (int index = 0; index < 9; ++index) best = std::min(best, sads[index] << 4 | index);
    // Undoes the packing: a SAD of 500 at indices 0 and 3 gives 8000 and 8003, so index 0 wins and
    // 8000 >> 4 is 500 again.
    return {position + halfpel_offset_table[best & 15], best >> 4};
}

block_match refine_on_border(const kernel_table& kernels, const u8* luma, const block_query& query,
                             xy position) {
    // Cuts the square of nine places down to the window, so no prediction is read from beyond it.
    // In a corner four places remain.
    const search_window allowed =
        search_window{2 * query.window.least, 2 * query.window.most}.around(position, {1, 1});
    const sad_request request = {query.block, query.stride, query.rows, no_sad_limit};
    block_match best = {position, no_sad_limit};
    for (int y = allowed.least.y; y <= allowed.most.y; ++y) {
        for (int x = allowed.least.x; x <= allowed.most.x; ++x) {
            const int sad = kernels.sad_halfpel(block_at(luma, query.stride, {x, y}), request);
            // Strictly less, so a tie goes to the upper, then the left place, even ahead of the
            // unmoved position.
            if (sad < best.sad) best = {{x, y}, sad};
        }
    }
    return best;
}

}  // namespace

block_match halfpel_refine(const kernel_table& kernels, const coded_picture& reference,
                           const block_query& query, xy position) {
    const u8* const luma = reference.recon_planes.y + query.line_offset;
    // For a window from 0 to 100, places 1 to 99 are interior. A window too narrow to have an
    // interior contains nothing here, and the border path takes over.
    const search_window interior = {query.window.least + xy{1, 1}, query.window.most - xy{1, 1}};
    return interior.contains(position >> 1) ? refine_inside(kernels, luma, query, position)
                                            : refine_on_border(kernels, luma, query, position);
}

}  // namespace kovra
