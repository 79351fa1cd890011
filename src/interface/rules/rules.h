// The reporting protocol of the settings checks, the terms that rules are written in, and their
// groups. A rule's condition is evaluated whatever has been broken before, so it must be safe for
// any record.
#pragma once

#include <algorithm>
#include <limits>

#include "engine/syntax/standard_tables.h"
#include "interface/presets.h"

namespace kovra {

class rule_report {
public:
    rule_report(kovra_message_function print, u32 check_options)
        : print_(print), report_all_((check_options & report_all) != 0) {}

    /// The first broken rule gives the result, and unless all are to be reported, the last message.
    template <class... Arguments>
    void rule(bool broken, check_result code, const char* format, Arguments... arguments) {
        if (!broken || (result_ != 0 && !report_all_)) return;
        print_(format, arguments...);
        if (result_ == 0) result_ = code;
    }

    [[nodiscard]] check_result result() const { return result_; }

private:
    kovra_message_function print_;
    bool report_all_;
    check_result result_ = 0;
};

/// Also true for a NaN.
constexpr bool outside(double value, double least, double most) {
    return !(value >= least && value <= most);
}

template <class... Values>
constexpr bool none_of(int value, Values... allowed) {
    return ((value != allowed) && ...);
}

inline bool is_cbr(const tarsk_settings& settings) {
    return settings.constant_bitrate == 1;
}

/// The rate that limits apply to.
inline double peak_rate(const tarsk_settings& settings) {
    return is_cbr(settings) ? settings.bit_rate : settings.maximum_bit_rate;
}

/// A rate as the messages print it.
constexpr int printed(double rate) {
    using limits = std::numeric_limits<int>;
    return rate > limits::min() && rate < limits::max() + 1.0 ? static_cast<int>(rate)
                                                              : limits::min();
}

inline double frame_rate(const tarsk_settings& settings) {
    return frame_rate_of(settings.frame_rate_code);
}

/// Luma samples a second. The picture's area wraps at 32 bits.
inline double sample_rate(const tarsk_settings& settings) {
    return static_cast<i32>(i64{settings.horizontal_size} * settings.vertical_size) *
           frame_rate(settings);
}

/// The entries of `motion_data` in use. The backward fields count from entry 1 on.
inline int motion_entries(const tarsk_settings& settings) {
    return std::clamp(int{settings.p_frame_distance}, 0, 8);
}

inline constexpr int highest_constrained_bit_rate = 1856000;
inline constexpr int highest_mpeg1_bit_rate = 14000000;

struct level_bounds {
    int horizontal_f_code, vertical_f_code;
    int width, height;
    int samples_per_second;
    int bit_rate;
    int vbv_buffer_size;
};

/// For a level from 4 to 11.
level_bounds bounds_of(int profile, int level);

void check_value_ranges(rule_report& report, const tarsk_settings& settings);
void check_picture_size(rule_report& report, const tarsk_settings& settings);
void check_profile_level(rule_report& report, const tarsk_settings& settings);
void check_disc_conformance(rule_report& report, const tarsk_settings& settings);

}  // namespace kovra
