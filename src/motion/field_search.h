// The search for a macroblock of an interlaced frame: each field in both fields of the reference,
// then the frame near what the fields have found.
#pragma once

#include "motion/block_search.h"
#include "picture/macroblock.h"

namespace kovra {

/// 256 is 1.0. From the distance to the reference's field of the same parity to that of the other,
/// for the top and for the bottom field.
using field_scales = std::array<int, 2>;

struct macroblock_query {
    const u8* block;
    int stride;
    xy place;
    xy centre;
    xy range;
    search_window window;
    const mb_info& mb;

    /// The search for the whole macroblock.
    [[nodiscard]] block_query frame_query(xy frame_centre, xy frame_range) const {
        return {block,        0,           stride, 16, mb.field_sums[0] + mb.field_sums[1],
                frame_centre, frame_range, window};
    }
};

/// What was found in one reference.
struct reference_match {
    block_match frame;          ///< Its SAD is no_sad_limit when the fields move too far apart.
    std::array<xy, 2> fields;   ///< Positions in half pels of a field.
    std::array<u8, 2> selects;  ///< The reference's field that each of them lies in.
    int field_sad;
};

reference_match search_field_in_frame(block_search_function block_search, const search_tools& tools,
                                      const coded_picture& reference, const macroblock_query& query,
                                      const field_scales& scales);

}  // namespace kovra
