// Whole runs, judged by the decoders and by the buffer verifier.
#include <gmock/gmock.h>

#include "support/decoders.h"
#include "support/stream_syntax.h"

namespace kovra::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

// Encodes whole clips and judges the streams from outside: encode_and_verify() has the decoders
// check them, parse_stream() takes them apart, and verify_buffer() replays the parsed pictures
// against the decoder's buffer. One table of rows, each a preset with an adjustment, covers the
// sizes, tools and extremes; a second set runs every preset. The remaining tests each take one
// promise, such as rate, time stamps, pulldown or time codes, and compare the stream with figures
// worked out independently. Messages are read from the global host after the run.
struct configuration {
    const char* name;
    int video_type;
    int width, height;
    int frames;
    void (*adjust)(tarsk_settings&) = [](tarsk_settings&) {};
    content kind = content::texture;
};

// There are m - 1 B pictures between references: 1 gives none and 8 gives seven.
void set_gop(tarsk_settings& settings, int n, int m) {
    settings.i_frame_distance = n;
    settings.p_frame_distance = m;
    kovraVideoPerformance(&settings, 0, 16);
}

// Frame rate code 1 stands for 24000/1001 frames a second in MPEG. A test that wants another film
// rate has to set it after this call.
void set_film(tarsk_settings& settings, int pulldown) {
    set_progressive(settings);
    settings.frame_rate_code = 1;
    settings.pulldown = pulldown;
}

// The intra matrix is filled from entry 1 only, as its first entry belongs to the DC term, which
// MPEG quantises by a rule of its own. The other matrix takes all 64.
void set_matrices(tarsk_settings& settings, int weight) {
    settings.load_intra_quantiser_matrix = settings.load_non_intra_quantiser_matrix = 1;
    std::fill_n(settings.intra_quantiser_matrix + 1, 63, weight);
    std::fill_n(settings.non_intra_quantiser_matrix, 64, weight);
}

// Every row becomes a test of its own. The adjustment is applied after the preset, so it has the
// last word on the settings.
const configuration configurations[] = {
    {"mpeg1", video_type_mpeg1, 176, 144, 32},
    {"mpeg2", video_type_mpeg2, 176, 144, 32},
    {"odd_macroblocks_mpeg1", video_type_mpeg1, 102, 70, 16},
    {"odd_macroblocks_mpeg2", video_type_mpeg2, 102, 70, 16},
    {"one_macroblock_wide", video_type_mpeg2, 16, 128, 16,
     [](auto& s) { set_fixed_quantiser(s, 1); }},
    {"widest_mpeg1", video_type_mpeg1, 4094, 16, 5},
    {"tall_mpeg1", video_type_mpeg1, 16, 2800, 5},  // mpeg2dec reads no taller MPEG-1.
    {"one_picture", video_type_dvd, 64, 64, 1},
    {"two_pictures", video_type_dvd, 64, 64, 2},
    {"intra_only", video_type_mpeg2, 64, 64, 6, [](auto& s) { set_gop(s, 1, 1); }},
    {"no_b_pictures", video_type_mpeg2, 64, 64, 20, [](auto& s) { set_gop(s, 8, 1); }},
    {"seven_b_pictures", video_type_mpeg2, 96, 64, 38, [](auto& s) { set_gop(s, 16, 8); }},
    {"closed_gops", video_type_dvd, 96, 64, 30, [](auto& s) { s.closed_gop_interval = 1; }},
    {"constant_rate", video_type_dvd, 176, 144, 30, [](auto& s) { set_constant_rate(s, 4e5); }},
    {"starved", video_type_mpeg2, 176, 144, 30, [](auto& s) { set_constant_rate(s, 2e5); },
     content::noise},
    {"fixed_quantiser_mpeg1", video_type_mpeg1, 96, 64, 16,
     [](auto& s) { set_fixed_quantiser(s, 4); }},
    {"progressive_sequence", video_type_mpeg2, 96, 80, 16,
     [](auto& s) { set_progressive(s), s.progressive_sequence = 1; }},
    {"top_field_first", video_type_dvd, 96, 64, 16, [](auto& s) { s.topfirst = 1; }},
    {"pulldown", video_type_dvd, 96, 64, 26, [](auto& s) { set_film(s, 2); }},
    {"chroma_422", video_type_mpeg2, 96, 64, 16, set_422},
    {"chroma_422_progressive", video_type_mpeg2, 96, 64, 16,
     [](auto& s) { set_422(s), set_progressive(s); }},
    {"high_level_422", video_type_mpeg2, 1920, 1080, 4,
     [](auto& s) { set_422(s), s.level = level_high, set_constant_rate(s, 8e7); }},
    {"old_tools", video_type_mpeg2, 96, 64, 16,
     [](auto& s) {
         for (int i = 0; i < 3; ++i) s.qscale_tab[i] = s.intravlc_tab[i] = s.altscan_tab[i] = 0;
     }},
    {"dc_10_bits", video_type_mpeg2, 96, 64, 8, [](auto& s) { s.intra_dc_precision = 2; },
     content::contrast},
    {"switches_of_2", video_type_mpeg2, 96, 64, 8,
     [](auto& s) {
         // Any non-zero value has to count as on. A 2 copied straight into a one-bit field would
         // lose its only set bit.
         s.load_intra_quantiser_matrix = s.load_non_intra_quantiser_matrix =
             s.write_sequence_display_extension = s.drop_frame_flag = s.fieldpic = 2;
     }},
    {"largest_macroblocks", video_type_mpeg2, 48, 32, 8,
     [](auto& s) { set_422(s), set_fixed_quantiser(s, 1), set_matrices(s, 1); }, content::noise},
    {"largest_levels_mpeg1", video_type_mpeg1, 48, 32, 8,
     [](auto& s) { set_fixed_quantiser(s, 1), set_matrices(s, 1); }, content::contrast},
    {"coarsest", video_type_mpeg2, 48, 32, 8,
     [](auto& s) { set_fixed_quantiser(s, 31), set_matrices(s, 255); }, content::contrast},
    {"prefilter", video_type_dvd, 96, 64, 16,
     [](auto& s) { set_422(s), s.encoder_options |= opt_prefilter; }},
};

class Configuration : public testing::TestWithParam<configuration> {};

TEST_P(Configuration, DecodesToItsReconstruction) {
    const configuration& row = GetParam();
    encode_job job{preset(row.video_type, row.width, row.height)};
    row.adjust(job.settings);
    // Read after the adjustment, which may have made the job progressive; the clip's motion has to
    // match how the frames are coded.
    const bool interlaced = job.settings.progressive_frame == 0;
    const clip frames =
        make_clip(row.width, row.height,
                  {{.frames = row.frames, .kind = row.kind, .interlaced = interlaced}});
    const encode_result result = encode_and_verify(job, frames);

    // The size of the host's buffers may decide where the stream is split, but no byte of it. One
    // byte less, 1024, is refused at the start.
    job.sink.buffer_bytes = 1025;
    EXPECT_TRUE(encode(job, frames).stream == result.stream) << "with the smallest buffers";
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, Configuration, testing::ValuesIn(configurations),
                         [](const auto& row) { return row.param.name; });

class Preset : public testing::TestWithParam<std::tuple<int, bool>> {};

// Runs each video type from 0 to 4 in both television systems. The clip joins a moving, a flat and
// another moving scene, so that the rate control has to cope with pictures that suddenly cost far
// less and then far more.
TEST_P(Preset, KeepsItsBufferAndLooksLikeTheSource) {
    const auto [video_type, pal] = GetParam();
    encode_job job{};
    tarsk_settings& settings = job.settings;
    kovraVideoDefaults(&settings, video_type, pal);
    // Presets that leave the picture size open get 352 x 288; the others keep the size they
    // prescribe.
    if (settings.horizontal_size == 0) settings = preset(video_type, 352, 288, pal);
    const bool interlaced = settings.progressive_frame == 0;
    const clip frames =
        make_clip(settings.horizontal_size, settings.vertical_size,
                  {{.frames = 20, .interlaced = interlaced},
                   {.frames = 8, .kind = content::flat},
                   {.frames = 22, .seed = 2, .pan_x = -3, .interlaced = interlaced}});
    const encode_result result = encode_and_verify(job, frames);
    ASSERT_EQ(result.reconstruction.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_GT(psnr(result.reconstruction[i], frames[i]), 30) << i;

    const buffer_verdict verdict = verify_buffer(parse_stream(result.stream));
    EXPECT_EQ(verdict.underflows, 0);
    EXPECT_EQ(verdict.overflows, 0);
    // Only a constant rate promises that the delivered rate equals the one in the settings, so
    // these checks are left out for the rest.
    if (settings.constant_bitrate != 0) {
        EXPECT_NEAR(verdict.delivered_rate / settings.bit_rate, 1, 0.01);
        EXPECT_LT(verdict.worst_delay_error, 90);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Preset, testing::Combine(testing::Range(0, 5), testing::Bool()));

// A check on the verifier itself, since the other tests rely on its zeros. At 0.8 of the true rate
// the data arrive too late. The second factor applies on top of the first, 0.8 x 1.5 = 1.2, so
// they then arrive too fast.
TEST(Streams, VerifierSeesARateThatIsWrong) {
    encode_job job{preset(video_type_vcd, 96, 64)};
    parsed_stream stream = parse_stream(encode(job, make_clip(96, 64, {{.frames = 50}})).stream);
    stream.bit_rate *= 0.8;
    EXPECT_GT(verify_buffer(stream).underflows, 0);
    stream.bit_rate *= 1.5;
    EXPECT_GT(verify_buffer(stream).overflows, 0);
}

TEST(Streams, TheLargestBufferIsKeptAndThePeakRateIsKnown) {
    encode_job job{preset(video_type_mpeg2, 32, 32)};
    set_422(job.settings);
    set_constant_rate(job.settings, 9e7);
    job.settings.level = level_high;
    job.settings.vbv_buffer_size = 2880;
    const encode_result result = encode(job, make_clip(32, 32, {{.frames = 12}}));
    const buffer_verdict verdict = verify_buffer(parse_stream(result.stream));
    // Neither count can be negative, so a sum of zero clears both.
    EXPECT_EQ(verdict.underflows + verdict.overflows, 0);
    EXPECT_NEAR(verdict.delivered_rate / 9e7, 1, 0.01);
    // The expected peak is the mean over the whole clip: all its bits, spread over 12 frames at 25
    // a second.
    EXPECT_NEAR(result.max_bit_rate, 8.0 * result.stream.size() * 25 / 12, 1);
}

// Noise cannot be squeezed into this rate. The stream still has to decode, and the encoder's own
// warning has to agree with the underflow that the verifier finds independently.
TEST(Streams, ARateThatCannotBeKeptIsWarnedOf) {
    encode_job job{preset(video_type_vcd, 176, 144)};
    set_constant_rate(job.settings, 2e5);
    const encode_result result =
        encode_and_verify(job, make_clip(176, 144, {{.frames = 30, .kind = content::noise}}));
    EXPECT_GT(verify_buffer(parse_stream(result.stream)).underflows, 0);
    EXPECT_THAT(host.warnings, Contains(HasSubstr("V022:vbv_delay underflow!")));
    EXPECT_THAT(host.information, Contains(HasSubstr("Skipped = ")));
}

/// Zero bytes before start codes beyond the two of their prefix: what stuffing adds.
std::size_t stuffing_of(const bytes& stream) {
    std::size_t zeros = 0, stuffing = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        // Two zeros belong to the prefix itself: 00 00 00 00 01 counts as 2 bytes of stuffing, 00
        // 00 01 as none.
        if (stream[i] == 1 && zeros >= 2) stuffing += zeros - 2;
        // Any other byte ends the run of zeros, including the 1 that completes a start code.
        zeros = stream[i] == 0 ? zeros + 1 : 0;
    }
    return stuffing;
}

// Below speed level 20 motion is estimated while each picture is coded, so its rate control starts
// before the picture's sums are known; the rate must be met all the same.
TEST(Streams, EstimationDuringCodingMeetsTheRate) {
    const clip frames = make_clip(352, 288, {{.frames = 36}});
    for (const bool constant : {true, false}) {
        SCOPED_TRACE(constant ? "constant rate" : "average rate");
        std::array<std::size_t, 2> sizes{};
        // The two levels lie on either side of 20, so the second serves as a measure for the
        // first.
        for (const int level : {16, 24}) {
            encode_job job{preset(video_type_mpeg2, 352, 288)};
            kovraVideoPerformance(&job.settings, 1, level);
            if (constant) {
                set_constant_rate(job.settings, 1e6);
            } else {
                set_average_rate(job.settings, 1e6, 3e6);
            }
            const bytes stream = encode_and_verify(job, frames).stream;
            // Padding could reach the rate without spending it on the picture, so less than 1
            // percent of the stream may be stuffing.
            EXPECT_LT(stuffing_of(stream), stream.size() / 100) << level;
            // The comparison is used as an index: level 16 goes to entry 0, level 24 to entry 1.
            sizes[level == 24] = stream.size();
        }
        EXPECT_GT(sizes[0], 0.9 * static_cast<double>(sizes[1]));
    }
}

TEST(Streams, EasyPicturesArePaddedOnRequest) {
    encode_job job{preset(video_type_dvd, 64, 64)};
    set_average_rate(job.settings, 1e6, 2e6);
    // These 25 frames last one second, so the stream's bits are also its bits per second. A flat
    // clip needs less than a tenth of the 1e6 asked for; with at least 50 percent per picture the
    // total has to come near 5e5, and 4e5 leaves some margin.
    const clip frames = make_clip(64, 64, {{.frames = 25, .kind = content::flat}});
    EXPECT_LT(8 * encode(job, frames).stream.size(), 1e5);
    job.settings.min_picture_percent = 50;
    EXPECT_GT(8 * encode_and_verify(job, frames).stream.size(), 4e5);
}

TEST(Streams, NoticesAndRecordsAgreeWithTheBytes) {
    encode_job job{preset(video_type_svcd, 96, 64)};
    job.time_stamp_offset = 5;
    // Small buffers split the stream often, so offsets counted within a buffer instead of from the
    // beginning of the stream would be noticed.
    job.sink.buffer_bytes = 1500;
    const encode_result result = encode_and_verify(job, make_clip(96, 64, {{.frames = 34}}));
    const parsed_stream stream = parse_stream(result.stream);
    EXPECT_EQ(stream.structure(), "|IBBPBBPBBPBBP BBIBBPBBPBBPBBP BBIBBP");

    ASSERT_EQ(result.start_codes.size(), stream.start_codes.size());
    for (std::size_t i = 0; i < stream.start_codes.size(); ++i) {
        ASSERT_EQ(result.start_codes[i].offset, stream.start_codes[i]);
        // A start code is 00 00 01 followed by its own byte, so the byte at offset 3 completes the
        // 0x100.
        ASSERT_EQ(result.start_codes[i].id, 0x100U + result.stream[stream.start_codes[i] + 3]);
    }
    EXPECT_EQ(result.start_codes.back().id, notice_sequence_end);

    // Time stamps count a 27 MHz clock: 1080000 ticks for each frame at 25 a second.
    constexpr std::uint64_t frame_ticks = 27000000 / 25;
    ASSERT_EQ(result.picture_ends.size(), stream.pictures.size());
    const std::uint64_t first_pts = result.picture_ends[0].pts;
    for (std::size_t i = 0; i < stream.pictures.size(); ++i) {
        const picture_end_record& record = result.picture_ends[i];
        const parsed_picture& coded = stream.pictures[i];
        // The parser counts the 4 bytes of the sequence end code to the last picture, while the
        // encoder's record leaves them out.
        const std::size_t end_code = i + 1 == stream.pictures.size() ? 4 : 0;
        EXPECT_EQ(record.bytes, coded.end - coded.begin - end_code) << i;
        EXPECT_EQ(record.start_code_offset, coded.start_code - coded.begin) << i;
        // The coding types are 1 for I, 2 for P and 3 for B; the blank fills the unused 0.
        EXPECT_EQ(" IPB"[record.picture_coding_type], coded.type) << i;
        EXPECT_EQ((record.header_flags & header_gop) != 0, coded.gop.has_value()) << i;
        EXPECT_EQ(record.pts, first_pts + coded.display_number * frame_ticks) << i;
        // Decoding follows the coded order and starts one frame ahead of display. The P picture
        // shown as frame 3 is coded second: it is decoded at time 0 and shown three frames later.
        // B picture 1, coded third, has both stamps at one frame.
        EXPECT_EQ(record.dts, first_pts + i * frame_ticks - frame_ticks) << i;
    }
    ASSERT_EQ(result.gop_starts.size(), 3U);
    // The first GOP holds frames 0 to 12, so the second starts at 13. The offset of 5 moves only
    // the time stamp, to 18, and leaves the time code alone.
    EXPECT_EQ(result.gop_starts[1].time_code_frame, 13U);
    EXPECT_EQ(result.gop_starts[1].time_stamp_frame, 18U);
    // The first two GOPs hold 13 and 15 pictures, so the third starts at 28, which is one second
    // and 3 frames.
    EXPECT_EQ(stream.pictures[28].gop.value().time_code, "00:00:01:03");
    EXPECT_THAT(host.information, Contains(HasSubstr(std::to_string(result.stream.size()))));
}

// The host's buffers end at an unwritable page: a byte beyond the size asked for is fatal.
TEST(Streams, BuffersOfChangingSizesAreFilledNoFurther) {
    encode_job job{preset(video_type_dvd, 176, 144)};
    const clip frames = make_clip(176, 144, {{.frames = 12}});
    const encode_result steady = encode(job, frames);
    // The first buffer is asked for with 2048, and the answer then grows; later ones shrink too.
    job.sink.size_answers = {2048, 65536, 1100, 40000, 4096, 1500};
    const encode_result changing = encode(job, frames);
    EXPECT_TRUE(changing.stream == steady.stream);
    EXPECT_GT(changing.buffers, steady.buffers);
}

TEST(Streams, PulldownKeepsFieldOrderAndTime) {
    // The ticks are those of one field at the video rate: 27000000 x 1001 / 60000 = 450450 for
    // code 4, and 27000000 / 60 = 450000 for code 5.
    for (const auto& [film_code, video_code, field_ticks] :
         {std::tuple{1, 4, 450450}, {2, 5, 450000}}) {
        encode_job job{preset(video_type_mpeg2, 64, 64, false)};
        set_film(job.settings, 1);
        set_constant_rate(job.settings, 5e5);
        // Has to follow set_film(), which sets the code to 1.
        job.settings.frame_rate_code = film_code;
        const encode_result result = encode_and_verify(job, make_clip(64, 64, {{.frames = 40}}));
        const parsed_stream stream = parse_stream(result.stream);
        EXPECT_EQ(stream.frame_rate_code, video_code);
        const buffer_verdict verdict = verify_buffer(stream);
        EXPECT_EQ(verdict.underflows + verdict.overflows, 0);

        int fields = 0;
        for (int number = 0; number < 40; ++number) {
            const parsed_picture& shown = stream.shown_at(number);
            // Frames show 2 and 3 fields in turn, so four film frames fill 10 fields, or five
            // video frames. After an odd number of fields the next frame has to begin with the
            // opposite field: frame 2 starts after 5 fields and is turned round.
            EXPECT_EQ(shown.repeat_first_field, number % 2 == 1);
            EXPECT_EQ(shown.top_field_first != stream.pictures[0].top_field_first, fields % 2 == 1);
            // The records are in coding order, so the position of the picture shown is recovered
            // from its address in the parsed list.
            const std::uint64_t pts = result.picture_ends[&shown - stream.pictures.data()].pts;
            EXPECT_EQ(pts - result.picture_ends[0].pts, std::uint64_t{1} * fields * field_ticks);
            fields += shown.repeat_first_field ? 3 : 2;
        }
    }
}

TEST(Streams, DropFrameTimeCodesSkipTwoNumbersAMinuteButNotEveryTenth) {
    // Ten minutes have 18000 numbers at 30 a second, less 2 in nine of the ten minutes: 17982
    // frames. An hour is six times that, 107892.
    for (const auto& [frame, code] : {std::pair{1799, "00:00:59;29"},
                                      {1800, "00:01:00;02"},
                                      {17982, "00:10:00;00"},
                                      {107892, "01:00:00;00"}}) {
        encode_job job{preset(video_type_dvd, 32, 32, false)};
        job.settings.drop_frame_flag = 1;
        job.settings.frame_number_offset = frame;
        // A single default scene is enough, since the frame offset alone decides the time code of
        // the first GOP.
        const parsed_stream stream = parse_stream(encode(job, make_clip(32, 32, {{}})).stream);
        EXPECT_EQ(stream.pictures.at(0).gop.value().time_code, code);
    }
}

// With no pictures the averages in the closing report have nothing to divide by, so the messages
// are searched for the text of an undefined or infinite number.
TEST(Streams, ARunWithoutPicturesReportsZeros) {
    const encode_result result = encode_and_verify({preset(video_type_dvd, 64, 64)}, {});
    EXPECT_TRUE(parse_stream(result.stream).pictures.empty());
    EXPECT_THAT(host.information, Not(Contains(AnyOf(HasSubstr("nan"), HasSubstr("inf")))));
}

// Also run on emulated processors, where the probe finds other levels.
TEST(EveryProcessor, WritesAStreamThatDecodes) {
    const clip frames = make_clip(96, 64, {{.frames = 14, .interlaced = true}});
    for (const int mmx_mode : {mmx_mode_probe, mmx_mode_plain, mmx_mode_mmx, mmx_mode_3dnow}) {
        encode_job job{preset(video_type_dvd, 96, 64), mmx_mode};
        set_constant_rate(job.settings, 3e5);
        const encode_result result = encode_and_verify(job, frames);
        // The last frame is judged because errors carried on by prediction from picture to picture
        // would have had the most time to grow there.
        EXPECT_GT(psnr(result.reconstruction.at(13), frames[13]), 33) << mmx_mode;
    }
}

}  // namespace
}  // namespace kovra::test
