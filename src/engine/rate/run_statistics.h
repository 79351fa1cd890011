// What is measured over a run, for kovraVideoGetMaxBitrate and the closing report.
#pragma once

#include <algorithm>
#include <atomic>

#include "picture/picture_parameters.h"

namespace kovra {

/// The start value of a minimum that nothing has lowered yet.
inline constexpr u32 no_minimum = 200000000;

/// Sums over pictures.
struct picture_totals {
    int count;
    double rs_mquant_sum;  ///< Of the pictures' average quantisers.
    double rs_complexity_sum;
    double rs_d_sum;
    double rs_size_sum;  ///< In bits.

    void add(const picture_totals& more) {
        count += more.count;
        rs_mquant_sum += more.rs_mquant_sum;
        rs_complexity_sum += more.rs_complexity_sum;
        rs_d_sum += more.rs_d_sum;
        rs_size_sum += more.rs_size_sum;
    }
};

struct quantiser_totals {
    i64 mquant_count = 0;
    i64 mquant_total = 0;
    int min_mquant = 200;
    int max_mquant = 0;

    void add(int quantiser) {
        ++mquant_count;
        mquant_total += quantiser;
        min_mquant = std::min(min_mquant, quantiser);
        max_mquant = std::max(max_mquant, quantiser);
    }
};

/// Measures the bits delivered over whole GOPs, scaled to about one second of pictures.
struct bitrate_window {
    int rate_window_len = 0;
    int window_frames = 0;
    i64 window_start_bits = 0;
    i64 frame_bits_mark = 0;

    u32 min_frame_bits = no_minimum;
    u32 max_frame_bits = 0;
    u32 min_rate = no_minimum;
    std::atomic<u32> max_rate = 0;  ///< The host may ask for it at any time.
};

struct run_statistics {
    per_type<picture_totals> by_type{};
    picture_totals all{};
    quantiser_totals quantisers;
    bitrate_window window;
    int skipped_pictures = 0;
};

/// After each picture, with the stream's length and the buffer's content at that point.
void update_bitrate_window(bitrate_window& window, picture_type type, i64 bit_count,
                           i64 vbv_fullness);

/// At the end of a run too short for a window, its average stands for both extremes.
void close_bitrate_window(bitrate_window& window, double average_rate);

}  // namespace kovra
