// The bit-rate window.
#include "engine/rate/run_statistics.h"

namespace kovra {

void update_bitrate_window(bitrate_window& window, picture_type type, i64 bit_count,
                           i64 vbv_fullness) {
    const auto frame_bits = static_cast<u32>(bit_count - window.frame_bits_mark);
    window.frame_bits_mark = bit_count;
    window.min_frame_bits = std::min(window.min_frame_bits, frame_bits);
    window.max_frame_bits = std::max(window.max_frame_bits, frame_bits);

    if (type == picture_type::i) {
        const i64 delivered = bit_count + vbv_fullness;
        if (window.window_frames >= window.rate_window_len) {
            const auto bits = static_cast<double>(delivered - window.window_start_bits);
            // Scaled to the nominal window: 7,200,000 bits over 36 pictures with a length of 30
            // count as 6,000,000.
            const auto rate = truncated<u32>(window.rate_window_len * bits / window.window_frames);
            const bool is_first = window.min_rate == no_minimum;
            window.min_rate = is_first ? rate : std::min(window.min_rate, rate);
            window.max_rate = std::max(window.max_rate.load(), rate);
            window.window_frames = 0;
        }
        if (window.window_frames == 0) window.window_start_bits = delivered;
    }
    ++window.window_frames;
}

void close_bitrate_window(bitrate_window& window, double average_rate) {
    if (window.max_rate == 0) window.max_rate = truncated<u32>(average_rate);
    if (window.min_rate == no_minimum) window.min_rate = window.max_rate;
}

}  // namespace kovra
