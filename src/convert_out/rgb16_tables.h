// What each of Y, Cb and Cr adds to blue, green and red, in 64ths of a level. The sum of the three
// entries includes half a level, so that a shift rounds it.
#pragma once

#include <array>

#include "platform/numbers.h"

namespace kovra {

struct alignas(8) rgb16_entry {
    i16 blue, green, red, spare;
};

using rgb16_table = std::array<rgb16_entry, 256>;

/// Green rounds down, blue and red toward zero.
constexpr rgb16_entry rgb16_terms(double blue, double green, double red,
                                  const std::array<int, 3>& bias) {
    const int green_floor = truncated(green) - (truncated(green) > green ? 1 : 0);
    return {static_cast<i16>(bias[0] + truncated(blue)), static_cast<i16>(bias[1] + green_floor),
            static_cast<i16>(bias[2] + truncated(red)), 0};
}

template <class Rule>
constexpr rgb16_table make_rgb16_table(int zero, Rule entry_for) {
    rgb16_table table{};
    for (int sample = 0; sample < 256; ++sample) table[sample] = entry_for(64.0 * (sample - zero));
    return table;
}

inline constexpr rgb16_table rgb16_luma_table = make_rgb16_table(16, [](double y) {
    return rgb16_terms(1.164391 * y - 0.073, 1.164388 * y - 0.073, 1.164388 * y - 0.073,
                       {31, 31, 31});
});
inline constexpr rgb16_table rgb16_cb_table = make_rgb16_table(128, [](double cb) {
    return rgb16_terms(2.01737 * cb, -0.391756 * cb, 0, {1, 0, 0});
});
inline constexpr rgb16_table rgb16_cr_table = make_rgb16_table(128, [](double cr) {
    return rgb16_terms(0, -0.812968 * cr, 1.59612 * cr, {0, 0, 1});
});

/// Added to every other pixel: just under a quarter of each channel's step.
inline constexpr rgb16_entry rgb565_dither = {127, 63, 127, 0};
inline constexpr rgb16_entry rgb555_dither = {127, 127, 127, 0};

}  // namespace kovra
