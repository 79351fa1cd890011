// The virtual buffer, the activity modulation and the learning of each type's correction factor.
#include "engine/rate/rate_control.h"

#include <algorithm>
#include <cmath>

#include "kernels/quantiser_scale.h"

namespace kovra {
namespace {

constexpr double rc_scale_base = 0.7;

/// Maps the control loop's values 1 to 112 to the 31 codes of the linear scale.
constexpr auto linear_quantiser_table =
    codes_by_value({0,  1,  2,  3,  4,  5,  7,  9,  11, 13, 15, 17, 19, 22, 25,  28,
                    31, 34, 38, 42, 46, 50, 55, 60, 65, 70, 76, 82, 89, 96, 104, 112});

double weighted_error(const motion_sums& sums) {
    return static_cast<double>(sums.intra_error_sum) +
           0.7 * static_cast<double>(sums.inter_error_sum) +
           0.8 * static_cast<double>(sums.bidir_error_sum);
}

bool differ_by_factor(const motion_sums& now, const motion_sums& before, double factor) {
    const auto differ = [factor](double a, double b) { return a > factor * b || b > factor * a; };
    return differ(static_cast<double>(now.activity_sum),
                  static_cast<double>(before.activity_sum)) ||
           differ(weighted_error(now), weighted_error(before));
}

/// What was learnt counts the less, the more the picture differs from the last of its type.
double trusted_correction(const picture_type_model& model, double start_d,
                          const motion_sums& sums) {
    if (differ_by_factor(sums, model.last_sums, 3)) return start_d;
    if (differ_by_factor(sums, model.last_sums, 2)) return (model.d + start_d) / 2;
    return model.d;
}

/// The further the model has been off, the stiffer the loop.
double loop_scale(double correction) {
    if (correction > 1.6) return rc_scale_base / (correction - 0.6);
    if (correction < 0.5) return (correction + 0.1) * rc_scale_base / 0.6;
    return rc_scale_base;
}

/// The curve that gives `quantiser` at average activity and levels off for flat and busy areas.
activity_modulation modulation_around(double quantiser) {
    const double flat = soften_quantiser(quantiser, 55);
    const double busy = std::max(std::min(quantiser * quantiser / flat, 2 * quantiser), 2.0);
    return {.a = busy * (quantiser - flat),
            .b = quantiser * (quantiser - flat),
            .c = flat * (busy - quantiser),
            .d = quantiser * (busy - quantiser)};
}

/// Errors show most in a macroblock's flattest block, so that one weighs heavily.
int spatial_activity(const mb_info& mb) {
    return ((mb.var_min + std::min(mb.var, 8 * mb.var_min)) >> 1) + (mb.var >> 5);
}

int coding_activity(const mb_info& mb, picture_type type) {
    if (mb.is_interpolated()) return (3 * mb.var + mb.act) >> 2;
    if (!mb.is_intra()) return (3 * mb.act + mb.var) >> 2;
    if (type == picture_type::b) return (mb.var >> 5) + ((mb.var + mb.var_min) >> 1);
    return spatial_activity(mb);
}

/// From the units of mb_info to those of `picture_avg_act`.
double per_pixel(i64 activity) {
    const i64 whole = activity / 256;
    return static_cast<double>(whole + 1);
}

double modulated_fixed_quantiser(const rate_control& rate, const mb_info& mb) {
    const double activity = per_pixel(spatial_activity(mb));
    const double average = rate.picture.picture_avg_act;
    return 2.0 * rate.settings.vbr_quant * (2 * activity + average) / (activity + 2 * average);
}

double modulated_loop_quantiser(const picture_rate& loop, int activity,
                                const coding_progress& progress) {
    const auto spent = static_cast<double>(progress.bit_count - loop.picture_start_bits);
    const double quantiser =
        (spent + loop.d0 - progress.index * loop.target_per_mb) * loop.q_per_bit;
    const double relative = std::sqrt(per_pixel(activity) / loop.picture_avg_act);
    const auto& [a, b, c, d] = loop.act_mod_coef;
    return quantiser * (a * relative + c) / (b * relative + d) + 0.5;
}

int on_scale(double quantiser, bool q_scale_type) {
    const int value = std::clamp(truncated(quantiser), 1, largest_quantiser);
    return q_scale_type ? non_linear_qscale[qscale_to_code[value]]
                        : 2 * linear_quantiser_table[value];
}

/// A new quantiser costs bits in the macroblock header, so small changes are not made.
int steadied(int quantiser, int previous) {
    const bool is_near =
        previous > quantiser - (quantiser + 1) / 4 && previous < quantiser + (quantiser + 3) / 4;
    return is_near ? previous : quantiser;
}

/// The finest quantisers are kept from blocks of high contrast, whose levels would be clipped.
int least_quantiser(int var_max, bool q_scale_type) {
    if (!q_scale_type) return var_max < 8192 ? 2 : 4;
    return 1 + (var_max >= 1821 ? 1 : 0) + (var_max >= 8192 ? 1 : 0) + (var_max >= 16384 ? 1 : 0);
}

/// A picture whose sums are not known yet is taken to be like the last picture of its type, or
/// failing that like the last picture.
const motion_sums& expected_sums(const rate_control& rate, picture_type type) {
    const picture_type_model& model = rate.type_model[type_index(type)];
    return model.has_sums ? model.last_sums : rate.previous_sums;
}

}  // namespace

void init_rate_control(rate_control& rate, const rate_settings& settings,
                       const sequence_settings& sequence) {
    rate.settings = settings;
    rate.vbv = initial_vbv_model(sequence, settings);
    for (std::size_t type = 0; type < rate.type_model.size(); ++type) {
        rate.type_model[type].d = settings.start_d[type];
    }
    rate.statistics.window.rate_window_len =
        sequence.has_pulldown() ? 24 : sequence.whole_frame_rate();
}

void start_picture_rate_control(rate_control& rate, const picture_parameters& picture,
                                const motion_sums* known_sums, i64 bit_count) {
    const motion_sums& sums =
        known_sums != nullptr ? *known_sums : expected_sums(rate, picture.picture_coding_type);
    const int type = type_index(picture.picture_coding_type);
    const int mb_count = rate.settings.mb_count;
    const double correction =
        trusted_correction(rate.type_model[type], rate.settings.start_d[type], sums);

    picture_rate& loop = rate.picture = {};
    loop.picture_start_bits = bit_count;
    loop.target_per_mb = rate.target_bits / mb_count;
    loop.picture_avg_act = per_pixel(sums.activity_sum / mb_count);
    loop.rc_scale = loop_scale(correction);
    loop.d0 = loop.rc_scale * rate.target_bits;

    const double start_quantiser = std::max(
        correction * estimate_quantiser(mb_count, loop.target_per_mb, rate.plan_complexity), 1.0);
    const double twice_the_scale = picture.q_scale_type ? 224 : 124;
    loop.q_per_bit = std::min(start_quantiser, twice_the_scale) / loop.d0;
    loop.act_mod_coef = modulation_around(start_quantiser);
}

int compute_mquant(rate_control& rate, const picture_parameters& picture, const mb_info& mb,
                   const coding_progress& progress) {
    int quantiser = 0;
    if (rate.settings.bit_rate_mode == rate_mode::fixed_quantiser) {
        quantiser = on_scale(modulated_fixed_quantiser(rate, mb), picture.q_scale_type);
    } else {
        const int activity = coding_activity(mb, picture.picture_coding_type);
        const double wanted = modulated_loop_quantiser(rate.picture, activity, progress);
        quantiser = steadied(on_scale(wanted, picture.q_scale_type), progress.prev_mquant);
    }
    quantiser = std::max(quantiser, least_quantiser(mb.var_max, picture.q_scale_type));

    rate.picture.mquant_sum_picture += quantiser;
    rate.statistics.quantisers.add(quantiser);
    return quantiser;
}

void update_rate_model(rate_control& rate, const picture_parameters& picture,
                       const motion_sums& sums, i64 picture_bits_coded) {
    picture_type_model& model = rate.model_of(picture.picture_coding_type);
    const auto bits = static_cast<double>(picture_bits_coded);
    if (picture.skip_mode == skip::none) {
        const double miss = (bits - rate.target_bits) / rate.picture.rc_scale;
        model.d *= 1 + 2.3 * miss / (0.3 * bits + 2 * rate.target_bits);
        model.last_sums = rate.previous_sums = sums;
        model.has_sums = true;
    }
    model.d = std::clamp(model.d, 0.3, 3.0);

    const picture_totals totals = {
        .count = 1,
        .rs_mquant_sum =
            static_cast<double>(rate.picture.mquant_sum_picture) / rate.settings.mb_count,
        .rs_complexity_sum = static_cast<double>(rate.plan_complexity),
        .rs_d_sum = model.d,
        .rs_size_sum = bits};
    rate.statistics.by_type[type_index(picture.picture_coding_type)].add(totals);
    rate.statistics.all.add(totals);
}

}  // namespace kovra
