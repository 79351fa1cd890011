/*
 * Spends a span of bytes on encoder settings, scenes and per-frame calls. All draws go through
 * choices::between, which takes bytes off the front of the span, so the meaning of a byte depends
 * on the draws before it, and adding or moving a draw changes the run that a known input gives.
 * random_settings starts from a preset and passes it through the helpers in turn. random_clip
 * takes its size from the finished settings, and random_calls writes into an encode_job for encode
 * to play.
 */
#include "support/random_runs.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kovra::test {
namespace {

void choose_structure(choices& choose, tarsk_settings& settings) {
    if (choose.one_in(2)) {
        const int m = settings.p_frame_distance = choose.between(1, 8);
        settings.i_frame_distance = m * (choose.one_in(8) ? 128 / m : choose.between(1, 5));
    }
    if (choose.one_in(3)) settings.closed_gop_interval = choose.wild(0, 3);
    if (choose.one_in(4)) settings.frame_number_offset = choose.wild(0, 20000);
    if (choose.one_in(8)) settings.frame_drop_period = choose.wild(0, 6);
    if (choose.one_in(8)) settings.frame_rate_code = choose.between(1, 5);
    settings.field_drop = choose.one_in(8);
    settings.drop_frame_flag = choose.between(0, 2);
    // The rare branch is the one that drops the header: one_in is false once the bytes are spent,
    // so a short input keeps it.
    settings.write_sequence_header = choose.one_in(8) ? 0 : 1;
    settings.write_sequence_end_code = choose.one_in(8) ? 0 : 1;
    settings.write_sequence_display_extension = choose.between(0, 2);
    for (const int option : {opt_scene_cut, opt_scene_analysis, opt_prefilter, keep_input_levels}) {
        if (choose.one_in(4)) settings.encoder_options |= option;
    }
}

void choose_mpeg2_tools(choices& choose, tarsk_settings& settings) {
    if (choose.one_in(4)) {
        set_422(settings);
        // What the test host's preview of 4:2:2 can show.
        settings.horizontal_size = (settings.horizontal_size + 15) & ~15;
    }
    settings.intra_dc_precision = choose.between(0, 2);
    settings.topfirst = choose.between(0, 2);
    for (int type = 0; type < 3; ++type) {
        settings.frame_pred_dct_tab[type] = choose.one_in(4) ? 2 : 0;
        settings.qscale_tab[type] = choose.between(0, 2);
        settings.intravlc_tab[type] = choose.between(0, 2);
        settings.altscan_tab[type] = choose.between(0, 2);
    }
    if (!choose.one_in(3)) return;
    // Must follow the loop above, since it sets all three entries of frame_pred_dct_tab to 1.
    set_progressive(settings);
    settings.progressive_sequence = choose.between(0, 1);
    settings.repeatfirst = choose.one_in(8);
    if (choose.one_in(2)) {
        settings.pulldown = choose.between(1, 2);
        // Replaces any rate that choose_structure drew, so pulldown starts from code 1 or 2, the
        // two film rates near 24 Hz.
        settings.frame_rate_code = choose.between(1, 2);
    }
}

void choose_search(choices& choose, tarsk_settings& settings) {
    // Comes before the direct assignments, so that these have the last word on the fields they
    // share.
    kovraVideoPerformance(&settings, choose.between(0, 2), choose.wild(0, 63));
    if (choose.one_in(2)) settings.motion_search_flags = choose.between(0, 255);
    if (choose.one_in(2)) settings.me_ahead = choose.between(0, 2);
    if (choose.one_in(4)) settings.search_threshold = choose.wild(0, 40);
    if (!choose.one_in(4)) return;
    for (motion_data_entry& entry : settings.motion_data) {
        // The draw can only raise a code: a 3 in the table stays 3 when 1 is drawn.
        entry.forw_hor_f_code = std::max(entry.forw_hor_f_code, choose.between(1, 4));
        entry.back_vert_f_code = std::max(entry.back_vert_f_code, choose.between(1, 4));
    }
}

void choose_rates(choices& choose, tarsk_settings& settings) {
    const auto rate = [&choose] {
        return choose.among({4e5, 1.8e6, 192000.0, 9e6, 3e4, 500.0, 1.0, 0.5, 0.0});
    };
    // Both rates are drawn before the switch, so each case leaves the same bytes for what follows.
    const double first = rate();
    const double second = rate();
    switch (choose.between(0, 3)) {
        case 0: break;
        case 1: set_constant_rate(settings, std::max(first, 192000.0)); break;
        case 2: set_fixed_quantiser(settings, choose.wild(1, 31)); break;
        // Sorting the two draws keeps the average at or below the maximum: 9e6 and then 4e5 give
        // an average of 4e5 under a maximum of 9e6.
        default: set_average_rate(settings, std::min(first, second), std::max(first, second));
    }
    if (choose.one_in(4))
        settings.minimum_bit_rate = settings.average_bit_rate / choose.between(1, 3);
    if (choose.one_in(32)) settings.constant_bitrate = 2;
    // The type is spelled out because the list mixes double and int, from which T cannot be
    // deduced.
    if (choose.one_in(32)) settings.bit_rate = choose.among<double>({NAN, -1, 1e300, 0});
    if (choose.one_in(4)) settings.vbv_buffer_size = choose.between(0, 20);
    if (choose.one_in(4)) settings.vbv_initial_space = choose.wild(0, 100);
    if (choose.one_in(4)) settings.min_picture_percent = choose.wild(0, 100);
    if (choose.one_in(8)) settings.r = choose.wild(0, 10);
    if (choose.one_in(8)) settings.d0i = choose.wild(0, 300);
    if (choose.one_in(8)) settings.d0p = choose.wild(0, 300);
    if (choose.one_in(8)) settings.d0b = choose.wild(0, 300);
}

void choose_matrix(choices& choose, std::span<std::uint8_t, 64> matrix) {
    const int base = choose.among({16, 1, 4, 255, 100});
    const int step = choose.between(0, 255);
    // The remainder is 0 to 254, so entries stay within 1 to 255 and none is 0. Base 16 with step
    // 32 climbs from 16 to 1 + (15 + 126) % 255 = 142; a step of 0 gives a flat matrix.
    for (int i = 0; i < 64; ++i) matrix[i] = 1 + (base - 1 + i * step / 16) % 255;
}

}  // namespace

// Takes one byte for each 8 bits of the range, the highest first, and none when both ends are
// equal. `highest` must not be below `lowest`. For between(1, 300) the range 299 takes two bytes;
// 0x01 0x2C make 300, and 300 % 300 = 0 gives 1.
int choices::between(int lowest, int highest) {
    unsigned value = 0;
    for (int range = highest - lowest; range > 0 && !source_.empty(); range >>= 8) {
        value = value << 8 | source_.front();
        source_ = source_.subspan(1);
    }
    return lowest + static_cast<int>(value % (highest - lowest + 1));
}

int choices::wild(int lowest, int highest) {
    // A first byte of 5 makes one_in(6) true, and a second byte of 6 then picks INT_MAX. Spent
    // bytes lead to between and so to `lowest`.
    return one_in(6) ? among({0, -1, -1000, 113, 1000, 1 << 20, INT_MAX, INT_MIN})
                     : between(lowest, highest);
}

tarsk_settings random_settings(choices& choose, int largest_size) {
    const int video_type = choose.between(video_type_mpeg1, video_type_dvd);
    // Width and height are drawn in statements of their own because C++ does not fix the order in
    // which function arguments are evaluated.
    const int width = choose.between(16, largest_size);
    const int height = choose.between(16, largest_size);
    tarsk_settings settings = preset(video_type, width, height, choose.one_in(2));
    choose_structure(choose, settings);
    if (video_type >= video_type_mpeg2) choose_mpeg2_tools(choose, settings);
    choose_search(choose, settings);
    choose_rates(choose, settings);
    if (choose.one_in(4)) {
        settings.load_intra_quantiser_matrix = choose.between(0, 2);
        settings.load_non_intra_quantiser_matrix = choose.between(0, 2);
        choose_matrix(choose, settings.intra_quantiser_matrix);
        choose_matrix(choose, settings.non_intra_quantiser_matrix);
    }
    return settings;
}

clip random_clip(choices& choose, const tarsk_settings& settings, int most_frames) {
    std::vector<scene> scenes;
    for (int left = choose.between(0, most_frames); left > 0; left -= scenes.back().frames) {
        // Each scene takes 1 to `left` frames, so the loop ends: with 10 left, a draw of 4 gives 7
        // frames and leaves 3. Spent bytes give one scene all that is left. The draws may stand
        // inside the braces, where the language evaluates them from left to right.
        scenes.push_back({.frames = left + 1 - choose.between(1, left),
                          .kind = static_cast<content>(choose.between(0, 3)),
                          .seed = static_cast<unsigned>(choose.between(0, 255)),
                          .pan_x = choose.among({1.5, 0.0, -4.0, 23.5}),
                          .pan_y = choose.among({0.5, 0.0, 7.0, -17.5}),
                          .grain = choose.among({1, 0, 20}),
                          .brightness = choose.among({128, 0, 255}),
                          .interlaced = choose.one_in(2)});
    }
    // An odd size is rounded up, 17 to 18, because encode needs even frames; the settings keep the
    // odd one.
    return make_clip((settings.horizontal_size + 1) & ~1, (settings.vertical_size + 1) & ~1,
                     scenes);
}

// The job ends up with a pointer into requests_ and a callback that holds `this`, so this object
// must stay alive until encode returns.
random_calls::random_calls(choices& choose, encode_job& job, int frames)
    : flags_(frames), information_(frames) {
    job.mmx_mode = choose.between(mmx_mode_probe, mmx_mode_sse2);
    job.time_stamp_offset = choose.wild(0, 9);
    job.sink.buffer_bytes = choose.among({65536, 1025, 1100, 4096});
    const bool is_busy = choose.one_in(2);
    for (int frame = 0; is_busy && frame < frames; ++frame) {
        const auto request = [&choose] {
            return static_cast<std::uint32_t>(choose.wild(0, 0xFFF));
        };
        if (choose.one_in(8)) requests_.push_back({static_cast<std::uint32_t>(frame), request()});
        if (choose.one_in(8)) flags_[frame] |= choose.between(11, 15);
        for (const int flag : {frame_no_data, frame_smooth_lines, frame_toggle_scene_cut}) {
            if (choose.one_in(10)) flags_[frame] |= flag;
        }
        if (frame < 2) flags_[frame] &= ~frame_no_data;  // There may be nothing to repeat yet.
        if (!choose.one_in(8)) continue;
        information_[frame].info_scene_cut = choose.between(0, 3);
        information_[frame].info_request = choose.between(0, 3);
        information_[frame].info_request_value = request();
    }
    if (!requests_.empty()) {
        // The end mark goes in before data() is taken, since a push_back may move the array.
        requests_.push_back({KOVRA_END_OF_REQUESTS, 0});
        job.init_flags |= init_frame_requests;
        job.option_words.push_back(reinterpret_cast<std::uintptr_t>(requests_.data()));
    }
    job.adjust_call = [this, is_busy](int frame, frame_call& call) {
        // Calls past the planned frames, and all calls of a quiet run, keep the flags and
        // information they came with.
        if (!is_busy || frame >= std::ssize(flags_)) return;
        call.flags = flags_[frame];
        call.info = &information_[frame];
    };
}

}  // namespace kovra::test
