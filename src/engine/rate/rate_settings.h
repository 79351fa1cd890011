// What a run asks of its bit rate.
#pragma once

#include "picture/picture_parameters.h"

namespace kovra {

enum class rate_mode : int { constant = 0, fixed_quantiser = 1, average = 2 };

struct rate_settings {
    rate_mode bit_rate_mode;
    int target_bit_rate;  ///< Bits a second; 0 with a fixed quantiser, else positive.
    int max_bit_rate;
    int min_bit_rate;
    int vbr_quant;
    int rc_window;             ///< Pictures over which the average rate reacts; positive.
    per_type<double> start_d;  ///< The start value of each type's correction factor; positive.
    int vbv_init_empty_pct;    ///< 0 to 100.
    int min_picture_pct;

    double frame_rate;
    int mb_count;

    /// A rate in bits a second as bits per picture, and as bits per macroblock.
    [[nodiscard]] double per_picture(double bit_rate) const { return bit_rate / frame_rate; }
    [[nodiscard]] double per_macroblock(double bit_rate) const {
        return bit_rate / (mb_count * frame_rate);
    }
};

/// A count of bits, truncated toward zero and kept small enough for any sum of them to fit.
constexpr i64 whole_bits(double bits) {
    constexpr i64 most = i64{1} << 40;
    const i64 whole = truncated<i64>(bits);
    return whole > most ? most : whole < -most ? -most : whole;
}

}  // namespace kovra
