// What VideoCD, SuperVCD and DVD ask beyond MPEG. Breaking these rules stops no encoder.
#include "interface/rules/rules.h"

namespace kovra {
namespace {

// Judges a settings record against the limits of one disc format, chosen by mpeg_type; for other
// types nothing is reported. The groups keep no state of their own and hand their conditions to
// the rule_report, which keeps the code of the first broken rule. The order of calls, and of rules
// within a group, therefore decides the result and, unless all are to be reported, which message
// appears. Limits that differ by television system turn on is_ntsc; a record whose rate fits
// neither system is caught by has_no_system and still measured against the PAL limits.
constexpr int aspect_4_3 = 2;
constexpr int aspect_16_9 = 3;

// Colour descriptions (ISO/IEC 13818-2, Tables 6-7 to 6-9).
constexpr int system_m = 4;
// Codes 5 and 6 mean the same in all three tables, so they are compared with primaries, transfer
// characteristics and matrix coefficients alike.
constexpr int system_b_g = 5;
constexpr int smpte_170m = 6;

/// Film counts as NTSC with pulldown, and on VideoCD. Whatever is not NTSC is held to PAL's rules.
bool is_ntsc(const tarsk_settings& s) {
    // On SVCD or DVD, 23.976 fps with pulldown 0 is therefore not NTSC and ends up in
    // has_no_system; with pulldown 1 the same record gets the NTSC rules.
    const bool film_allowed = s.pulldown != 0 || s.mpeg_type == video_type_vcd;
    return s.frame_rate_code == frame_rate_29_97 ||
           (s.frame_rate_code == frame_rate_23_976 && film_allowed);
}

// True for 24, 30, 50, 59.94 and 60 fps, and for film that is_ntsc turns down. With all rules
// reported, such a record can also collect PAL messages: 30 fps with 480 lines on SVCD gives V095
// and then V097.
bool has_no_system(const tarsk_settings& s) {
    return !is_ntsc(s) && s.frame_rate_code != frame_rate_25;
}

void check_vcd(rule_report& report, const tarsk_settings& s) {
    // Both ends are allowed, as outside() counts them as inside: 1150000 passes, while a rounded
    // 1152000 is 71 too high and breaks V094.
    constexpr int lowest = 1140000;
    constexpr int highest = 1151929;
    report.rule(
        has_no_system(s), 0x100,
        "V089:Invalid video frame rate (%.2ffps) for VCD, should be 23.976fps, 25fps or 29.97fps",
        frame_rate(s));
    // This rule and the next share a code but exclude each other through is_ntsc, so one wrong
    // height gives one message.
    report.rule(is_ntsc(s) && s.vertical_size != 240, 0x102,
                "V091:Invalid video vertical size (%d) for VCD, should be 240", s.vertical_size);
    report.rule(!is_ntsc(s) && s.vertical_size != 288, 0x102,
                "V090:Invalid video vertical size (%d) for VCD, should be 288", s.vertical_size);
    report.rule(s.horizontal_size != 352, 0x101,
                "V092:Invalid video horizontal size (%d) for VCD, should be 352",
                s.horizontal_size);
    // Only the value 1 of constant_bitrate counts as CBR. A VBR record goes on to the rate rule,
    // where peak_rate supplies its maximum rate instead.
    report.rule(!is_cbr(s), 0x103, "V093:Invalid video bitrate mode (VBR) for VCD, should be CBR");
    report.rule(outside(peak_rate(s), lowest, highest), 0x104,
                "V094:Invalid video bit rate (%d) for VCD, range is %d .. %d",
                printed(peak_rate(s)), lowest, highest);
}

// Holds the SVCD rules that depend on the television system, together with those on width and P
// frame distance. It runs before check_svcd_stream, so its codes win when both groups are broken.
void check_svcd_picture(rule_report& report, const tarsk_settings& s) {
    report.rule(has_no_system(s), 0x800,
                "V095:Invalid video frame rate (%.2ffps) for SVCD, should be 25fps or 29.97fps",
                frame_rate(s));
    // 18 frames at 29.97 fps and 15 frames at 25 fps both last about 0.6 seconds, which is why the
    // limit changes with the system.
    report.rule(is_ntsc(s) && s.i_frame_distance > 18, 0x801,
                "V098:Invalid video I frame distance (%d) for NTSC SVCD, should be <= 18",
                s.i_frame_distance);
    report.rule(is_ntsc(s) && s.vertical_size != 480, 0x802,
                "V099:Invalid video vertical size (%d) for NTSC SVCD, should be 480",
                s.vertical_size);
    report.rule(!is_ntsc(s) && s.i_frame_distance > 15, 0x801,
                "V096:Invalid video I frame distance (%d) for PAL SVCD, should be <= 15",
                s.i_frame_distance);
    report.rule(!is_ntsc(s) && s.vertical_size != 576, 0x802,
                "V097:Invalid video vertical size (%d) for PAL SVCD, should be 576",
                s.vertical_size);
    report.rule(s.horizontal_size != 480, 0x803,
                "V100:Invalid video horizontal size (%d) for SVCD, should be 480",
                s.horizontal_size);
    // A distance of 3 leaves room for two B frames between reference frames.
    report.rule(s.p_frame_distance > 3, 0x804,
                "V101:Invalid video P frame distance (%d) for SVCD, should be <= 3",
                s.p_frame_distance);
}

void check_svcd_stream(rule_report& report, const tarsk_settings& s) {
    // In bits a second, an inclusive limit for the constant rate and for the VBR maximum alike.
    constexpr int highest = 2646848;
    report.rule(s.profile != profile_main, 0x805,
                "V102:Invalid video profile for SVCD, should be main");
    report.rule(s.level != level_main, 0x806, "V103:Invalid video level for SVCD, should be main");
    // Compared with 1 rather than tested for nonzero, so 2 is refused as well.
    report.rule(s.embed_svcd_user_blocks != 1, 0x807,
                "V104:Invalid video svcd embed SVCD user blocks settings (%d), should be 1",
                s.embed_svcd_user_blocks);
    report.rule(s.progressive_sequence != 0, 0x808,
                "V105:Invalid video progressive sequence (%d) for SVCD, should be 0",
                s.progressive_sequence);
    report.rule(none_of(s.aspect_ratio_information, aspect_4_3, aspect_16_9), 0x809,
                "V106:Invalid video aspect ratio for SVCD, should be 4:3 or 16:9");
    // Just one of the two rate rules can apply. In CBR mode maximum_bit_rate is not looked at, and
    // in VBR mode bit_rate is not, so a leftover value in the idle field does no harm here.
    report.rule(is_cbr(s) && s.bit_rate > highest, 0x80A,
                "V107:Invalid video bit rate (%d) for SVCD, should be <= %d", printed(s.bit_rate),
                highest);
    report.rule(!is_cbr(s) && s.maximum_bit_rate > highest, 0x80B,
                "V108:Invalid video maximum bit rate (%d) for SVCD, should be <= %d",
                printed(s.maximum_bit_rate), highest);
    // Only the upper end is tested; check_value_ranges covers negative sizes.
    report.rule(s.vbv_buffer_size > 112, 0x80C,
                "V109:Invalid video vbv buffer size (%d) for SVCD, should be <= 112",
                s.vbv_buffer_size);
}

// Has no frame rate rule, because a record only gets here when is_ntsc has already accepted its
// rate. Rates that fit no system go to check_pal_dvd.
void check_ntsc_dvd(rule_report& report, const tarsk_settings& s) {
    // The colour fields are carried by the sequence display extension. When it is not written they
    // never reach the stream, so they are left unjudged.
    const bool described = s.write_sequence_display_extension != 0;
    report.rule(s.i_frame_distance > 18, 0x4001,
                "V115:Invalid video I frame distance (%d) for NTSC DVD, should be <= 18",
                s.i_frame_distance);
    // 240 lines pass here but are narrowed later: check_dvd_stream wants them progressive and
    // check_dvd_width refuses them at 704 or 720, which leaves progressive 352x240.
    report.rule(none_of(s.vertical_size, 480, 240), 0x4003,
                "V116:Invalid video vertical size (%d) for NTSC DVD, should be 480 or 240",
                s.vertical_size);
    report.rule(described && none_of(s.transfer_characteristics, system_m, smpte_170m), 0x4004,
                "V117:Invalid video transfer characteristics for NTSC DVD, should be ITU-R "
                "BT.470-2 System M or SMPTE 170M");
    report.rule(described && none_of(s.colour_primaries, system_m, smpte_170m), 0x4005,
                "V118:Invalid video color primaries for NTSC DVD, should be ITU-R BT.470-2 System "
                "M or SMPTE 170M");
}

void check_pal_dvd(rule_report& report, const tarsk_settings& s) {
    const bool described = s.write_sequence_display_extension != 0;
    // Needed because this group also receives everything that is_ntsc refused. It comes first so
    // that a wrong rate gives the result, ahead of the PAL limits that follow from it.
    report.rule(has_no_system(s), 0x4000,
                "V110:Invalid video frame rate (%.2f) for DVD, should be 25fps or 29.97fps",
                frame_rate(s));
    report.rule(s.i_frame_distance > 15, 0x4001,
                "V111:Invalid video I frame distance (%d) for PAL DVD, should be <= 15",
                s.i_frame_distance);
    report.rule(none_of(s.vertical_size, 576, 288), 0x4003,
                "V112:Invalid video vertical size (%d) for PAL DVD, should be 576 or 288",
                s.vertical_size);
    // PAL accepts a single code, 5, where NTSC accepts 4 or 6. Code 2, unspecified, fails in both.
    report.rule(described && s.transfer_characteristics != system_b_g, 0x4004,
                "V113:Invalid video transfer characteristics for PAL DVD, should be ITU-R BT.470-2 "
                "System B,G");
    report.rule(
        described && s.colour_primaries != system_b_g, 0x4005,
        "V114:Invalid video color primaries for PAL DVD, should be ITU-R BT.470-2 System B,G");
}

// Rules that hold for both television systems. They run after the NTSC or PAL group, so that
// group's codes take precedence.
void check_dvd_stream(rule_report& report, const tarsk_settings& s) {
    constexpr int highest = 9800000;
    report.rule(none_of(s.profile, profile_main, profile_simple), 0x4007,
                "V120:Invalid video profile for DVD, should be simple or main");
    report.rule(s.level != level_main, 0x4008, "V121:Invalid video level for DVD, should be main");
    // Its position, not the size of its code, sets its precedence: 0x4011 becomes the result even
    // if a later rule with a lower code is broken too.
    report.rule(s.write_sequence_header == 0, 0x4011,
                "V166:Invalid write sequence header setting (disabled) for DVD, should be enabled");
    report.rule(s.vertical_size == 240 && s.progressive_sequence == 0, 0x4009,
                "V122:Invalid video progressive sequence(%d)/vertical size(%d) combination for "
                "DVD, progressive sequence should be 1",
                s.progressive_sequence, s.vertical_size);
    report.rule(none_of(s.aspect_ratio_information, aspect_4_3, aspect_16_9), 0x400A,
                "V123:Invalid video aspect ratio for DVD, should be 4:3 or 16:9");
    // Cannot fire together with the rule before it, since 16:9 is a ratio that one accepts. A 16:9
    // record at 352x480 gives V124 alone of the two.
    report.rule(s.aspect_ratio_information == aspect_16_9 && s.horizontal_size == 352, 0x400A,
                "V124:Invalid video aspect ratio/horizontal size(%d) combination for DVD, aspect "
                "ratio should be 4:3",
                s.horizontal_size);
    report.rule(is_cbr(s) && s.bit_rate > highest, 0x400B,
                "V125:Invalid video bit rate (%d) for DVD, should be <= %d", printed(s.bit_rate),
                highest);
    report.rule(!is_cbr(s) && s.maximum_bit_rate > highest, 0x400C,
                "V126:Invalid video maximum bit rate (%d) for DVD, should be <= %d",
                printed(s.maximum_bit_rate), highest);
}

// Sorts the width into full (704 or 720), 352 and the rest. A width such as 480 breaks only the
// last rule, as the others ask for one of the known widths.
void check_dvd_width(rule_report& report, const tarsk_settings& s) {
    const int width = s.horizontal_size;
    const bool is_full = width == 704 || width == 720;
    const bool described = s.write_sequence_display_extension != 0;
    // 540 is three quarters of 720: the part of a 16:9 picture that fills a 4:3 screen.
    report.rule(is_full && described && none_of(s.display_horizontal_size, 540, 720), 0x400D,
                "V127:Invalid video horizontal size(%d)/display horizontal size(%d) combination "
                "for DVD, display size should be 720 or 540",
                width, s.display_horizontal_size);
    report.rule(is_full && none_of(s.vertical_size, 480, 576), 0x4002,
                "V128:Invalid video horizontal size(%d)/vertical size(%d) combination for DVD, "
                "vertical size should be 480 or 576",
                width, s.vertical_size);
    // 360 is half of 720, the counterpart of the full display width for half-width pictures.
    report.rule(width == 352 && described && none_of(s.display_horizontal_size, 352, 360), 0x400D,
                "V129:Invalid video horizontal size(%d)/display horizontal size(%d) combination "
                "for DVD, display size should be 352 or 360",
                width, s.display_horizontal_size);
    report.rule(!is_full && width != 352, 0x4002,
                "V130:Invalid video horizontal size (%d) for DVD, should be 720, 704 or 352",
                width);
}

void check_dvd_display(rule_report& report, const tarsk_settings& s) {
    const int width = s.horizontal_size;
    const int offset = s.frame_centre_horizontal_offset;
    const bool has_offsets = s.use_frame_centre_offsets != 0;
    const bool described = s.write_sequence_display_extension != 0;
    // Offsets count sixteenths of a sample. A 540-wide window in 720 samples can move (720 - 540)
    // / 2 = 90 samples either way, and 90 * 16 = 1440.
    report.rule(has_offsets && width == 720 && outside(offset, -1440, 1440), 0x400E,
                "V131:Invalid video horizontal size(%d)/frame centre horizontal offset(%d) "
                "combination for DVD, offset range is -1440 .. 1440",
                width, offset);
    // The same sum for 704: (704 - 540) / 2 = 82 samples, and 82 * 16 = 1312. A width of 352 has
    // no horizontal offset rule here.
    report.rule(has_offsets && width == 704 && outside(offset, -1312, 1312), 0x400E,
                "V132:Invalid video horizontal size(%d)/frame centre horizontal offset(%d) "
                "combination for DVD, offset range is -1312 .. 1312",
                width, offset);
    // The display height has to equal the coded height, so there is no room for a vertical shift.
    report.rule(has_offsets && s.frame_centre_vertical_offset != 0, 0x400F,
                "V133:Invalid video frame centre vertical offset (%d) for DVD, should be 0",
                s.frame_centre_vertical_offset);
    report.rule(described && s.vertical_size != s.display_vertical_size, 0x4006,
                "V119:Invalid video vertical size(%d)/display vertical size(%d) combination for "
                "DVD, they should be equal",
                s.vertical_size, s.display_vertical_size);
    // Unlike the primaries, the matrix may be either 5 or 6 whatever the television system.
    report.rule(described && none_of(s.matrix_coefficients, system_b_g, smpte_170m), 0x4010,
                "V134:Invalid video matrix coefficients for DVD, should be ITU-R BT.470-2 System "
                "B,G or SMPTE 170M");
}

}  // namespace

// Expects mpeg_type to name the disc format; a record of plain MPEG-1 or MPEG-2 leaves the report
// untouched.
void check_disc_conformance(rule_report& report, const tarsk_settings& s) {
    if (s.mpeg_type == video_type_vcd) {
        check_vcd(report, s);
    } else if (s.mpeg_type == video_type_svcd) {
        check_svcd_picture(report, s);
        check_svcd_stream(report, s);
    } else if (s.mpeg_type == video_type_dvd) {
        (is_ntsc(s) ? check_ntsc_dvd : check_pal_dvd)(report, s);
        // The conditional call before this one picks the NTSC or PAL group. The three that follow
        // read the same record independently, so their order matters only for which code is kept.
        check_dvd_stream(report, s);
        check_dvd_width(report, s);
        check_dvd_display(report, s);
    }
}

}  // namespace kovra
