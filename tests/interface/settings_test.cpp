// Presets, performance levels, checks and construction, through the exports.
#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "support/test_host.h"

namespace kovra::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// Checks settings records through the exported calls: a preset fills a record, a test changes some
// of its fields, and the check calls or the constructor then judge it. The verdict is compared
// both as a code and through the messages that the shared host object collects, so the host is
// cleared before messages are counted. Records start from defaults(), which makes them valid
// before they are spoiled. is_accepted() adds the constructor's opinion and verifies that a
// refusal has a message and that no allocation is left over.
tarsk_settings defaults(int video_type, bool pal = true) {
    tarsk_settings settings;
    kovraVideoDefaults(&settings, video_type, pal ? 1 : 0);
    // Some presets leave the picture size at zero for the caller to choose. Such a record would
    // break the size rules by itself, so it is replaced with a complete one of 352 by 240.
    if (settings.horizontal_size == 0) settings = preset(video_type, 352, 240, pal);
    return settings;
}

// One row is a valid PAL record of the given type, a change that breaks a rule, and the exact code
// and text that must result.
struct violation {
    int video_type;
    void (*spoil)(tarsk_settings&);
    check_result code;
    const char* message;
};

constexpr int mpeg1 = video_type_mpeg1, vcd = video_type_vcd, mpeg2 = video_type_mpeg2,
              svcd = video_type_svcd, dvd = video_type_dvd;

const violation violations[] = {
    {dvd, [](auto& s) { s.mpeg_type = 9; }, 0x2002C,
     "V135:Invalid video mpeg type (9), range is 0 .. 4"},
    {dvd, [](auto& s) { s.i_frame_distance = 129; }, 0x2002D,
     "V136:Invalid video I frame distance (129), range is 1 .. 128"},
    {dvd, [](auto& s) { s.p_frame_distance = 5; }, 0x2002F,
     "V138:Invalid video I frame distance(12)/P frame distance(5) combination, I distance must be "
     "a multiple of the P distance"},
    {mpeg1, [](auto& s) { s.horizontal_size = 4096; }, 0x20000,
     "V027:Invalid video horizontal size (4096) for MPEG1, range is 16 .. 4095"},
    {mpeg2, [](auto& s) { s.vertical_size = 15; }, 0x20003,
     "V030:Invalid video vertical size (15) for MPEG2, range is 16 .. 1152"},
    {dvd, [](auto& s) { s.horizontal_size = 721; }, 0x20004,
     "V032:Invalid video horizontal size(721)/level combination"},
    {dvd, [](auto& s) { s.frame_rate_code = 4; }, 0x20006,
     "V036:Invalid video frame rate(29.97fps)/horizontal size(720)/vertical size(576)/level "
     "combination"},
    {vcd, [](auto& s) { s.bit_rate = 191999; }, 0x20009,
     "V040:Invalid video bit rate (191999) for MPEG1, range is 192000 .. 14000000"},
    {dvd, [](auto& s) { s.maximum_bit_rate = 5e6; }, 0x2000A,
     "V044:Invalid video maximum bit rate (5000000), must be >= average bit rate (6000000)"},
    {dvd, [](auto& s) { s.colour_primaries = 3; }, 0x20010,
     "V051:Invalid video color primaries (3), should be 1, 2 or 4 .. 7"},
    {dvd, [](auto& s) { s.motion_data[2].syb = 0; }, 0x2001E,
     "V069:Invalid video motion_data[2].syb (0), must be >= 0"},
    {dvd, [](auto& s) { s.profile = 2; }, 0x2001F,
     "V070:Invalid video MPEG2 profile (2), must be 1, 4 or 5"},
    {dvd, [](auto& s) { s.profile = profile_simple; }, 0x20022,
     "V073:Invalid video profile/ P frame distance(3) combination"},
    {dvd, [](auto& s) { s.chroma_format = 2; }, 0x20023,
     "V074:Invalid video profile/chroma format combination"},
    {dvd, [](auto& s) { s.motion_data[0].forw_vert_f_code = 6; }, 0x20018,
     "V081:Invalid video motion_data[0].forw_vert_f_code (6), must be <= 5"},
    {dvd, [](auto& s) { s.video_format = 2; }, 0x2002A,
     "V085:Invalid video vertical size(576)/profile/level combination, must be <= 480"},
    {dvd, [](auto& s) { s.vbv_buffer_size = 113; }, 0x2000D,
     "V088:Invalid video vbv buffer size(113)/level combination, must be <= 112"},
    {vcd, [](auto& s) { s.frame_rate_code = 4; }, 0x20030,
     "V139:Invalid video constrained parameters setting (1) for width/height/frame rate"},
    {mpeg1, [](auto& s) { s.intravlc_tab[1] = 1; }, 0x20036,
     "V151:Invalid video intravlc_tab[1] (1) for MPEG1, must be 0"},
    {mpeg1, [](auto& s) { s.topfirst = 1; }, 0x2003D,
     "V158:Invalid video progressive sequence(1)/repeatfirst(0)/topfirst(1) combination, must be "
     "0"},
    {mpeg1, [](auto& s) { s.fixed_vbv_delay = 1; }, 0x2003E,
     "V159:Invalid video constant bitrate(1)/fixed vbv delay(1) combination, must be 0 for CBR or "
     "1 for VBR"},
    {mpeg2, [](auto& s) { s.motion_data[1].sxf = 16, s.motion_data[1].forw_hor_f_code = 2; },
     0x2003F, "V160:Invalid video motion_data[1].sxf(16)/forw_hor_f_code(2) combination"},
    {vcd, [](auto& s) { s.vertical_size = 240; }, 0x102,
     "V090:Invalid video vertical size (240) for VCD, should be 288"},
    {vcd, [](auto& s) { s.bit_rate = 1151930; }, 0x104,
     "V094:Invalid video bit rate (1151930) for VCD, range is 1140000 .. 1151929"},
    {svcd, [](auto& s) { s.i_frame_distance = 18; }, 0x801,
     "V096:Invalid video I frame distance (18) for PAL SVCD, should be <= 15"},
    {svcd, [](auto& s) { s.maximum_bit_rate = 3e6; }, 0x80B,
     "V108:Invalid video maximum bit rate (3000000) for SVCD, should be <= 2646848"},
    {dvd, [](auto& s) { s.horizontal_size = 640; }, 0x4002,
     "V130:Invalid video horizontal size (640) for DVD, should be 720, 704 or 352"},
    {dvd, [](auto& s) { s.write_sequence_header = 0; }, 0x4011,
     "V166:Invalid write sequence header setting (disabled) for DVD, should be enabled"},
};

bool is_accepted(tarsk_settings settings) {
    host = {};
    encoder_instance* const encoder = kovraVideoNew(resources, &settings, 0, mmx_mode_probe, 0, 0);
    // Called for a refused construction too, where the pointer is null. The allocation count that
    // follows then shows that a constructor that gave up has released what it had taken.
    kovraVideoFree(encoder);
    EXPECT_EQ(host.live_allocations, 0);
    // Holds in both directions: a refusal has to explain itself, and a success must not report an
    // error.
    EXPECT_EQ(host.errors.empty(), encoder != nullptr);
    return encoder != nullptr;
}

TEST(Checks, EachViolationHasItsCodeAndMessage) {
    for (const violation& row : violations) {
        SCOPED_TRACE(row.message);
        // Built anew for each row, so that one row's damage does not carry over to the next.
        tarsk_settings settings = defaults(row.video_type);
        row.spoil(settings);
        host = {};
        EXPECT_EQ(kovraVideoCheckFirst(resources, &settings), row.code);
        EXPECT_THAT(host.errors, ElementsAre(row.message));
        EXPECT_EQ(kovraVideoCheckSettings(&settings), row.code);
        // Only codes from check_rule_base upwards prevent construction. A record with a lower code
        // is still accepted, and since is_accepted() demands an empty error list then, the
        // constructor must not report the broken rule as an error.
        EXPECT_EQ(is_accepted(settings), row.code < check_rule_base);
    }
}

TEST(Checks, ReportAllGoesThroughTheRulesInOrderAndReturnsTheFirst) {
    tarsk_settings settings = defaults(dvd);
    settings.write_sequence_header = 0;
    settings.fixed_vbv_delay = 0;
    settings.intra_dc_precision = 3;
    settings.aspect_ratio_information = 5;
    settings.p_frame_distance = 0;
    host = {};
    EXPECT_EQ(kovraVideoChkSettings(resources, &settings, report_all), 0x2002E);
    EXPECT_THAT(host.errors,
                ElementsAre(StartsWith("V137"), StartsWith("V038"), StartsWith("V078"),
                            StartsWith("V159"), StartsWith("V166"), StartsWith("V123")));

    host = {};
    // A missing record is reported with a message of its own, even when no report flags are given.
    EXPECT_EQ(kovraVideoChkSettings(resources, nullptr, 0), kovra_failed);
    EXPECT_THAT(host.errors, ElementsAre("V165:Invalid tarsk_settings parameter"));
}

TEST(Checks, RatesThatAreNotNumbersBreakTheirRangeRules) {
    // Any comparison with a NaN is false, so a rule that looks for values below or above its range
    // would let one through. The rules have to demand that the value lies inside the range. The
    // codes for the bit rate and the maximum rate are the ones that ordinary bad values get in the
    // table above.
    const auto result = [](int video_type, void (*spoil)(tarsk_settings&)) {
        tarsk_settings settings = defaults(video_type);
        spoil(settings);
        return kovraVideoCheckSettings(&settings);
    };
    EXPECT_EQ(result(vcd, [](auto& s) { s.bit_rate = NAN; }), 0x20009);
    EXPECT_EQ(result(dvd, [](auto& s) { s.maximum_bit_rate = NAN; }), 0x2000A);
    EXPECT_EQ(result(dvd, [](auto& s) { s.average_bit_rate = NAN; }), 0x2000B);
    EXPECT_EQ(result(dvd, [](auto& s) { s.minimum_bit_rate = NAN; }), 0x2000C);
}

// The undefined-behaviour sanitizer is the other judge here.
TEST(Checks, WildRecordsGetAVerdictWithAMessage) {
    // The seed is fixed, so a failing round can be repeated.
    std::mt19937 random(1);
    // Extremes of the integer type, values near common limits, and 0x7FF00000, which turns a
    // double into an infinity or a NaN when it lands on its upper word.
    constexpr int wild[] = {INT_MIN, INT_MAX, -1, 0, 9, 32, 65536, 0x7FF00000};
    for (int round = 0; round < 20000; ++round) {
        // Type and television standard change with periods of 5 and 2, so any ten rounds in a row
        // cover all ten presets.
        tarsk_settings settings = defaults(round % 5, round % 2 == 0);
        for (int count = 0; count < 12; ++count) {
            const std::size_t word = random() % 150;
            // Draws below 139 address the words from the start of the record, and 139 to 149
            // address its last eleven words, from the end backwards: 139 gives the final word and
            // 149 the one 40 bytes before it. The part in between keeps its preset values.
            const std::size_t at = word < 139 ? 4 * word : sizeof settings - 4 * (word - 138);
            std::memcpy(reinterpret_cast<char*>(&settings) + at, &wild[random() % 8], 4);
        }
        // Every third round also runs the performance setup on the damaged record, taking modes 0,
        // 1 and 2 in turn, so that it must cope with wild fields and a wild level as well.
        if (round % 3 == 0) kovraVideoPerformance(&settings, round / 3 % 3, wild[random() % 8]);
        host = {};
        const check_result result = kovraVideoChkSettings(resources, &settings, report_all);
        // A zero verdict and an empty error list have to go together, whichever rules were broken.
        ASSERT_EQ(result == 0, host.errors.empty());
        // The answer is not needed: the expectations inside about messages and allocations are the
        // test.
        is_accepted(settings);
    }
}

TEST(Presets, PassAllChecks) {
    // Ten variants are five types in pairs, PAL first: variant 7 is type 3 with NTSC.
    for (int variant = 0; variant < 10; ++variant) {
        const tarsk_settings settings = defaults(variant / 2, variant % 2 == 0);
        EXPECT_EQ(kovraVideoCheckSettings(&settings), 0) << variant;
    }
    tarsk_settings settings;
    EXPECT_STREQ(kovraVideoDefaults(&settings, svcd, 0),
                 "MPEG-2 SuperVCD NTSC video and MPEG audio");
}

TEST(Performance, LevelsSetModeThresholdAndRanges) {
    struct level {
        int mode, number;
        std::array<int, 5> expected;  ///< Flags, threshold, me_ahead, and the ranges per frame.
    };
    // The rows for levels 19 and 20 of mode 1 pin down a step: between them the flags go from 8 to
    // 11 and me_ahead is switched on, while the ranges grow by only one. Level 0 of that mode
    // still leaves ranges of 1, not 0.
    for (const level& row : {level{0, 16, {17, 5, 1, 17, 21}},
                             {0, 44, {31, 5, 1, 66, 79}},
                             {1, 0, {0, 9, 0, 1, 1}},
                             {1, 19, {8, 12, 0, 6, 7}},
                             {1, 20, {11, 12, 1, 7, 8}},
                             {2, 32, {17, 5, 1, 27, 32}}}) {
        // Starts from the preset again, because the performance call overwrites fields in place.
        // The last expectation shows that the result still passes the checks.
        tarsk_settings s = defaults(svcd);
        kovraVideoPerformance(&s, row.mode, row.number);
        const motion_data_entry ranges = s.motion_data[1];
        EXPECT_EQ((std::array<int, 5>{s.motion_search_flags, s.search_threshold, s.me_ahead,
                                      ranges.sxf, ranges.syf}),
                  row.expected);
        EXPECT_EQ(kovraVideoCheckSettings(&s), 0);
    }
}

TEST(Construction, RefusesAMatrixWithAZeroOnlyWhenItIsLoaded) {
    tarsk_settings settings = defaults(dvd);
    settings.non_intra_quantiser_matrix[17] = 0;
    EXPECT_TRUE(is_accepted(settings));
    settings.load_non_intra_quantiser_matrix = 1;
    // The checks still pass this record and only the constructor refuses it, so a clean verdict
    // from kovraVideoCheckSettings does not guarantee an encoder. While the load flag was off, the
    // zero did no harm.
    EXPECT_EQ(kovraVideoCheckSettings(&settings), 0);
    EXPECT_FALSE(is_accepted(settings));
}

TEST(Construction, AnnouncesAForcedLevel) {
    host = {};
    tarsk_settings settings = defaults(vcd);
    // The encoder is freed at once, as only the announcement matters. The expected feature line is
    // fixed text, so it has to describe the forced mode and not the processor on which the test
    // runs.
    kovraVideoFree(kovraVideoNew(resources, &settings, 0, mmx_mode_3dnow, 0, 0));
    EXPECT_THAT(host.information,
                ElementsAre(" 3DNOW\n", "MMX:y SSE:n SSE2:n 28:0 3DNowExt:n 3DNow:y CMOV:n"));
    EXPECT_THAT(host.errors, IsEmpty());
}

}  // namespace
}  // namespace kovra::test
