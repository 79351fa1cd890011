// Every value within what its syntax element can carry, and the picture within its level's size.
#include <cmath>

#include "interface/checks.h"
#include "interface/rules/rules.h"

namespace kovra {
namespace {

// Tests settings against the ranges that MPEG-1 or MPEG-2 syntax allows, and picture sizes against
// those of the level. The two entry points, check_value_ranges and check_picture_size, share
// nothing but the rule_report, and in both is_mpeg1 decides between the limits of the two
// standards. Rates are judged by bit rate mode, and search settings entry by entry for the motion
// entries in use. Nothing is returned or corrected: the outcome lies in the report, where the
// earliest broken rule supplies the code.
constexpr int highest_mpeg2_bit_rate = 300000000;

// Called only for CBR records. The two rules share a code and exclude each other by standard:
// 15000000 is too high for MPEG-1 and passes for MPEG-2, where check_level may still lower the
// limit.
void check_constant_rate(rule_report& report, const tarsk_settings& s) {
    constexpr int lowest = lowest_constant_bit_rate;
    // outside() is true for a NaN, so no separate test is needed here, unlike in
    // check_variable_rates.
    report.rule(is_mpeg1(s) && outside(s.bit_rate, lowest, highest_mpeg1_bit_rate), 0x20009,
                "V040:Invalid video bit rate (%d) for MPEG1, range is %d .. %d",
                printed(s.bit_rate), lowest, highest_mpeg1_bit_rate);
    report.rule(!is_mpeg1(s) && outside(s.bit_rate, lowest, highest_mpeg2_bit_rate), 0x20009,
                "V041:Invalid video bit rate (%d) for MPEG2, range is %d .. %d",
                printed(s.bit_rate), lowest, highest_mpeg2_bit_rate);
}

// Keeps the order 0 <= minimum <= average <= maximum by comparing neighbours. With 2000000,
// 1000000 and 6000000 only the average is reported, since the maximum is still above it.
void check_variable_rates(rule_report& report, const tarsk_settings& s) {
    const double minimum = s.minimum_bit_rate;
    const double average = s.average_bit_rate;
    const double maximum = s.maximum_bit_rate;
    // A comparison with NaN is false, so without isnan such a rate would slip through.
    report.rule(std::isnan(minimum) || minimum < 0, 0x2000C,
                "V042:Invalid video minimum bit rate (%d), must be >= 0", printed(minimum));
    // If just the minimum is NaN, this comparison is false and the average is not blamed for it.
    report.rule(std::isnan(average) || average < minimum, 0x2000B,
                "V043:Invalid video average bit rate (%d), must be >= minimum bit rate (%d)",
                printed(average), printed(minimum));
    report.rule(std::isnan(maximum) || maximum < average, 0x2000A,
                "V044:Invalid video maximum bit rate (%d), must be >= average bit rate (%d)",
                printed(maximum), printed(average));
    // An upper limit on the maximum is enough, because the rules before it hold the other two
    // rates below it.
    report.rule(is_mpeg1(s) && maximum > highest_mpeg1_bit_rate, 0x2000A,
                "V045:Invalid video maximum bit rate (%d) for MPEG1, maximum is %d",
                printed(maximum), highest_mpeg1_bit_rate);
    report.rule(!is_mpeg1(s) && maximum > highest_mpeg2_bit_rate, 0x2000A,
                "V046:Invalid video maximum bit rate (%d) for MPEG2, maximum is %d (high level)",
                printed(maximum), highest_mpeg2_bit_rate);
}

// Applies to MPEG-1 as well as MPEG-2, and whether or not the sequence display extension is to be
// written, so unused display fields must still hold valid codes.
void check_display_values(rule_report& report, const tarsk_settings& s) {
    report.rule(outside(s.video_format, 0, 5), 0x2000F,
                "V050:Invalid video format (%d), range is 0 .. 5", s.video_format);
    // The codes are listed singly because the valid set has a gap: 0 is forbidden and 3 is
    // reserved.
    report.rule(none_of(s.colour_primaries, 1, 2, 4, 5, 6, 7), 0x20010,
                "V051:Invalid video color primaries (%d), should be 1, 2 or 4 .. 7",
                s.colour_primaries);
    // Transfer characteristics have one code more than primaries and matrix coefficients, 8 for a
    // linear transfer.
    report.rule(none_of(s.transfer_characteristics, 1, 2, 4, 5, 6, 7, 8), 0x20011,
                "V052:Invalid video transfer characteristics (%d), should be 1, 2 or 4 .. 8",
                s.transfer_characteristics);
    report.rule(none_of(s.matrix_coefficients, 1, 2, 4, 5, 6, 7), 0x20012,
                "V053:Invalid video matrix coefficients (%d), should be 1, 2 or 4 .. 7",
                s.matrix_coefficients);
    // 16383 is the largest value of a 14-bit field, 2^14 - 1. Zero is accepted.
    report.rule(outside(s.display_horizontal_size, 0, 16383), 0x20013,
                "V054:Invalid video display horizontal size (%d), range is 0 .. 16383",
                s.display_horizontal_size);
    report.rule(outside(s.display_vertical_size, 0, 16383), 0x20014,
                "V055:Invalid video display vertical size (%d), range is 0 .. 16383",
                s.display_vertical_size);
}

// Judges the forward fields of one entry; i serves only to name the entry in the message. The
// caller passes mpeg1 in, so it is worked out once for the whole loop.
void check_forward_search(rule_report& report, bool mpeg1, int i, const motion_data_entry& entry) {
    // An MPEG-1 f_code has three bits and may not be 0, which leaves 1 to 7.
    report.rule(
        mpeg1 && outside(entry.forw_hor_f_code, 1, 7), 0x20017,
        "V058:Invalid video motion_data[%d].forw_hor_f_code (%d) for MPEG1, range is 1 .. 7", i,
        entry.forw_hor_f_code);
    report.rule(
        mpeg1 && outside(entry.forw_vert_f_code, 1, 7), 0x20018,
        "V059:Invalid video motion_data[%d].forw_vert_f_code (%d) for MPEG1, range is 1 .. 7", i,
        entry.forw_vert_f_code);
    // 9 is the widest horizontal range of any level. check_f_codes narrows it by level, and the
    // vertical code to 5 or 4.
    report.rule(
        !mpeg1 && outside(entry.forw_hor_f_code, 1, 9), 0x20017,
        "V060:Invalid video motion_data[%d].forw_hor_f_code (%d) for MPEG2, range is 1 .. 9", i,
        entry.forw_hor_f_code);
    report.rule(
        !mpeg1 && outside(entry.forw_vert_f_code, 1, 9), 0x20018,
        "V061:Invalid video motion_data[%d].forw_vert_f_code (%d) for MPEG2, range is 1 .. 9", i,
        entry.forw_vert_f_code);
    report.rule(entry.sxf < 1, 0x20019, "V062:Invalid video motion_data[%d].sxf (%d), must be >= 0",
                i, entry.sxf);
    report.rule(entry.syf < 1, 0x2001A, "V063:Invalid video motion_data[%d].syf (%d), must be >= 0",
                i, entry.syf);
}

// The counterpart of check_forward_search for entries from 1 on. It has its own codes, so a caller
// can tell which direction was wrong.
void check_backward_search(rule_report& report, bool mpeg1, int i, const motion_data_entry& entry) {
    report.rule(
        mpeg1 && outside(entry.back_hor_f_code, 1, 7), 0x2001B,
        "V064:Invalid video motion_data[%d].back_hor_f_code (%d) for MPEG1, range is 1 .. 7", i,
        entry.back_hor_f_code);
    report.rule(
        mpeg1 && outside(entry.back_vert_f_code, 1, 7), 0x2001C,
        "V065:Invalid video motion_data[%d].back_vert_f_code (%d) for MPEG1, range is 1 .. 7", i,
        entry.back_vert_f_code);
    report.rule(
        !mpeg1 && outside(entry.back_hor_f_code, 1, 9), 0x2001B,
        "V066:Invalid video motion_data[%d].back_hor_f_code (%d) for MPEG2, range is 1 .. 9", i,
        entry.back_hor_f_code);
    report.rule(
        !mpeg1 && outside(entry.back_vert_f_code, 1, 9), 0x2001C,
        "V067:Invalid video motion_data[%d].back_vert_f_code (%d) for MPEG2, range is 1 .. 9", i,
        entry.back_vert_f_code);
    report.rule(entry.sxb < 1, 0x2001D, "V068:Invalid video motion_data[%d].sxb (%d), must be >= 0",
                i, entry.sxb);
    report.rule(entry.syb < 1, 0x2001E, "V069:Invalid video motion_data[%d].syb (%d), must be >= 0",
                i, entry.syb);
}

// Bounds the size first for MPEG-2 as a whole, then by level, then by samples a second. A higher
// level number means a lower level, so "level > x" reads as "below x".
void check_mpeg2_size(rule_report& report, const tarsk_settings& s) {
    const int width = s.horizontal_size;
    const int height = s.vertical_size;
    report.rule(outside(width, 16, 1920), 0x20002,
                "V029:Invalid video horizontal size (%d) for MPEG2, range is 16 .. 1920", width);
    report.rule(outside(height, 16, 1152), 0x20003,
                "V030:Invalid video vertical size (%d) for MPEG2, range is 16 .. 1152", height);
    // The width rules overlap on purpose of the limits they state: 1920 samples at Low level break
    // this one and the two further width rules, and this one gives the code.
    report.rule(width > 1440 && s.level != level_high, 0x20004,
                "V031:Invalid video horizontal size(%d)/level combination", width);
    report.rule(width > 720 && s.level > level_high_1440, 0x20004,
                "V032:Invalid video horizontal size(%d)/level combination", width);
    // High and High-1440 both allow 1152 lines, so height needs no rule that separates them.
    report.rule(height > 576 && s.level > level_high_1440, 0x20005,
                "V033:Invalid video vertical size(%d)/level combination", height);
    report.rule(width > 352 && s.level > level_main, 0x20004,
                "V034:Invalid video horizontal size(%d)/level combination", width);
    report.rule(height > 288 && s.level > level_main, 0x20005,
                "V035:Invalid video vertical size(%d)/level combination", height);

    // Up to 25 frames a second the sizes alone keep a level's sample rate.
    if (s.frame_rate_code <= frame_rate_25 || outside(s.level, level_high, level_low + 1)) return;
    // Only levels 4 to 11 get here, the range bounds_of can index. At Main level 720x576 at 29.97
    // fps makes about 12.4 million samples and breaks the limit of 10368000, while 720x480 makes
    // about 10.36 million and passes.
    report.rule(sample_rate(s) > bounds_of(profile_main, s.level).samples_per_second, 0x20006,
                "V036:Invalid video frame rate(%.2ffps)/horizontal size(%d)/vertical "
                "size(%d)/level combination",
                frame_rate(s), width, height);
}

}  // namespace

void check_value_ranges(rule_report& report, const tarsk_settings& s) {
    const bool mpeg1 = is_mpeg1(s);
    // The same field is read by two tables: MPEG-1 has 14 usable codes, MPEG-2 only 4. A code such
    // as 12 is valid or not depending on the standard.
    report.rule(mpeg1 && outside(s.aspect_ratio_information, 1, 14), 0x20007,
                "V037:Invalid video aspect ratio (%d) for MPEG1, range is 1 .. 14",
                s.aspect_ratio_information);
    report.rule(!mpeg1 && outside(s.aspect_ratio_information, 1, 4), 0x20007,
                "V038:Invalid video aspect ratio (%d) for MPEG2, range is 1 .. 4",
                s.aspect_ratio_information);
    // A bad code does not end the checks, so the rules after it still run with that code.
    report.rule(outside(s.frame_rate_code, 1, 8), 0x20008,
                "V039:Invalid video frame rate code (%d), range is 1 .. 8", s.frame_rate_code);
    (is_cbr(s) ? check_constant_rate : check_variable_rates)(report, s);
    // The field has 10 bits in MPEG-1, up to 2^10 - 1 = 1023. MPEG-2 extends it by 8 bits to 18,
    // up to 262143.
    report.rule(mpeg1 && outside(s.vbv_buffer_size, 0, 1023), 0x2000D,
                "V047:Invalid video vbv buffer size (%d) for MPEG1, range is 0 .. 1023",
                s.vbv_buffer_size);
    report.rule(!mpeg1 && outside(s.vbv_buffer_size, 0, 262143), 0x2000D,
                "V048:Invalid video vbv buffer size (%d) for MPEG2, range is 0 .. 262143",
                s.vbv_buffer_size);
    // The codes stand for 4:2:0, 4:2:2 and 4:4:4; check_profile decides which of them a profile
    // may use.
    report.rule(outside(s.chroma_format, 1, 3), 0x2000E,
                "V049:Invalid video chroma format (%d), range is %d .. %d", s.chroma_format, 1, 3);
    check_display_values(report, s);
    // The values stand for 8 to 11 bits.
    report.rule(outside(s.intra_dc_precision, 0, 3), 0x20015,
                "V056:Invalid video dc precision (%d), range is 0 .. 3", s.intra_dc_precision);
    report.rule(outside(s.pulldown, 0, 2), 0x20016,
                "V057:Invalid video pulldown flag (%d), range is %d .. %d", s.pulldown, 0, 2);
    // motion_entries clamps the P frame distance to 0 .. 8, so a wild distance cannot lead the
    // loop past the eighth entry. With a distance of 0 or less no entry is checked.
    for (int i = 0; i < motion_entries(s); ++i) {
        check_forward_search(report, mpeg1, i, s.motion_data[i]);
        // A P frame distance of 1 leaves only entry 0, so no backward field is tested at all.
        if (i > 0) check_backward_search(report, mpeg1, i, s.motion_data[i]);
    }
}

// MPEG-1 has no levels, so only the bounds of the size fields apply to it, and the level rules are
// left to check_mpeg2_size.
void check_picture_size(rule_report& report, const tarsk_settings& s) {
    if (!is_mpeg1(s)) return check_mpeg2_size(report, s);
    // 4095 is the largest value of a 12-bit field, 2^12 - 1.
    report.rule(outside(s.horizontal_size, 16, 4095), 0x20000,
                "V027:Invalid video horizontal size (%d) for MPEG1, range is 16 .. 4095",
                s.horizontal_size);
    report.rule(outside(s.vertical_size, 16, 4095), 0x20001,
                "V028:Invalid video vertical size (%d) for MPEG1, range is 16 .. 4095",
                s.vertical_size);
}

}  // namespace kovra
