// Performance levels: one number that sets the search mode, its threshold and its ranges.
#include "interface/performance.h"

#include <algorithm>

namespace kovra {
namespace {

/// Far beyond any range, yet small enough to be multiplied by any distance.
constexpr i64 wildest_step = 1 << 24;

// Finds the smallest code whose limit, 4 << f_code, lies above the range. Range 20 passes 8 and 16
// and stops at 32, giving 3. A range below 8, negative ones included, gives 1.
int f_code_for_search_range(int range, int largest_f_code) {
    int f_code = 1;
    while (f_code < largest_f_code && range >= 4 << f_code) ++f_code;
    return f_code;
}

int hor_f_code_for_range(const tarsk_settings& settings, int range) {
    return f_code_for_search_range(range, settings.constrained_parameters_flag != 0 ? 4 : 5);
}

// Low level caps the vertical code at 4, whatever the constrained flag says.
int vert_f_code_for_range(const tarsk_settings& settings, int range) {
    return settings.level == level_low ? f_code_for_search_range(range, 4)
                                       : hor_f_code_for_range(settings, range);
}

/// Applies `step_for`, which maps a picture dimension to its step, to both dimensions.
template <class Rule>
void set_steps(tarsk_settings& settings, Rule step_for) {
    set_search_ranges(settings, step_for(settings.horizontal_size),
                      step_for(settings.vertical_size));
}

// Level 16 gives search mode 16 / 4 + 4 = 8 with half-pel, so flags 17, and threshold 5.
void tune_for_quality(tarsk_settings& settings, int level) {
    settings.motion_search_flags = motion_search_flags_of(level / 4 + 4, true);
    settings.me_ahead = 1;
    settings.search_threshold = level <= 15 ? 7 : 5;
    set_steps(settings, [level = i64{level}](i64 size) {
        // The slopes nearly meet where they change: 23/512 at level 22 and 12/256, or 24/512, at
        // level 23. Width 720 at level 16 gives (752 * 17 + 511) >> 9 = 25. The 64-bit operands
        // keep the product from overflowing.
        return level <= 22 ? ((size + 32) * (level + 1) + 511) >> 9
                           : ((size + 32) * (level - 11) + 255) >> 8;
    });
}

void tune_for_speed(tarsk_settings& settings, int level) {
    settings.motion_search_flags = motion_search_flags_of(level / 4, level >= 20);
    settings.me_ahead = level >= 20 ? 1 : 0;
    settings.search_threshold = level <= 7 ? 9 : 12;
    set_steps(settings, [level](i64 size) {
        // Width 720 at level 20 gives 11 * 13 + 15 = 158, and 158 >> 4 = 9.
        return level <= 7 ? 1 : (((size + 32) >> 6) * (level - 7) + 15) >> 4;
    });
}

/// The larger dimension gets `step`, the other its share.
void set_steps_in_proportion(tarsk_settings& settings, int step) {
    // std::max takes references, which cannot bind to fields of a packed record, so the braces
    // make copies.
    const i64 larger = std::max(int{settings.horizontal_size}, int{settings.vertical_size});
    set_steps(settings, [larger, step](i64 size) {
        // For 720x480 and step 10 the results are 10 and 7. The test for a negative size keeps the
        // divisor from being zero at -1.
        return step == 0 || larger < 0 ? 1 : ((size + 1) * step + (larger >> 1)) / (larger + 1);
    });
}

}  // namespace

void set_search_ranges(tarsk_settings& settings, i64 horizontal_step, i64 vertical_step) {
    const bool has_short_vectors = settings.mpeg_type == video_type_mpeg1 ||
                                   settings.mpeg_type == video_type_vcd ||
                                   settings.level == level_low;
    // The caps fit the largest f_codes: 63 is below 4 << 4, and 127 is below 4 << 5. Clamping the
    // step first keeps the 64-bit product in range.
    const auto range = [cap = has_short_vectors ? 63 : 127](i64 distance, i64 step) {
        const i64 pixels = distance * std::clamp(step, -wildest_step, wildest_step);
        return static_cast<int>(std::clamp<i64>(pixels, std::numeric_limits<int>::min(), cap));
    };

    const int m = settings.p_frame_distance;
    // Writes at least one entry, even for a distance of zero or less, and at most eight.
    for (int position = 0; position < std::clamp(m, 1, 8); ++position) {
        motion_data_entry& entry = settings.motion_data[position];
        // Entry 0 spans the full distance and has no backward part. With distance 3 and step 7 it
        // gets 21, entry 1 gets 7 forward and 14 back, and entry 2 the reverse.
        const int distance = position == 0 ? m : position;
        entry.sxf = range(distance, horizontal_step);
        entry.syf = range(distance, vertical_step);
        entry.forw_hor_f_code = hor_f_code_for_range(settings, entry.sxf);
        entry.forw_vert_f_code = vert_f_code_for_range(settings, entry.syf);
        if (position == 0) continue;
        entry.sxb = range(m - position, horizontal_step);
        entry.syb = range(m - position, vertical_step);
        entry.back_hor_f_code = hor_f_code_for_range(settings, entry.sxb);
        entry.back_vert_f_code = vert_f_code_for_range(settings, entry.syb);
    }
}

}  // namespace kovra

void kovraVideoPerformance(tarsk_settings* settings, int32_t performance_mode,
                           int32_t performance_level) {
    switch (performance_mode) {
        case 0: return kovra::tune_for_quality(*settings, performance_level);
        case 1: return kovra::tune_for_speed(*settings, performance_level);
        // Any other mode takes the level as a step in pixels and leaves the search flags and
        // threshold alone.
        default: return kovra::set_steps_in_proportion(*settings, performance_level);
    }
}
