// The exported checks, the order of all rules, and the rules on how settings go together.
#include "interface/checks.h"

#include "interface/rules/rules.h"
#include "platform/host_services.h"

namespace kovra {
namespace {

// Stands in as the fallback that message_function_of hands to the host lookup, and discards
// whatever it is given.
void silent_message_sink(const char* /*format*/, ...) {}

// Each condition passed to the report describes the violation, not the valid case; the same holds
// for the other checks in these files.
void check_gop_structure(rule_report& report, const tarsk_settings& s) {
    const int n = s.i_frame_distance;
    const int m = s.p_frame_distance;
    report.rule(outside(s.mpeg_type, 0, 4), 0x2002C,
                "V135:Invalid video mpeg type (%d), range is %d .. %d", s.mpeg_type, 0, 4);
    report.rule(outside(n, 1, 128), 0x2002D,
                "V136:Invalid video I frame distance (%d), range is 1 .. %d", n, 128);
    report.rule(outside(m, 1, 8), 0x2002E,
                "V137:Invalid video P frame distance (%d), range is 1 .. %d", m, 8);
    // An m out of range has been reported above, but control still arrives here, so m >= 1 must
    // come first to keep a zero from dividing. An n of 15 passes with m = 3 and fails with m = 2,
    // which leaves 1.
    report.rule(m >= 1 && n % m != 0, 0x2002F,
                "V138:Invalid video I frame distance(%d)/P frame distance(%d) combination, I "
                "distance must be a multiple of the P distance",
                n, m);
}

bool exceeds_constrained_picture(const tarsk_settings& s) {
    // Sizes round up to whole macroblocks: 352 by 288 is 22 * 18 = 396, just within the limit.
    // Widening before adding 15 keeps an extreme size from overflowing an int.
    const i64 macroblocks =
        ((i64{s.horizontal_size} + 15) / 16) * ((i64{s.vertical_size} + 15) / 16);
    // Every limit may be met exactly. 396 macroblocks at 25 pictures a second come to 9900 and
    // pass, while at 30 they come to 11880 and fail. The last test also bars the codes above 30
    // pictures a second, however small the picture.
    return s.horizontal_size > 768 || s.vertical_size > 576 || macroblocks > 396 ||
           static_cast<double>(macroblocks) * frame_rate(s) > 9900 ||
           s.frame_rate_code > frame_rate_30;
}

/// ISO/IEC 11172-2, 2.4.3.2.
void check_constrained_parameters(rule_report& report, const tarsk_settings& s) {
    // Kept only for the messages; the caller has already found it to be non-zero.
    const int flag = s.constrained_parameters_flag;
    report.rule(
        exceeds_constrained_picture(s), 0x20030,
        "V139:Invalid video constrained parameters setting (%d) for width/height/frame rate", flag);
    report.rule(peak_rate(s) > highest_constrained_bit_rate, 0x20009,
                "V140:Invalid video bit rate(%d)/constrained(%d) combination, must be <= %d",
                printed(peak_rate(s)), flag, highest_constrained_bit_rate);
    report.rule(s.vbv_buffer_size > 20, 0x2000D,
                "V141:Invalid video vbv buffer(%d)/constrained(%d) combination, must be <= 20",
                s.vbv_buffer_size, flag);
    // The backward codes of entry 0 are left out, here and in check_search_ranges. Keep the two
    // loops alike in this.
    for (int i = 0; i < motion_entries(s); ++i) {
        const motion_data_entry& entry = s.motion_data[i];
        report.rule(
            entry.forw_hor_f_code > 4, 0x20017,
            "V142:Invalid video motion_data[%d].forw_hor_f_code (%d) for MPEG1, must be <= 4", i,
            entry.forw_hor_f_code);
        report.rule(
            entry.forw_vert_f_code > 4, 0x20018,
            "V143:Invalid video motion_data[%d].forw_vert_f_code (%d) for MPEG1, must be <= 4", i,
            entry.forw_vert_f_code);
        report.rule(
            i > 0 && entry.back_hor_f_code > 4, 0x2001B,
            "V144:Invalid video motion_data[%d].back_hor_f_code (%d) for MPEG1, must be <= 4", i,
            entry.back_hor_f_code);
        report.rule(
            i > 0 && entry.back_vert_f_code > 4, 0x2001C,
            "V145:Invalid video motion_data[%d].back_vert_f_code (%d) for MPEG1, must be <= 4", i,
            entry.back_vert_f_code);
    }
}

// MPEG-1 has no syntax for the MPEG-2 choices, so each of them must hold the one value that MPEG-1
// implies. The constrained limits come first, and only when the flag asks for them.
void check_mpeg1_syntax(rule_report& report, const tarsk_settings& s) {
    if (s.constrained_parameters_flag != 0) check_constrained_parameters(report, s);
    report.rule(s.progressive_sequence == 0, 0x20031,
                "V146:Invalid video progressive sequence (%d) for MPEG1, must be 1",
                s.progressive_sequence);
    report.rule(s.chroma_format != chroma_format_420, 0x20032,
                "V147:Invalid video chroma format for MPEG1, must be 4:2:0");
    // The field holds a code, not a number of bits: 0 stands for 8 bits.
    report.rule(s.intra_dc_precision != 0, 0x20033,
                "V148:Invalid video DC precision for MPEG1, must be 8 bit");
    report.rule(s.pulldown != 0, 0x20034,
                "V149:Invalid video pulldown flag for MPEG1, must be none");
    for (int i = 0; i < 3; ++i) {
        report.rule(s.qscale_tab[i] != 0, 0x20035,
                    "V150:Invalid video qscale_tab[%d] (%d) for MPEG1, must be 0", i,
                    s.qscale_tab[i]);
        report.rule(s.intravlc_tab[i] != 0, 0x20036,
                    "V151:Invalid video intravlc_tab[%d] (%d) for MPEG1, must be 0", i,
                    s.intravlc_tab[i]);
        report.rule(s.altscan_tab[i] != 0, 0x20037,
                    "V152:Invalid video altscan_tab[%d] (%d) for MPEG1, must be 0", i,
                    s.altscan_tab[i]);
    }
}

// Profile and level are examined only on this branch. The constrained flag belongs to MPEG-1, so
// it has to be clear.
void check_mpeg2_syntax(rule_report& report, const tarsk_settings& s) {
    check_profile_level(report, s);
    report.rule(s.constrained_parameters_flag != 0, 0x20038,
                "V153:Invalid video constrained parameters flag (%d) for MPEG-2, must be 0",
                s.constrained_parameters_flag);
}

void check_field_flags(rule_report& report, const tarsk_settings& s) {
    const bool progressive = s.progressive_frame != 0;
    report.rule(s.progressive_sequence != 0 && !progressive, 0x20039,
                "V154:Invalid video progressive sequence(%d)/progressive frame(%d) combination, "
                "progressive frame must be 1",
                s.progressive_sequence, s.progressive_frame);
    report.rule(
        progressive && s.fieldpic != 0, 0x2003A,
        "V155:Invalid video progressive frame(%d)/fieldpic(%d) combination, fieldpic must be 0",
        s.progressive_frame, s.fieldpic);
    // Pulldown repeats fields too, so it needs progressive frames just as repeatfirst does.
    report.rule(!progressive && (s.repeatfirst != 0 || s.pulldown != 0), 0x2003B,
                "V156:Invalid video progressive frame(%d)/repeatfirst(%d) combination, repeatfirst "
                "must be 0",
                s.progressive_frame, s.repeatfirst);
    // A progressive frame needs frame prediction and frame DCT for all three entries, including
    // those of picture types that the GOP might not use.
    for (int i = 0; i < 3; ++i) {
        report.rule(progressive && s.frame_pred_dct_tab[i] == 0, 0x2003C,
                    "V157:Invalid video progressive frame (%d)/frame_pred_dct_tab[%d](%d) "
                    "combination, must be 1",
                    s.progressive_frame, i, s.frame_pred_dct_tab[i]);
    }
    // With repeatfirst set, topfirst is not a field order in a progressive sequence: it tells
    // whether the frame is shown two or three times, so it is allowed. Pulldown counts in either
    // case.
    const bool orders_fields = (s.repeatfirst == 0 && s.topfirst != 0) || s.pulldown != 0;
    report.rule(s.progressive_sequence != 0 && orders_fields, 0x2003D,
                "V158:Invalid video progressive sequence(%d)/repeatfirst(%d)/topfirst(%d) "
                "combination, must be 0",
                s.progressive_sequence, s.repeatfirst, s.topfirst);
}

/// In whole pixels. A wild f_code has been reported already, and only has to be harmless here.
int range_of(int f_code) {
    // An f_code of 1 reaches 7 and one of 4 reaches 63. The mask keeps the shift count below 32
    // and the unsigned operand lets high bits fall away, so that no f_code makes the shift
    // undefined.
    return static_cast<int>((4U << (f_code & 31)) - 1);
}

void check_search_ranges(rule_report& report, const tarsk_settings& s) {
    for (int i = 0; i < motion_entries(s); ++i) {
        const motion_data_entry& entry = s.motion_data[i];
        // The search may go as far as the vectors can be coded, but no further: with an f_code of
        // 1, an sxf of 7 passes and 8 is reported.
        report.rule(entry.sxf > range_of(entry.forw_hor_f_code), 0x2003F,
                    "V160:Invalid video motion_data[%d].sxf(%d)/forw_hor_f_code(%d) combination", i,
                    entry.sxf, entry.forw_hor_f_code);
        report.rule(entry.syf > range_of(entry.forw_vert_f_code), 0x20040,
                    "V162:Invalid video motion_data[%d].syf(%d)/forw_vert_f_code(%d) combination",
                    i, entry.syf, entry.forw_vert_f_code);
        report.rule(i > 0 && entry.sxb > range_of(entry.back_hor_f_code), 0x20041,
                    "V163:Invalid video motion_data[%d].sxb(%d)/back_hor_f_code(%d) combination", i,
                    entry.sxb, entry.back_hor_f_code);
        report.rule(i > 0 && entry.syb > range_of(entry.back_vert_f_code), 0x20042,
                    "V164:Invalid video motion_data[%d].syb(%d)/back_vert_f_code(%d) combination",
                    i, entry.syb, entry.back_vert_f_code);
    }
}

// Runs the groups of rules in a fixed order, which is also the order in which they reach the
// report. No group is skipped because an earlier one failed, so each must cope with values that
// are already known to be wrong.
check_result validate_settings(kovra_message_function print, const tarsk_settings& s,
                               u32 check_options) {
    rule_report report(print, check_options);
    check_gop_structure(report, s);
    check_value_ranges(report, s);
    check_picture_size(report, s);
    (is_mpeg1(s) ? check_mpeg1_syntax : check_mpeg2_syntax)(report, s);
    check_field_flags(report, s);
    // Equality is the violation, as the two settings have to be opposites: a constant rate with 1
    // is reported, and so is a variable rate with 0.
    report.rule(s.fixed_vbv_delay == (is_cbr(s) ? 1 : 0), 0x2003E,
                "V159:Invalid video constant bitrate(%d)/fixed vbv delay(%d) combination, must be "
                "0 for CBR or 1 for VBR",
                s.constant_bitrate, s.fixed_vbv_delay);
    check_search_ranges(report, s);
    // Disc rules apply unless the caller sets this bit; an options value of 0 therefore includes
    // them.
    if (!(check_options & skip_disc_checks)) check_disc_conformance(report, s);
    return report.result();
}

}  // namespace

// The name selects which of the host's functions is wanted, such as "err_printf".
kovra_message_function message_function_of(resource_callback resources, const char* name) {
    return host_function(resources, name, silent_message_sink);
}

// For MPEG-2 the limit follows from profile and level; for MPEG-1 it depends only on the
// constrained flag. is_codable takes it as the upper bound of a constant rate, and apply_settings
// as the peak rate when none is given.
int highest_bit_rate(const tarsk_settings& settings) {
    if (!is_mpeg1(settings)) return bounds_of(settings.profile, settings.level).bit_rate;
    return settings.constrained_parameters_flag != 0 ? highest_constrained_bit_rate
                                                     : highest_mpeg1_bit_rate;
}

}  // namespace kovra

check_result kovraVideoChkSettings(resource_callback resources, const tarsk_settings* settings,
                                   uint32_t check_options) {
    // Looked up before the settings are tested, so that a null record can still be reported
    // through the host.
    const kovra_message_function err_printf = kovra::message_function_of(resources, "err_printf");
    // The record is dereferenced only past this test. A null one gives message V165 and
    // kovra_failed, without running any rule.
    if (settings != nullptr) return kovra::validate_settings(err_printf, *settings, check_options);
    err_printf("V165:Invalid tarsk_settings parameter");
    return kovra_failed;
}

// The full set of rules: with options of 0, the disc checks are included.
check_result kovraVideoCheckFirst(resource_callback resources, const tarsk_settings* settings) {
    return kovraVideoChkSettings(resources, settings, 0);
}

// For a caller without a callback; the rules and the result are those of kovraVideoCheckFirst.
check_result kovraVideoCheckSettings(const tarsk_settings* settings) {
    return kovraVideoChkSettings(nullptr, settings, 0);
}

check_result kovraVideoCheckNext() {
    return 0;
}

const char* kovraVideoGetLastErrString() {
    return "";
}
