// Rate control within a picture: from its bit target to the quantiser of every macroblock.
#pragma once

#include "engine/rate/rate_model.h"
#include "engine/rate/run_statistics.h"
#include "engine/rate/vbv_model.h"

namespace kovra {

/// Scales the quantiser with a macroblock's relative activity s, by (a s + c) / (b s + d).
struct activity_modulation {
    double a, b, c, d;
};

/// The control loop of the picture being coded: a virtual buffer that starts `d0` bits full,
/// drains by the target's share with every macroblock, and whose content sets the quantiser.
struct picture_rate {
    i64 picture_start_bits;
    double rc_scale;  ///< `d0` in units of the target; the smaller, the stiffer the loop.
    double d0;
    double q_per_bit;
    double target_per_mb;
    double picture_avg_act;
    activity_modulation act_mod_coef;

    i64 mquant_sum_picture;
    i64 header_bits;  ///< Of the picture's macroblock headers.
};

struct rate_control {
    rate_settings settings;
    per_type<picture_type_model> type_model;
    vbv_model vbv;

    // From planning, for the picture being coded.
    double target_bits;
    int plan_complexity;

    picture_rate picture;
    run_statistics statistics;
    motion_sums previous_sums;  ///< Of the latest coded picture of any type.

    picture_type_model& model_of(picture_type type) { return type_model[type_index(type)]; }
};

void init_rate_control(rate_control& rate, const rate_settings& settings,
                       const sequence_settings& sequence);

/// After the picture header, at which point the stream holds `bit_count` bits. `sums` is null when
/// the picture's motion is estimated only while it is coded.
void start_picture_rate_control(rate_control& rate, const picture_parameters& picture,
                                const motion_sums* sums, i64 bit_count);

/// How far the picture has come when a macroblock is due.
struct coding_progress {
    int index;
    i64 bit_count;
    int prev_mquant;  ///< The quantiser in force; 0 when there is none yet.
};

/// A quantiser that is legal on the picture's scale.
int compute_mquant(rate_control& rate, const picture_parameters& picture, const mb_info& mb,
                   const coding_progress& progress);

/// Learns from how far the picture missed its target; `picture_bits_coded` excludes stuffing.
void update_rate_model(rate_control& rate, const picture_parameters& picture,
                       const motion_sums& sums, i64 picture_bits_coded);

}  // namespace kovra
