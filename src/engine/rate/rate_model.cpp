// The formulas of the rate model.
#include "engine/rate/rate_model.h"

#include <algorithm>
#include <cmath>

namespace kovra {

// Turns prediction errors and bit budgets into complexities and quantisers. init_rate_model sets
// each type's weights, which complexity_of applies to the errors before taking the root; the added
// 1 keeps the result at 1 or more when no error is negative. estimate_quantiser maps a complexity
// and a bit budget to a quantiser, and soften_quantiser separately pulls a quantiser down.
double model_coefficients::complexity_of(const error_parts& error) const {
    return std::sqrt(parts.intra * error.intra + parts.inter * error.inter +
                     parts.bidir * error.bidir + 1);
}

void init_rate_model(per_type<picture_type_model>& type_model, const rate_settings& settings,
                     int header_bit_rate) {
    const double average_bits = settings.per_macroblock(settings.target_bit_rate);
    // Both branches meet at 1.3 for 90 bits; 45 bits give 1.3 * 136 / 91, about 1.94.
    const double b_coarseness = average_bits >= 90 ? 1.3 : 1.3 * (181 - average_bits) / 91;

    // With few bits most of a prediction error is quantised away, and so costs less.
    const double present_bits = settings.per_macroblock(header_bit_rate);
    const auto fade_below = [present_bits](double knee) {
        // Reaches 1 at the knee without a jump: 45 bits against a knee of 90 give 45 / 135, a
        // third.
        return present_bits < knee ? present_bits / (2 * knee - present_bits) : 1.0;
    };

    auto& [i, p, b] = type_model;
    i.model_coef = {1.0, {1.0, 0.0, 0.0}};
    p.model_coef = {20.0 / 21, {1.0, 0.9 * fade_below(90), 0.0}};
    b.model_coef = {1 / b_coarseness, {1.0, 0.8 * fade_below(100), 0.4 * fade_below(110)}};
}

double estimate_quantiser(int mb_count, double bits_per_mb, double complexity) {
    struct fit {
        double per_complexity, angle_complexity, per_angle, per_bit, scale;
    };
    constexpr fit small_pictures = {0.0058, 1.41, 1.991, 0.0081, 2.10785};
    constexpr fit large_pictures = {0.001652, 2.9294, 1.7165, 0.004464, 4.3622};

    const fit& model = mb_count <= 900 ? small_pictures : large_pictures;
    // The floor of 8 keeps `bits - 7` at 1 or more, so the angle stays below a right angle.
    const double bits = std::max(bits_per_mb, 8.0);
    const double angle = std::atan2(model.angle_complexity * complexity, bits - 7);
    const double exponent =
        model.per_complexity * complexity + model.per_angle * angle - model.per_bit * bits;
    return std::min(model.scale * std::exp(exponent) + 0.5, 65536.0);
}

double soften_quantiser(double quantiser, double knee) {
    quantiser = std::max(quantiser, 1.0);
    const double soft = 1 + 1.2 * (std::sqrt(quantiser) - 1);
    if (quantiser <= knee) return soft;
    // Grows from 0 at the knee towards a half, so the curve has no jump: 110 with a knee of 55
    // gives 55 / 165, a third.
    const double share = (quantiser - knee) / (2 * quantiser - knee);
    return (1 - share) * soft + share * quantiser;
}

}  // namespace kovra
