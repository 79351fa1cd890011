// The profiles and levels of MPEG-2 (ISO/IEC 13818-2, clause 8).
#include "interface/rules/rules.h"

namespace kovra {
namespace {

// clang-format off
constexpr level_bounds level_limits[] = {
//   f_codes width height samples   bit rate   buffer
    {9, 5,   1920, 1152,  62668800,  80000000,  597},  // High
    {9, 5,   1440, 1152,  47001600,  60000000,  448},  // High-1440
    {8, 5,    720,  576,  10368000,  15000000,  112},  // Main
    {7, 4,    352,  288,   3041280,   4000000,   29},  // Low
};
// Has rows for High and Main only, in that order, because bounds_of finds them by halving the
// index it uses for level_limits. A new or moved row would break that mapping.
constexpr level_bounds level_limits_422[] = {
    {9, 5,   1920, 1152,  62668800, 300000000, 2880},  // High
    {8, 5,    720,  576,  10368000,  50000000,  576},  // Main
};
// clang-format on

bool profile_level_allowed(int profile, int level) {
    // The default covers the main and multiview profiles, which may use all four levels.
    // check_profile_level has turned unknown profiles away before this is asked.
    switch (profile) {
        case profile_high: return level != level_low;
        case profile_simple: return level == level_main;
        // These are the two levels that have a row in level_limits_422.
        case profile_422: return level == level_high || level == level_main;
        default: return true;
    }
}

// Expects a known profile and level. No rule here ends the checks, so check_level still runs after
// a forbidden combination.
void check_profile(rule_report& report, const tarsk_settings& s) {
    // True for the simple, main and multiview profiles. It picks which of the two chroma rules
    // applies; 4:4:4 passes neither.
    const bool only_420 = none_of(s.profile, profile_high, profile_422);
    const bool restricted_repeat =
        s.repeatfirst != 0 && none_of(s.profile, profile_high, profile_multiview);
    report.rule(!profile_level_allowed(s.profile, s.level), 0x20021,
                "V072:Invalid video profile/level combination");
    // The simple profile has no B pictures, so each P picture must directly follow its reference.
    report.rule(s.profile == profile_simple && s.p_frame_distance != 1, 0x20022,
                "V073:Invalid video profile/ P frame distance(%d) combination", s.p_frame_distance);
    report.rule(only_420 && s.chroma_format != chroma_format_420, 0x20023,
                "V074:Invalid video profile/chroma format combination");
    report.rule(!only_420 && none_of(s.chroma_format, chroma_format_420, chroma_format_422),
                0x20024, "V075:Invalid video profile/chroma format combination");
    // Covers 23.976 and 24 fps, the two lowest rate codes.
    report.rule(restricted_repeat && s.frame_rate_code <= frame_rate_24, 0x20025,
                "V076:Invalid video profile/frame rate(%.2ffps)/repeatfirst(%d) combination",
                frame_rate(s), s.repeatfirst);
    // Reaches up to 50 fps, code 6. Main profile at 29.97 fps, progressive and with repeatfirst,
    // breaks it; at 59.94 fps it passes. At 24 fps the rule before it is broken as well and
    // supplies the code.
    report.rule(
        restricted_repeat && s.frame_rate_code < frame_rate_59_94 && s.progressive_sequence != 0,
        0x20026,
        "V077:Invalid video profile/frame rate(%.2ffps)/progressive sequence(%d)/repeatfirst(%d) "
        "combination",
        frame_rate(s), s.progressive_sequence, s.repeatfirst);
    // Value 3 means 8 + 3 = 11 bits.
    report.rule(s.intra_dc_precision == 3, 0x20027,
                "V078:Invalid video profile/DC precision combination");
    // Level numbers fall as levels rise, from 10 for Low to 4 for High, so this refuses 50 fps and
    // above at Main and Low.
    report.rule(s.frame_rate_code > frame_rate_30 && s.level >= level_main, 0x20028,
                "V079:Invalid video level/frame rate(%.2ffps) combination", frame_rate(s));
}

// Tests only the upper ends; check_value_ranges sees to the lower ones. At Main level an f_code of
// 9 passes the general MPEG-2 range but fails the limit of 8 here.
void check_f_codes(rule_report& report, const tarsk_settings& s, const level_bounds& bounds) {
    const int horizontal = bounds.horizontal_f_code;
    const int vertical = bounds.vertical_f_code;
    for (int i = 0; i < motion_entries(s); ++i) {
        const motion_data_entry& entry = s.motion_data[i];
        report.rule(entry.forw_hor_f_code > horizontal, 0x20017,
                    "V080:Invalid video motion_data[%d].forw_hor_f_code (%d), must be <= %d", i,
                    entry.forw_hor_f_code, horizontal);
        report.rule(entry.forw_vert_f_code > vertical, 0x20018,
                    "V081:Invalid video motion_data[%d].forw_vert_f_code (%d), must be <= %d", i,
                    entry.forw_vert_f_code, vertical);
        // Entry 0 has no backward vectors in use. With a P frame distance of 3, entries 0 to 2 are
        // visited and the backward fields of 1 and 2 are tested.
        report.rule(i > 0 && entry.back_hor_f_code > horizontal, 0x2001B,
                    "V082:Invalid video motion_data[%d].back_hor_f_code (%d), must be <= %d", i,
                    entry.back_hor_f_code, horizontal);
        report.rule(i > 0 && entry.back_vert_f_code > vertical, 0x2001C,
                    "V083:Invalid video motion_data[%d].back_vert_f_code (%d), must be <= %d", i,
                    entry.back_vert_f_code, vertical);
    }
}

void check_level(rule_report& report, const tarsk_settings& s) {
    const level_bounds bounds = bounds_of(s.profile, s.level);
    // Component video and NTSC have 480 lines where the others have 576.
    const bool has_fewer_lines =
        (s.video_format == 0 || s.video_format == 2) && s.level >= level_main;
    // Multiplies before dividing, since 480 / 576 alone would be 0 in integers. Main level gives
    // 576 * 480 / 576 = 480 lines, Low gives 240.
    const int height = has_fewer_lines ? bounds.height * 480 / 576 : bounds.height;

    check_f_codes(report, s, bounds);
    report.rule(s.horizontal_size > bounds.width, 0x20029,
                "V084:Invalid video horizontal size(%d)/profile/level combination, must be <= %d",
                s.horizontal_size, bounds.width);
    report.rule(s.vertical_size > height, 0x2002A,
                "V085:Invalid video vertical size(%d)/profile/level combination, must be <= %d",
                s.vertical_size, height);
    // Reaching the limit is allowed: 720x576 at 25 fps is exactly the 10368000 samples of Main
    // level.
    report.rule(
        sample_rate(s) > bounds.samples_per_second, 0x2002B,
        "V086:Invalid video horizontal size(%d)/vertical size(%d)/frame rate(%.2ffps) combination",
        s.horizontal_size, s.vertical_size, frame_rate(s));
    // For VBR this judges the maximum rate, not the average.
    report.rule(peak_rate(s) > bounds.bit_rate, 0x20009,
                "V087:Invalid video bit rate(%d)/level combination, must be <= %d",
                printed(peak_rate(s)), bounds.bit_rate);
    report.rule(s.vbv_buffer_size > bounds.vbv_buffer_size, 0x2000D,
                "V088:Invalid video vbv buffer size(%d)/level combination, must be <= %d",
                s.vbv_buffer_size, bounds.vbv_buffer_size);
}

}  // namespace

level_bounds bounds_of(int profile, int level) {
    // Levels 4, 6, 8 and 10 give rows 0 to 3, and an odd level falls to the row before it, so 11
    // gives 3. For 4:2:2 the index is halved again: a forbidden Low level gives 3 / 2 = 1, the
    // Main row, and so stays inside the shorter table.
    const int index = (level - level_high) / 2;
    return profile == profile_422 ? level_limits_422[index / 2] : level_limits[index];
}

void check_profile_level(rule_report& report, const tarsk_settings& s) {
    const bool unknown_profile = none_of(s.profile, profile_high, profile_main, profile_simple,
                                         profile_422, profile_multiview);
    const bool unknown_level = none_of(s.level, level_high, level_high_1440, level_main, level_low);
    report.rule(unknown_profile, 0x2001F,
                "V070:Invalid video MPEG2 profile (%d), must be 1, 4 or 5", s.profile);
    report.rule(unknown_level, 0x20020,
                "V071:Invalid video MPEG2 level (%d), must be 4, 6, 8 or 10", s.level);
    // The rules that follow look up table rows by level. Without this return, level 20 would ask
    // for row 8 of four.
    if (unknown_profile || unknown_level) return;
    check_profile(report, s);
    // check_level derives the height limit from video_format, so a format out of range skips the
    // level limits; check_value_ranges reports the format itself.
    if (!outside(s.video_format, 0, 5)) check_level(report, s);
}

}  // namespace kovra
