// Values that ISO/IEC 13818-2 fixes, and that both the settings and the stream refer to.
#pragma once

#include <array>

#include "platform/numbers.h"

namespace kovra {

/// Table 6-4, for the codes 1 to 8.
inline constexpr std::array<double, 8> frame_rate_values = {
    24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};

enum : int {
    frame_rate_23_976 = 1,
    frame_rate_24 = 2,
    frame_rate_25 = 3,
    frame_rate_29_97 = 4,
    frame_rate_30 = 5,
    frame_rate_59_94 = 7,
};

/// 0 for a code that has no rate.
constexpr double frame_rate_of(int frame_rate_code) {
    return frame_rate_code >= 1 && frame_rate_code <= 8 ? frame_rate_values[frame_rate_code - 1]
                                                        : 0;
}

// clang-format off
/// Clause 6.3.11, row by row.
inline constexpr std::array<u8, 64> default_intra_matrix = {
     8, 16, 19, 22, 26, 27, 29, 34,
    16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48,
    26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69,
    27, 29, 35, 38, 46, 56, 69, 83,
};
// clang-format on

}  // namespace kovra
