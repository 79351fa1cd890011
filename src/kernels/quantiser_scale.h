// The two quantiser scales. A quantiser is always carried as its quantiser_scale in MPEG-2 units:
// an even value 2 to 62 on the linear scale (MPEG-1 included), 1 to 112 on the non-linear one.
#pragma once

#include <array>

#include "platform/numbers.h"

namespace kovra {

inline constexpr int largest_quantiser = 112;

/// By quantiser_scale_code (13818-2, Table 7-6).
inline constexpr std::array<u8, 32> non_linear_qscale = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

/// The table that maps the values 0 to 112 to codes, from the last value that takes each code.
constexpr auto codes_by_value(const std::array<u8, 32>& last_value_of_code) {
    std::array<u8, largest_quantiser + 1> codes{};
    u8 code = 0;
    for (int value = 0; value <= largest_quantiser; ++value) {
        if (value > last_value_of_code[code]) ++code;
        codes[value] = code;
    }
    return codes;
}

/// The non-linear quantiser_scale_code that stands in for each value.
inline constexpr auto qscale_to_code =
    codes_by_value({0,  1,  2,  3,  4,  5,  6,  7,  9,  11, 13, 15, 17, 19,  21,  23,
                    26, 29, 33, 37, 41, 45, 49, 53, 60, 67, 75, 83, 90, 100, 107, 112});

constexpr int quantiser_scale_code(int quantiser, bool q_scale_type) {
    return q_scale_type ? qscale_to_code[quantiser] : quantiser / 2;
}

}  // namespace kovra
