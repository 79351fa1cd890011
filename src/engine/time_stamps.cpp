// A picture is presented one frame period after its turn in display order.
#include "engine/time_stamps.h"

namespace kovra {
namespace {

/// Of a displayed frame.
i64 frame_period(const sequence_settings& sequence) {
    if (!sequence.has_pulldown()) return truncated<i64>(27000000 / sequence.frame_rate + 0.5);
    return sequence.frame_rate_code == frame_rate_24 ? 900000 : 900900;
}

/// The time of `frames` film frames that last two and three fields in turn.
i64 film_ticks(i64 frames, i64 period, bool three_first) {
    const i64 field = period / 2;
    const i64 odd_frame = three_first ? period + field : period;
    return frames / 2 * (2 * period + field) + (frames % 2 != 0 ? odd_frame : 0);
}

}  // namespace

time_stamps compute_time_stamps(const sequence_settings& sequence,
                                const picture_parameters& picture, i64 coding_number,
                                i64 gop_number) {
    const i64 period = frame_period(sequence);
    const i64 display_number = gop_number + picture.temporal_reference;
    const i64 leading_pictures =
        picture.picture_coding_type == picture_type::i ? picture.temporal_reference : 0;
    if (!sequence.has_pulldown()) {
        return {period * coding_number, period * (display_number + 1), period * leading_pictures};
    }

    // Decoding runs one picture ahead of display, and so meets the two lengths in the other order.
    const bool three_first = sequence.pulldown_flag == pulldown::three_two;
    const i64 head_start = !three_first && coding_number != 0 ? period / 2 : 0;
    return {.dts = film_ticks(coding_number, period, !three_first) - head_start,
            .pts = film_ticks(display_number, period, three_first) + period,
            .i_picture_offset = film_ticks(leading_pictures, period, three_first)};
}

}  // namespace kovra
