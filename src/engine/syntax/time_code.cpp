// Time codes, counted plainly or with dropped numbers.
#include "engine/syntax/time_code.h"

namespace kovra {
namespace {

constexpr int minutes_per_day = 24 * 60;

int wrapped(i64 value, int period) {
    return static_cast<int>((value % period + period) % period);
}

u32 pack_time_code(bool drop_frame_flag, int minute_of_day, int picture_of_minute, int rate) {
    constexpr int marker_bit = 1 << 12;
    return (drop_frame_flag ? 1 << 24 : 0) | minute_of_day / 60 << 19 | minute_of_day % 60 << 13 |
           marker_bit | picture_of_minute / rate << 6 | picture_of_minute % rate;
}

u32 time_code_non_drop(i64 picture, int rate) {
    const int per_minute = 60 * rate;
    const int of_day = wrapped(picture, minutes_per_day * per_minute);
    return pack_time_code(false, of_day / per_minute, of_day % per_minute, rate);
}

/// Nine minutes in ten begin with picture number 2, which keeps 29.97 in step with the clock.
u32 time_code_drop_frame(i64 picture) {
    constexpr int rate = 30;
    constexpr int dropped = 2;
    constexpr int short_minute = 60 * rate - dropped;
    constexpr int ten_minutes = 10 * short_minute + dropped;

    const int of_day = wrapped(picture, minutes_per_day / 10 * ten_minutes);
    const int of_ten_minutes = of_day % ten_minutes;
    const int minute = (of_ten_minutes - dropped) / short_minute;
    return pack_time_code(true, of_day / ten_minutes * 10 + minute,
                          of_ten_minutes - minute * short_minute, rate);
}

}  // namespace

u32 time_code_of(const sequence_settings& sequence, i64 frame) {
    // Time codes count displayed frames, and pulldown shows five for every four.
    const bool pulled_down = sequence.has_pulldown();
    const i64 picture = pulled_down ? frame * 5 >> 2 : frame;
    const bool at_29_97 = sequence.frame_rate_code == frame_rate_29_97 ||
                          (sequence.frame_rate_code == frame_rate_23_976 && pulled_down);
    if (sequence.drop_frame_flag && at_29_97) return time_code_drop_frame(picture);
    return time_code_non_drop(picture, pulled_down ? 30 : sequence.whole_frame_rate());
}

}  // namespace kovra
