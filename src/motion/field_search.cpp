// A chain of five searches, each centred on what the one before has found, and the narrower the
// better that agreed with its own prediction. A field's vertical half pel is a line of the frame.
#include "motion/field_search.h"

namespace kovra {
namespace {

// Matches both fields of a macroblock against both fields of one reference, then the whole
// macroblock where that is worthwhile, and returns the better match of each field with their SADs
// added. The plan functions turn an earlier result into the next centre and range, so the searches
// cannot be reordered: top in top feeds the second and third, and the third feeds the fourth.
// These values also serve as line offsets and array indices.
enum parity : u8 { top = 0, bottom = 1 };

/// Where to look: the centre in pixels and lines of the frame, the range in those of a field.
struct search_plan {
    xy centre;
    xy range;
};

xy full_field_range(xy range) {
    return {range.x, (range.y + 1) >> 1};
}

// Half the range across and a quarter of the frame's lines, which is half in lines of a field.
// Rounding up turns (15, 15) into (8, 4) and never makes a positive range zero.
xy narrowed(xy range) {
    return {(range.x + 1) >> 1, (range.y + 3) >> 2};
}

/// A place in the frame as a position in half pels of a field.
xy as_field_position(xy place) {
    return {2 * place.x, place.y};
}

search_plan plan_top_from_bottom(const macroblock_query& query, xy top_match, int scale) {
    const xy zero = as_field_position(query.place);
    const xy predicted = as_field_position(query.centre);
    const int reach = query.range.x + query.range.y;
    // Stray means far from both zero motion and the prediction. For a range of (16, 16) the limits
    // are 16 and 8.
    const bool is_stray = city_block_distance(top_match, zero) >= reach >> 1 &&
                          city_block_distance(top_match, predicted) >= reach >> 2;
    const xy vector = (is_stray ? predicted : top_match) - zero;
    // The shift of x by 9 undoes the scale and turns half pels into pixels. With a scale of 384, a
    // vector of (8, 6) gives 6 pixels and (2304 - 128) >> 8 = 8 lines, half a line less than 9
    // before rounding down.
    return {
        query.window.clamp(query.place + xy{vector.x * scale >> 9, (vector.y * scale - 128) >> 8}),
        is_stray ? full_field_range(query.range) : narrowed(query.range)};
}

search_plan plan_bottom_from_bottom(const macroblock_query& query, xy top_match) {
    const xy found = {top_match.x >> 1, top_match.y};
    if (city_block_distance(found, query.centre) <= (query.range.x + query.range.y) >> 1) {
        return {found, narrowed(query.range)};
    }
    // The midpoint in whole pixels: a match at x = 40 half pels and a centre of 30 pixels give (40
    // + 60 + 2) >> 2 = 25.
    const xy halfway = {(top_match.x + 2 * query.centre.x + 2) >> 2,
                        (top_match.y + query.centre.y + 1) >> 1};
    return {halfway, full_field_range(query.range)};
}

search_plan plan_bottom_from_top(const macroblock_query& query, xy bottom_match, xy range,
                                 int scale) {
    const xy motion = bottom_match - as_field_position(query.place);
    // Doubling y puts both components in half pels of the frame.
    const bool is_near = std::abs(motion.x) + 2 * std::abs(motion.y) < range.x + range.y;
    const xy vector =
        (is_near ? xy{bottom_match.x >> 1, bottom_match.y} : query.centre) - query.place;
    return {
        query.window.clamp(query.place + xy{vector.x * scale >> 8, (vector.y * scale + 128) >> 8}),
        is_near ? narrowed(range) : range};
}

}  // namespace

reference_match search_field_in_frame(block_search_function block_search, const search_tools& tools,
                                      const coded_picture& reference, const macroblock_query& query,
                                      const field_scales& scales) {
    const search_window& window = query.window;
    const search_window field_window = {{window.least.x, window.least.y >> 1},
                                        {window.most.x, window.most.y >> 1}};
    const auto search = [&](parity own, parity other, const search_plan& plan) {
        return block_search(tools, reference,
                            {query.block + own * query.stride,
                             other * query.stride,
                             2 * query.stride,
                             8,
                             query.mb.field_sums[own],
                             {plan.centre.x, plan.centre.y >> 1},
                             plan.range,
                             field_window});
    };

    const block_match top_top =
        search(top, top, {query.centre, {query.range.x, query.range.y >> 1}});
    const block_match top_bottom =
        search(top, bottom, plan_top_from_bottom(query, top_top.position, scales[top]));
    const search_plan third = plan_bottom_from_bottom(query, top_top.position);
    const block_match bottom_bottom = search(bottom, bottom, third);
    const block_match bottom_top =
        search(bottom, top,
               plan_bottom_from_top(query, bottom_bottom.position, third.range, scales[bottom]));

    const xy apart = top_top.position - bottom_bottom.position;
    const xy spread = {(std::abs(apart.x) + 7) >> 3, (std::abs(apart.y) + 3) >> 2};
    block_match frame = {2 * query.place, no_sad_limit};
    // With dct_type set, the frame is searched only if the fields lie within 16 half pels across
    // and 8 lines of each other. Otherwise it keeps no_sad_limit, which tells the estimators to
    // take the fields.
    if (!query.mb.dct_type || (spread.x <= 2 && spread.y <= 2)) {
        // Averages the two matches. The x sum is in half pels, so it is divided by four: 10 and 14
        // give 27 >> 2 = 6 pixels.
        const xy both = top_top.position + bottom_bottom.position;
        frame = block_search(tools, reference,
                             query.frame_query({(both.x + 3) >> 2, (both.y + 1) >> 1},
                                               {std::max(spread.x, 1), std::max(spread.y, 1)}));
    }

    // A tie keeps the field of the same parity.
    const bool top_crosses = top_bottom.sad < top_top.sad;
    const bool bottom_crosses = bottom_top.sad < bottom_bottom.sad;
    const block_match& upper = top_crosses ? top_bottom : top_top;
    const block_match& lower = bottom_crosses ? bottom_top : bottom_bottom;
    return {frame,
            {upper.position, lower.position},
            {top_crosses ? bottom : top, bottom_crosses ? top : bottom},
            upper.sad + lower.sad};
}

}  // namespace kovra
