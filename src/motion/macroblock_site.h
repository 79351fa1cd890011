// One macroblock as an estimator sees it: its neighbours, its windows, and ways to search and
// measure.
#pragma once

#include "motion/field_search.h"
#include "picture/geometry.h"

namespace kovra {

/// What all macroblocks of a picture are estimated with.
struct picture_search {
    search_tools tools;
    block_search_function block_search;
    i64 skip_search_threshold;  ///< No search for an activity up to this.
    i64 intra_threshold;        ///< No intra coding for an error below this.
    field_scales neighbour_field_scale;
    std::array<field_scales, 2> field_search_scale;  ///< By direction.

    const picture_geometry& geometry;
    const picture_parameters& picture;
    const picture_set& pictures;
};

/// A prediction and its error. `directions` has the bits of macroblock_type.
struct motion_choice {
    u8 directions;
    frame_motion motion_type;
    std::array<reference_match, 2> matches;  ///< By direction.
    int error;
};

struct macroblock_site {
    const picture_search& search;
    xy place;  ///< In pixels.
    mb_info& mb;
    const mb_info* left;   ///< Null at the edge.
    const mb_info* above;  ///< Null at the top of a band.
    const mb_P_info& co_located;

    [[nodiscard]] int stride() const { return search.geometry.width16; }
    [[nodiscard]] const kernel_table& kernels() const { return search.tools.kernels; }
    [[nodiscard]] const u8* block() const {
        return search.pictures.current_picture.source_planes.y + place.y * stride() + place.x;
    }
    [[nodiscard]] const coded_picture& reference(direction side) const {
        return side == forward ? search.pictures.forward_picture : search.pictures.backward_picture;
    }

    /// Within the picture, and within what the direction's f_codes can carry.
    [[nodiscard]] search_window window(direction side) const {
        const search_window picture = {{0, 0},
                                       {search.geometry.max_mb_x, search.geometry.max_mb_y}};
        return picture.around(place, search.picture.vector_limit[side]);
    }

    /// `centre` lies in the window.
    [[nodiscard]] reference_match find(direction side, xy centre, xy range, bool in_fields) const {
        const macroblock_query query = {block(), stride(), place, centre, range, window(side), mb};
        if (in_fields) {
            return search_field_in_frame(search.block_search, search.tools, reference(side), query,
                                         search.field_search_scale[side]);
        }
        return {
            search.block_search(search.tools, reference(side), query.frame_query(centre, range)),
            {},
            {},
            0};
    }

    [[nodiscard]] halfpel_block frame_block(direction side, xy position) const {
        return block_at(reference(side).recon_planes.y, stride(), position);
    }
    [[nodiscard]] halfpel_block field_block(direction side, const reference_match& match,
                                            int parity) const {
        return block_at(reference(side).recon_planes.y + match.selects[parity] * stride(),
                        2 * stride(), match.fields[parity]);
    }

    [[nodiscard]] int still_sad(direction side) const {
        return kernels().sad_16x16_limit(frame_block(side, 2 * place).pixels,
                                         {block(), stride(), 16, no_sad_limit});
    }

    /// Applies `sad_bidir` or `ssd_bidir` to the interpolated prediction from both matches.
    [[nodiscard]] int interpolated(bidir_kernel measure, const motion_choice& choice,
                                   frame_motion motion_type) const {
        const reference_match& past = choice.matches[forward];
        const reference_match& future = choice.matches[backward];
        if (motion_type == frame_motion::frame) {
            return measure(frame_block(forward, past.frame.position),
                           frame_block(backward, future.frame.position), block(), stride(), 16);
        }
        const auto field = [&](int parity) {
            return measure(field_block(forward, past, parity),
                           field_block(backward, future, parity), block() + parity * stride(),
                           2 * stride(), 8);
        };
        return field(0) + field(1);
    }

    [[nodiscard]] int ssd(const motion_choice& choice, u8 directions,
                          frame_motion motion_type) const {
        if (directions == mb_interpolated) {
            return interpolated(kernels().ssd_bidir, choice, motion_type);
        }
        const direction side = directions == mb_forward ? forward : backward;
        const reference_match& match = choice.matches[side];
        if (motion_type == frame_motion::frame) {
            return kernels().ssd_halfpel(frame_block(side, match.frame.position), block(), stride(),
                                         16);
        }
        const auto field = [&](int parity) {
            return kernels().ssd_halfpel(field_block(side, match, parity),
                                         block() + parity * stride(), 2 * stride(), 8);
        };
        return field(0) + field(1);
    }
};

}  // namespace kovra
