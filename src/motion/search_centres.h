// Where a macroblock's searches start: its motion as predicted from its neighbours in space and
// time. Displacements and centres are in whole pixels.
#pragma once

#include <optional>

#include "motion/macroblock_site.h"

namespace kovra {

/// The neighbour's motion in one direction, if it has any. `field_rounding` is in quarter pixels.
inline std::optional<xy> displacement_of(const mb_info* neighbour, direction side,
                                         int field_rounding) {
    if (neighbour == nullptr || !neighbour->predicts(side)) return std::nullopt;
    const motion_vector first = neighbour->mv[0][side];
    if (neighbour->motion_type == frame_motion::frame) return xy{first.x + 1, first.y + 1} >> 1;
    const motion_vector second = neighbour->mv[1][side];
    return xy{first.x + second.x + field_rounding, first.y + second.y + field_rounding} >> 2;
}

/// The forward motion of a neighbour with field vectors, each weighed by the time that it spans.
inline xy rescaled_displacement(const mb_info& neighbour, const field_scales& scales) {
    xy sum = {512, 512};
    for (int parity = 0; parity < 2; ++parity) {
        const motion_vector vector = neighbour.mv[parity][forward];
        const bool same_parity = neighbour.motion_vertical_field_select[parity][forward] == parity;
        sum = sum + (same_parity ? scales[parity] : 256) * xy{vector.x, vector.y};
    }
    return sum >> 10;
}

/// Each coordinate trusts the neighbour that shares it three times as much as the other.
inline xy blended(const std::optional<xy>& left, const std::optional<xy>& above) {
    if (!left || !above) return left ? *left : above.value_or(xy{});
    return xy{left->x + 3 * above->x + 2, 3 * left->y + above->y + 2} >> 2;
}

struct search_start {
    xy displacement;
    xy range;
};

/// Slow motion in the P picture is shared out over the B pictures before it, and then needs only a
/// small search. Nothing when the co-located macroblock has no such motion.
inline std::optional<search_start> temporal_start(const macroblock_site& site, direction side) {
    constexpr int slow_motion = 13;
    const xy vector = {site.co_located.p_mv[forward].x, site.co_located.p_mv[forward].y};
    if (site.co_located.p_macroblock_type != mb_forward ||
        city_block_distance(vector, {}) > slow_motion) {
        return std::nullopt;
    }

    const picture_parameters& picture = site.search.picture;
    const int half_frames = 2 * (picture.held_b_count + 1);
    const int frames =
        side == forward ? picture.b_index + 1 : picture.b_index - picture.held_b_count;
    return search_start{
        {vector.x * frames / half_frames, vector.y * frames / half_frames},
        {(std::abs(vector.x) + 1) / half_frames + 1, (std::abs(vector.y) + 1) / half_frames + 1}};
}

/// Moves a centre so that all of the range around it lies in the window, as far as that can be.
inline xy with_room_for(xy range, xy centre, const search_window& window) {
    const auto fit = [](int place, int reach, int least, int most) {
        return std::max(std::min(place, most - reach), least + reach);
    };
    return {fit(centre.x, range.x, window.least.x, window.most.x),
            fit(centre.y, range.y, window.least.y, window.most.y)};
}

}  // namespace kovra
