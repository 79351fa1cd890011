// Copies the settings, and derives the few values that the engine keeps in another form.
#include "interface/apply_settings.h"

#include <algorithm>

#include "engine/syntax/standard_tables.h"
#include "interface/checks.h"
#include "interface/presets.h"

namespace kovra {
namespace {

// The constant flag wins over any average rate. An average below 1 counts as none given, since it
// would truncate to zero bits a second.
rate_mode rate_mode_of(const tarsk_settings& record) {
    if (record.constant_bitrate != 0) return rate_mode::constant;
    return record.average_bit_rate >= 1 ? rate_mode::average : rate_mode::fixed_quantiser;
}

/// A fixed quantiser may come without a peak rate, but the sequence header has to name one.
tarsk_settings with_peak_rate(tarsk_settings record) {
    // The record is a copy, so the host's own stays as it was. Only a variable rate is filled in
    // here; for a constant one, rate_settings_of raises the peak to the target.
    if (record.constant_bitrate == 0 && record.maximum_bit_rate < 1) {
        record.maximum_bit_rate = highest_bit_rate(record);
    }
    return record;
}

// Flags become true for any non-zero value, while the enumerations are cast as they are and so
// rely on the checks having passed. The frame rate is looked up from its code: 4 gives 30000/1001,
// and a code outside 1 to 8 gives 0.
sequence_settings sequence_settings_of(const tarsk_settings& record) {
    sequence_settings sequence = {
        .mpeg_type = record.mpeg_type,
        .horizontal_size = record.horizontal_size,
        .vertical_size = record.vertical_size,
        .aspect_ratio_information = record.aspect_ratio_information,
        .frame_rate_code = record.frame_rate_code,
        .frame_rate = frame_rate_of(record.frame_rate_code),
        .pulldown_flag = static_cast<pulldown>(record.pulldown),
        .drop_frame_flag = record.drop_frame_flag != 0,
        .vbv_buffer_size = std::max(default_vbv_buffer_size(record), 1),
        .fixed_vbv_delay = record.fixed_vbv_delay != 0,
        .constrained_parameters_flag = record.constrained_parameters_flag != 0,
        .profile = record.profile,
        .level = record.level,
        .progressive_sequence = record.progressive_sequence != 0,
        .chroma_format = static_cast<chroma_sampling>(record.chroma_format),
        .load_intra_quantiser_matrix = record.load_intra_quantiser_matrix != 0,
        .load_non_intra_quantiser_matrix = record.load_non_intra_quantiser_matrix != 0,
        .matrices = {},
        .write_display_extension = record.write_sequence_display_extension != 0,
        .display = {record.video_format, record.colour_primaries, record.transfer_characteristics,
                    record.matrix_coefficients, record.display_horizontal_size,
                    record.display_vertical_size}};
    // Both matrices are copied whatever the load flags say, so their contents mean something only
    // together with those flags.
    std::ranges::copy(record.intra_quantiser_matrix,
                      sequence.matrices.intra_quantiser_matrix.begin());
    std::ranges::copy(record.non_intra_quantiser_matrix,
                      sequence.matrices.non_intra_quantiser_matrix.begin());
    return sequence;
}

picture_settings picture_settings_of(const tarsk_settings& record) {
    picture_settings picture{};
    std::ranges::copy(record.motion_data, picture.motion_data.begin());
    // The four tables share one index, with an entry for each of three picture types.
    for (int type = 0; type < 3; ++type) {
        picture.frame_pred_dct_tab[type] = record.frame_pred_dct_tab[type] != 0;
        picture.qscale_tab[type] = record.qscale_tab[type] != 0;
        picture.intravlc_tab[type] = record.intravlc_tab[type] != 0;
        picture.altscan_tab[type] = record.altscan_tab[type] != 0;
    }
    picture.intra_dc_precision = record.intra_dc_precision;
    picture.topfirst = record.topfirst != 0;
    picture.repeatfirst = record.repeatfirst != 0;
    picture.progressive_frame = record.progressive_frame != 0;
    return picture;
}

rate_settings rate_settings_of(const tarsk_settings& record) {
    // Percentages become multipliers: 80 gives 0.8. Zero or less means not set and gives 1.0,
    // which leaves the starting value unscaled.
    const auto factor = [](int percent) { return percent > 0 ? percent * 0.01 : 1.0; };
    const rate_mode mode = rate_mode_of(record);
    // Outside constant mode the target is the average rate, which for a fixed quantiser is below 1
    // and so does not give a positive target.
    const int target =
        truncated(mode == rate_mode::constant ? record.bit_rate : record.average_bit_rate);
    // The peak is never below the target: a constant 6000000 with a maximum of 0 yields a peak of
    // 6000000. A window of zero or less is replaced by 200, and the initial space is held to 0 to
    // 100 percent.
    return {.bit_rate_mode = mode,
            .target_bit_rate = target,
            .max_bit_rate = std::max(truncated(record.maximum_bit_rate), target),
            .min_bit_rate = truncated(record.minimum_bit_rate),
            .vbr_quant = record.vbr_quant,
            .rc_window = record.r > 0 ? record.r : 200,
            .start_d = {factor(record.d0i), factor(record.d0p), factor(record.d0b)},
            .vbv_init_empty_pct = std::clamp(int{record.vbv_initial_space}, 0, 100),
            .min_picture_pct = record.min_picture_percent,
            .frame_rate = frame_rate_of(record.frame_rate_code),
            .mb_count = 0};
}

// A zero weight matters only in a matrix that is to be loaded; one that is not loaded may hold
// anything.
bool loads_zero_weight(i32 load, const u8 (&matrix)[64]) {
    return load != 0 && std::ranges::min(matrix) == 0;
}

}  // namespace

// Stops at the first problem, so the host gets at most one message from here. The matrices are
// looked at before the bit rate.
bool is_codable(const tarsk_settings& record, kovra_message_function err_printf) {
    if (loads_zero_weight(record.load_intra_quantiser_matrix, record.intra_quantiser_matrix) ||
        loads_zero_weight(record.load_non_intra_quantiser_matrix,
                          record.non_intra_quantiser_matrix)) {
        err_printf("Invalid video quantiser matrix, every weight must be 1 .. 255");
        return false;
    }
    // The checks take only the value 1 for a constant rate, and test `bit_rate` only then.
    const int highest = highest_bit_rate(record);
    // Both ends are allowed. Asking whether the rate is inside, rather than outside, also turns
    // away a NaN, for which both comparisons are false.
    const bool is_in_range =
        record.bit_rate >= lowest_constant_bit_rate && record.bit_rate <= highest;
    // Any non-zero flag counts as constant here, just as in rate_mode_of, so a flag of 2 cannot
    // bring an untested rate into constant mode.
    if (record.constant_bitrate != 0 && !is_in_range) {
        err_printf("Invalid video bit rate (%.0f), range is %d .. %d", record.bit_rate,
                   lowest_constant_bit_rate, highest);
        return false;
    }
    return true;
}

encoder_settings apply_settings(const tarsk_settings& host_record) {
    // The peak rate has to be filled in first, because rate_settings_of reads it from this copy.
    // Use `record` below, not `host_record`.
    const tarsk_settings record = with_peak_rate(host_record);
    const bool prefilter = (record.encoder_options & opt_prefilter) != 0;
    // p_frame_distance must not be zero, as refs_per_gop divides by it; distances of 15 and 3 give
    // 5. A negative closed_gop_interval becomes 0. search_threshold has two uses: it goes to the
    // motion search as it is, and it is also the prefilter's strength when that option is on.
    return {.sequence = sequence_settings_of(record),
            .picture = picture_settings_of(record),
            .gop = {.i_frame_distance = record.i_frame_distance,
                    .p_frame_distance = record.p_frame_distance,
                    .refs_per_gop = record.i_frame_distance / record.p_frame_distance,
                    .closed_gop_interval = std::max(int{record.closed_gop_interval}, 0)},
            .rate = rate_settings_of(record),
            .motion = {.motion_search_flags = static_cast<i8>(record.motion_search_flags),
                       .search_threshold = record.search_threshold,
                       .me_ahead = record.me_ahead != 0,
                       .topfirst = record.topfirst != 0,
                       .mpeg1 = is_mpeg1(record),
                       .cpus_available = 1},
            .option_flags = record.encoder_options,
            .prefilter_strength = prefilter ? record.search_threshold : 0,
            .field_drop = record.field_drop != 0,
            .frame_drop_period = record.frame_drop_period,
            .frame_number_offset = record.frame_number_offset,
            .stamp_frame_offset = 0,
            .write_sequence_header = record.write_sequence_header != 0,
            .write_sequence_end_code = record.write_sequence_end_code != 0};
}

}  // namespace kovra
