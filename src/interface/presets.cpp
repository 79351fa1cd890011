// The ten presets: five video types, each for PAL and for NTSC.
#include "interface/presets.h"

#include <algorithm>

#include "engine/syntax/standard_tables.h"
#include "interface/performance.h"

namespace kovra {
namespace {

// Two names per type, PAL first, in the order of type_presets. kovraVideoDefaults relies on this
// for its index, so type 4 with NTSC reads entry 9.
constexpr const char* preset_names[] = {
    "MPEG-1 PAL video and MPEG audio",          "MPEG-1 NTSC video and MPEG audio",
    "MPEG-1 VideoCD PAL video and MPEG audio",  "MPEG-1 VideoCD NTSC video and MPEG audio",
    "MPEG-2 PAL video and MPEG audio",          "MPEG-2 NTSC video and MPEG audio",
    "MPEG-2 SuperVCD PAL video and MPEG audio", "MPEG-2 SuperVCD NTSC video and MPEG audio",
    "MPEG-2 DVD PAL video and MPEG audio",      "MPEG-2 DVD NTSC video and MPEG audio"};

struct type_preset {
    int pal_gop, ntsc_gop;
    double bit_rate, maximum_bit_rate, average_bit_rate;
    // Zero means that the preset names no size, and default_vbv_buffer_size then works one out
    // from the rate.
    int vbv_buffer_size;
    int vbr_quant;
    int disc_width;  ///< 0 for a type that is no disc format: the host sets the size.
    int intra_dc_precision;
    bool loads_matrices;
};

// clang-format off
constexpr type_preset type_presets[] = {
//   GOP      bit rate  maximum  average  buffer quant width dc  matrices
    {15, 15,  1700000,  1856000, 1700000,   0,    6,     0,  0,  false},  // MPEG-1
    {15, 18,  1150000,  1151929, 1140000,  20,    8,   352,  0,  true},   // VideoCD
    {12, 15,  6000000,  6000000, 4200000,   0,   10,     0,  1,  false},  // MPEG-2
    {15, 15,  2375000,  2420000, 2376000, 112,   12,   480,  0,  true},   // SuperVCD
    {12, 15,  6000000,  8000000, 6000000, 112,   10,   720,  1,  false},  // DVD
};

constexpr auto& preset_intra_matrix = default_intra_matrix;
constexpr std::array<u8, 64> preset_non_intra_matrix = {
    16, 16, 17, 19, 20, 21, 22, 23,
    16, 16, 18, 20, 21, 22, 23, 24,
    17, 18, 19, 21, 22, 23, 24, 25,
    19, 20, 21, 22, 23, 24, 25, 27,
    20, 21, 22, 23, 24, 25, 27, 29,
    21, 22, 23, 24, 25, 27, 29, 31,
    22, 23, 24, 25, 27, 29, 31, 33,
    23, 24, 25, 27, 29, 31, 33, 35,
};
// clang-format on

constexpr int main_level_buffer = 112;

// Relies on the record having been cleared and sets only what all presets share. The flags become
// 2 * 11 + 1 = 23; for the disc types kovraVideoPerformance later replaces them with 17.
void set_common_values(tarsk_settings& settings) {
    settings.p_frame_distance = 3;
    settings.write_sequence_header = 1;
    settings.write_sequence_end_code = 1;
    settings.profile = profile_main;
    settings.level = level_main;
    settings.chroma_format = chroma_format_420;
    settings.matrix_coefficients = 5;
    settings.vbv_initial_space = 25;
    settings.me_ahead = 1;
    settings.motion_search_flags = motion_search_flags_of(11, true);
    std::ranges::copy(preset_intra_matrix, settings.intra_quantiser_matrix);
    std::ranges::copy(preset_non_intra_matrix, settings.non_intra_quantiser_matrix);
}

void set_television_standard(tarsk_settings& settings, bool pal) {
    settings.frame_rate_code = pal ? frame_rate_25 : frame_rate_29_97;
    // Derived from the code just set, so the two fields cannot disagree.
    settings.frame_rate = frame_rate_of(settings.frame_rate_code);
    settings.video_format = pal ? 1 : 2;
    settings.colour_primaries = pal ? 5 : 4;
    settings.transfer_characteristics = pal ? 5 : 4;
}

// Reads mpeg_type, which must already be set. MPEG-1 gets progressive frames and frame prediction
// with the three MPEG-2 coding choices off; MPEG-2 gets the exact opposite.
void set_syntax_family(tarsk_settings& settings) {
    const int mpeg1 = is_mpeg1(settings) ? 1 : 0;
    settings.progressive_sequence = settings.progressive_frame = mpeg1;
    for (int type = 0; type < 3; ++type) {
        settings.frame_pred_dct_tab[type] = mpeg1;
        settings.qscale_tab[type] = settings.intravlc_tab[type] = settings.altscan_tab[type] =
            1 - mpeg1;
    }
}

void set_rates(tarsk_settings& settings, const type_preset& preset, bool constant) {
    settings.bit_rate = preset.bit_rate;
    settings.maximum_bit_rate = preset.maximum_bit_rate;
    settings.average_bit_rate = preset.average_bit_rate;
    settings.vbv_buffer_size = preset.vbv_buffer_size;
    settings.vbr_quant = preset.vbr_quant;
    settings.constant_bitrate = constant ? 1 : 0;
    // A constant rate leaves the fixed delay and the minimum rate at the zero they were cleared
    // to.
    if (constant) return;
    settings.fixed_vbv_delay = 1;
    // The minimum is 85 percent of the average, scaled by average over maximum. For DVD that is
    // 6000000 * 6000000 * 85 / (100 * 8000000) = 3825000.
    settings.minimum_bit_rate =
        preset.average_bit_rate * preset.average_bit_rate * 85 / (100 * preset.maximum_bit_rate);
}

void set_values_of_type(tarsk_settings& settings, int type, bool pal) {
    const type_preset& preset = type_presets[type];
    const bool mpeg1 = type < video_type_mpeg2;
    settings.constrained_parameters_flag = type == video_type_vcd ? 1 : 0;
    settings.embed_svcd_user_blocks = type == video_type_svcd ? 1 : 0;
    settings.i_frame_distance = pal ? preset.pal_gop : preset.ntsc_gop;
    settings.aspect_ratio_information = !mpeg1 ? 2 : pal ? 8 : 12;  // All of them 4:3.
    settings.display_horizontal_size = mpeg1 ? 352 : 720;
    // The MPEG-1 types show half the lines, 288 for PAL and 240 for NTSC.
    settings.display_vertical_size = (pal ? 576 : 480) / (mpeg1 ? 2 : 1);
    settings.intra_dc_precision = preset.intra_dc_precision;
    settings.load_intra_quantiser_matrix = settings.load_non_intra_quantiser_matrix =
        preset.loads_matrices ? 1 : 0;
    set_rates(settings, preset, mpeg1);

    // Without a picture size there is nothing to scale by, so both steps are a fixed 7 pixels per
    // frame. The type, level, distance and constrained flag must be set by now, since the ranges
    // depend on them.
    if (preset.disc_width == 0) return set_search_ranges(settings, 7, 7);
    settings.horizontal_size = preset.disc_width;
    settings.vertical_size = settings.display_vertical_size;
    // Must follow the two sizes, from which it derives the steps: PAL SuperVCD at 480x576 gets 17
    // across and 21 down.
    kovraVideoPerformance(&settings, 0, 16);
}

}  // namespace

// Takes the first that applies: the record's own positive size, the disc type's fixed size, or a
// size computed from the rate and capped.
int default_vbv_buffer_size(const tarsk_settings& settings) {
    constexpr int vbv_size_caps[] = {597, 448, main_level_buffer, 29, 1023};  // By level; MPEG-1.
    const int type = settings.mpeg_type;
    if (settings.vbv_buffer_size > 0) return settings.vbv_buffer_size;
    if (type == video_type_vcd || type == video_type_svcd || type == video_type_dvd) {
        return type_presets[type].vbv_buffer_size;
    }
    const double rate =
        settings.constant_bitrate != 0 ? settings.bit_rate : settings.maximum_bit_rate;
    // The MPEG-2 level codes lie two apart, from high at 4 to low at 10, so halving the difference
    // gives index 0 to 3. An index outside the table uses the first cap.
    const i64 index = type == video_type_mpeg1 ? 4 : (i64{settings.level} - level_high) >> 1;
    // At 6000000 bits a second the rate gives 138, which main level cuts to 112.
    return std::min(truncated(rate * 23 / 1e6),
                    vbv_size_caps[index >= 0 && index <= 4 ? index : 0]);
}

}  // namespace kovra

using namespace kovra;

// Clears the record, then fills it in an order the helpers depend on. An unknown type is stored as
// given but takes its values from the MPEG-2 row. The returned name is a constant string that the
// caller must not free.
const char* kovraVideoDefaults(tarsk_settings* settings, int32_t video_type, int32_t pal) {
    const bool is_known = video_type >= video_type_mpeg1 && video_type <= video_type_dvd;
    const int type = is_known ? video_type : video_type_mpeg2;

    *settings = {};
    settings->mpeg_type = video_type;
    set_common_values(*settings);
    set_television_standard(*settings, pal != 0);
    set_syntax_family(*settings);
    set_values_of_type(*settings, type, pal != 0);
    // Plain MPEG-2 keeps its zero here, so only an unknown type gets this explicit size.
    if (!is_known) settings->vbv_buffer_size = main_level_buffer;
    return preset_names[2 * type + (pal != 0 ? 0 : 1)];
}
