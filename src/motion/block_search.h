// The search for one block in one reference: a macroblock in a frame, or half of one in a field.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "kernels/kernel_table.h"
#include "picture/picture_parameters.h"
#include "picture/planes.h"

namespace kovra {

/// The places that a block's top left sample may take, in whole pixels, bounds included.
struct search_window {
    xy least;
    xy most;

    [[nodiscard]] xy clamp(xy place) const {
        return {std::clamp(place.x, least.x, most.x), std::clamp(place.y, least.y, most.y)};
    }
    [[nodiscard]] bool contains(xy place) const {
        return place.x >= least.x && place.x <= most.x && place.y >= least.y && place.y <= most.y;
    }
    /// The part within `range` of `centre`, which lies inside.
    [[nodiscard]] search_window around(xy centre, xy range) const {
        return {clamp(centre - range), clamp(centre + range)};
    }
};

inline int city_block_distance(xy a, xy b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

struct block_query {
    const u8* block;
    int line_offset;  ///< Of the reference's planes: 0, or one line for its bottom field.
    int stride;       ///< Of the block and of the reference's planes.
    int rows;         ///< 16 in a frame, 8 in a field.
    int block_sum;
    xy centre;  ///< Moved into the window when it lies outside.
    xy range;
    search_window window;
};

struct block_match {
    xy position;  ///< In half pels from the corner of the frame or field.
    int sad;      ///< no_sad_limit when nothing was measured.
};

struct search_tools {
    const kernel_table& kernels;
    /// The difference per pixel that counts as no difference; small enough to square and scale.
    int threshold;
};

using block_search_function = block_match (*)(const search_tools& tools,
                                              const coded_picture& reference,
                                              const block_query& query);

/// The members, from the sparsest to the most thorough, each without and with half-pel refinement.
extern const block_search_function search_quincunx4, search_quincunx4_halfpel;
extern const block_search_function search_quincunx2, search_quincunx2_halfpel;
extern const block_search_function search_quincunx2_exact, search_quincunx2_exact_halfpel;
extern const block_search_function search_quincunx2_wide, search_quincunx2_wide_halfpel;
extern const block_search_function search_checker, search_checker_halfpel;
extern const block_search_function search_checker_exact, search_checker_exact_halfpel;
extern const block_search_function search_dense_filtered, search_dense_filtered_halfpel;
extern const block_search_function search_dense, search_dense_halfpel;

/// The prediction at a position in half pels.
inline halfpel_block block_at(const u8* plane, int stride, xy position) {
    return {plane + (position.y >> 1) * stride + (position.x >> 1), position.x & 1, position.y & 1};
}

}  // namespace kovra
