// The edge-adaptive noise filter and the line smoothing.
#include "engine/coding/prefilter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kovra {
namespace {

// Filters a picture in place, with every result computed from unfiltered neighbours. reduce_noise
// splits an interlaced picture into fields and runs filter_plane_adaptive on each plane, which
// keeps copies of the lines it overwrites and has filtered_pixel weigh each 3x3 neighbourhood by
// its activity. smooth_lines applies a fixed horizontal filter instead and needs no line copies.
// The width limit here is also the size of those copies.
constexpr int widest_filtered_plane = 1920;

struct filter_weights {
    u8 centre;
    u8 side;
    u8 corner;
};

/// By local activity. In each row centre + 4 side + 4 corner is 128.
constexpr filter_weights prefilter_weights[] = {
    {48, 12, 8}, {52, 11, 8}, {56, 11, 7}, {60, 10, 7}, {64, 10, 6}, {68, 10, 5}, {72, 10, 4},
    {76, 9, 4},  {80, 8, 4},  {84, 8, 3},  {88, 8, 2},  {92, 8, 1},  {96, 7, 1},  {100, 6, 1},
    {104, 5, 1}, {112, 4, 0}, {116, 3, 0}, {120, 2, 0}, {124, 1, 0}};

/// Each pointer is at the pixel's column in one of three unfiltered lines.
u8 filtered_pixel(const u8* above, const u8* line, const u8* below, u32 sensitivity) {
    const int sides = above[0] + line[-1] + line[1] + below[0];
    const int corners = above[-1] + above[1] + below[-1] + below[1];
    const int flat_sum = (corners + sides + 4 * line[0] + 2) >> 2;  // Three times the mean.
    const auto slope = [flat_sum](int a, int b, int c) { return std::abs(a + b + c - flat_sum); };

    const int vertical =
        slope(above[-1], above[0], above[1]) + slope(below[-1], below[0], below[1]);
    const int horizontal =
        slope(above[-1], line[-1], below[-1]) + slope(above[1], line[1], below[1]);
    // Takes the stronger of the two directions, so an edge in either one counts. At strength 10
    // the sensitivity is 352 / 21 = 16, and a slope of 304 gives 304 * 16 >> 8 = 19, just past the
    // 19 table rows, so the pixel stays.
    const u32 activity = static_cast<u32>(std::max(vertical, horizontal)) * sensitivity >> 8;
    if (activity >= std::size(prefilter_weights)) return line[0];

    const auto [centre, side, corner] = prefilter_weights[activity];
    // The weights add up to 128, so a flat area keeps its value exactly.
    return static_cast<u8>((line[0] * centre + sides * side + corners * corner + 63) >> 7);
}

/// The outermost lines and columns stay.
void filter_plane_adaptive(const plane_view& plane, u32 strength) {
    // Falls as strength grows: 342 at 0, 114 at 1, and 0 from 342 on, where every inner pixel gets
    // the strongest smoothing.
    const u32 sensitivity = (strength + 342) / (2 * strength + 1);
    std::array<u8, widest_filtered_plane> copies[2];
    std::copy_n(plane.line(0), plane.width, copies[0].begin());
    for (int y = 1; y < plane.height - 1; ++y) {
        // The two buffers swap roles on each line, so the line above is still at hand unfiltered
        // after the plane has been overwritten. The line below has not been reached yet and is
        // read directly.
        const u8* const above = copies[(y - 1) % 2].data();
        u8* const unfiltered = copies[y % 2].data();
        const u8* const below = plane.line(y + 1);
        u8* const target = plane.line(y);
        std::copy_n(target, plane.width, unfiltered);
        for (int x = 1; x < plane.width - 1; ++x) {
            target[x] = filtered_pixel(above + x, unfiltered + x, below + x, sensitivity);
        }
    }
}

void smooth_lines_161(const plane_view& plane) {
    for (int y = 0; y < plane.height; ++y) {
        u8* const line = plane.line(y);
        int left = line[0];
        for (int x = 1; x < plane.width - 1; ++x) {
            const int centre = line[x];
            line[x] = static_cast<u8>((left + 6 * centre + line[x + 1] + 4) >> 3);
            // Carries the unfiltered value on, as line[x] has just been replaced. For 10, 20, 10
            // the middle becomes (10 + 120 + 10 + 4) >> 3 = 18.
            left = centre;
        }
    }
}

}  // namespace

void reduce_noise(const planar_picture& picture, int strength, bool progressive) {
    if (picture.width > widest_filtered_plane) return;
    const auto filter = [progressive](const plane_view& plane, i64 plane_strength) {
        if (progressive) return filter_plane_adaptive(plane, static_cast<u32>(plane_strength));
        filter_plane_adaptive(plane.field(0), static_cast<u32>(plane_strength));
        filter_plane_adaptive(plane.field(1), static_cast<u32>(plane_strength));
    };
    const auto [y, cb, cr] = plane_views(picture);
    filter(y, strength);
    // Chroma is filtered at one and a half times the strength; the 64-bit product cannot overflow.
    filter(cb, i64{3} * strength / 2);
    filter(cr, i64{3} * strength / 2);
}

void smooth_lines(const planar_picture& picture) {
    for (const plane_view& plane : plane_views(picture)) smooth_lines_161(plane);
}

}  // namespace kovra
