// Cuts, requests, repeats and continued runs, as they show in the coded stream.
#include <gmock/gmock.h>

#include "support/decoders.h"
#include "support/stream_syntax.h"

namespace kovra::test {
namespace {

// Codes short synthetic clips and compares the resulting picture pattern with a string in display
// order, where "|" opens a closed GOP and a space an open one. The tests adjust the fixture's job,
// then structure_of() encodes, verifies and parses, leaving clip, result and parsed stream for
// closer checks. Those parsed pictures are in coding order, so an index into them can differ from
// a frame number.
constexpr int size = 128;

class PictureTypes : public testing::Test {
protected:
    PictureTypes() { set_progressive(job.settings); }

    // Overwrites frames, result and stream, so whatever a test needs from an earlier run has to be
    // copied first.
    std::string structure_of(const std::vector<scene>& scenes) {
        frames = make_clip(size, size, scenes);
        result = encode_and_verify(job, frames);
        stream = parse_stream(result.stream);
        return stream.structure();
    }

    // Only the address is stored: the object must outlive every encode of this job, and a later
    // change to it takes effect without adding it again.
    void add_option_word(std::uint32_t flag, const void* word) {
        job.init_flags |= flag;
        job.option_words.push_back(reinterpret_cast<std::uintptr_t>(word));
    }

    /// Cut out of the stream, they decode alone.
    void expect_closed_gops_stand_alone() {
        // The coded index also serves as display index here, because everything coded before a
        // closed GOP is shown before it. Picture 0 is skipped, as it would give the whole stream
        // again.
        for (std::size_t first = 1; first < stream.pictures.size(); ++first) {
            const parsed_picture& start = stream.pictures[first];
            if (!start.gop || !start.gop->closed) continue;
            expect_decodes_to({result.stream.begin() + start.begin, result.stream.end()},
                              {result.reconstruction.begin() + first, result.reconstruction.end()});
        }
    }

    encode_job job{preset(video_type_dvd, size, size)};
    clip frames;
    encode_result result;
    parsed_stream stream{};
};

TEST_F(PictureTypes, SceneAnalysisStartsAClosedGopAtACutButNotAtAFlash) {
    job.settings.encoder_options = opt_scene_analysis;
    const scene dark = {.frames = 1, .brightness = 60};
    std::vector<scene> scenes(20, dark);
    scenes[4].brightness = 230;
    std::fill(scenes.begin() + 9, scenes.end(), scene{.seed = 2, .brightness = 190});

    // Static because the callback is a plain function pointer, whose lambda cannot capture; the
    // frame number reaches it through info_context.
    static std::array<std::uint32_t, 20> verdicts;
    frame_info_record info{};
    info.info_callback = [](frame_info_record* record) {
        verdicts.at(record->info_context[0]) = record->info_scene_flag;
    };
    job.adjust_call = [&info](int frame, frame_call& call) {
        info.info_context[0] = frame;
        call.info = &info;
    };
    // The new scene begins at frame 9. Frame 8 becomes a P picture out of turn, so that no B
    // picture needs a reference from beyond the cut; the clip's last frame is a P for the same
    // reason.
    EXPECT_EQ(structure_of(scenes), "|IBBPBBPBP|BBIBBPBBPBP");
    EXPECT_EQ(verdicts,
              (std::array<std::uint32_t, 20>{0, 0, 0, 0, scene_flash, 0, 0, 0, 0, scene_cut}));
    expect_closed_gops_stand_alone();
}

TEST_F(PictureTypes, ABadlyPredictedPPictureBecomesAnIPicture) {
    const std::vector<scene> scenes = {{.frames = 8}, {.frames = 8, .seed = 2, .brightness = 190}};
    EXPECT_EQ(structure_of(scenes), "|IBBPBBPBBP BBIBBP");
    job.settings.encoder_options = opt_scene_cut;
    EXPECT_EQ(structure_of(scenes), "|IBBPBBP BBIBBPBBP");
}

TEST_F(PictureTypes, RequestsStartGopsWhereAndHowTheyAsk) {
    // Frames ascend up to the end mark. The time code is given as a frame count above the flag
    // bits: 1500 frames at 25 a second make one minute.
    const frame_request requests[] = {{0, 0},
                                      {5, request_i_picture},
                                      {9, request_open_gop},
                                      {16, request_time_code | 1500 << request_time_code_shift},
                                      {KOVRA_END_OF_REQUESTS, 0}};
    add_option_word(init_frame_requests, requests);
    EXPECT_EQ(structure_of({{.frames = 22}}), "|IBBPP|IBBP BBIBBPP|BBIBBP");
    EXPECT_EQ(stream.pictures[5].gop.value().time_code, "00:00:00:05");
    EXPECT_EQ(stream.pictures[16].gop.value().time_code, "00:01:00:00");
    expect_closed_gops_stand_alone();
}

TEST_F(PictureTypes, ClosedGopsNeverCopyThePastReference) {
    job.settings.closed_gop_interval = 1;
    job.adjust_call = [](int, frame_call& call) { call.flags = 14; };
    EXPECT_EQ(structure_of({{.frames = 16}}), "|IBBPBBPBBP|BBIBBP");
    const clip decoded = decode(result.stream);
    EXPECT_TRUE(decoded.at(7) == decoded.at(6));
    EXPECT_TRUE(decoded.at(8) == decoded.at(9));
    // Frame 10 opens the second closed GOP as a B picture. A copy of frame 9 would reach outside
    // the GOP, so it has to resemble its own source.
    EXPECT_GT(psnr(decoded.at(10), frames[10]), 33);
    expect_closed_gops_stand_alone();
}

TEST_F(PictureTypes, AFrameWithoutDataRepeatsTheOneBeforeAtEveryPlace) {
    for (int place = 1; place <= 13; ++place) {
        job.adjust_call = [place](int frame, frame_call& call) {
            if (frame == place) call = {nullptr, 0, 0, 0, 0, frame_no_data};
        };
        structure_of({{.frames = 16}});
        // The expected clip is edited after coding, and structure_of() builds it afresh each
        // round. For place 5 this takes frame 4, which the next step replaces by frame 6, the P
        // picture that follows.
        frames[place] = frames[place - 1];
        // Before a reference, a repeat is a copy of that reference.
        if (place % 3 == 2) frames[place] = frames[place + 1];
        SCOPED_TRACE(place);
        expect_decodes_to(result.stream, frames, 33);
    }
}

TEST_F(PictureTypes, CopiesChooseNoQuantiser) {
    set_fixed_quantiser(job.settings, 2);
    // References fall on multiples of 3, so every B picture is a repeat and the average reported
    // for them has to be zero in spite of the fixed quantiser.
    job.adjust_call = [](int frame, frame_call& call) {
        if (frame % 3 != 0) call = {nullptr, 0, 0, 0, 0, frame_no_data};
    };
    host = {};
    EXPECT_EQ(structure_of({{.frames = 13}}), "|IBBPBBPBBP BBI");
    EXPECT_THAT(host.information, testing::Contains(testing::StartsWith("   B:mquant=  0.00")));
}

TEST_F(PictureTypes, AContinuedRunDecodesAfterTheStreamItContinues) {
    job.settings.write_sequence_end_code = 0;
    const clip all = make_clip(size, size, {{.frames = 28}});
    encode_result first = encode(job, {all.begin(), all.begin() + 7});
    // Frame 6, the last of the first run, serves as past reference for B pictures 7 and 8, which
    // open the second run. Without the end code, suppressed above, the two streams join into one.
    start_picture_record start = {{}, 7, 0, {}, descriptor_of(first.reconstruction.back())};
    add_option_word(init_start_picture, &start);
    job.settings.frame_number_offset = 7;
    const encode_result second = encode(job, {all.begin() + 7, all.end()});

    bytes joined = first.stream;
    joined.insert(joined.end(), second.stream.begin(), second.stream.end());
    clip expected = first.reconstruction;
    expected.insert(expected.end(), second.reconstruction.begin(), second.reconstruction.end());
    EXPECT_EQ(parse_stream(joined).structure(), "|IBBPBBPBBP|BBIBBPBBPBBP BBIBBP");
    expect_decodes_to(joined, expected);

    start.start_frame = 100;
    EXPECT_EQ(encode(job, all).gop_starts.size(), 3U) << "GOPs go on regularly";
    start.picture.fourcc = fourcc_r555;
    host = {};
    EXPECT_FALSE(encode(job, all).started);
    EXPECT_EQ(host.errors.size(), 1U);
}

TEST_F(PictureTypes, ThePrefilterTakesGrainOutOfTheSource) {
    set_fixed_quantiser(job.settings, 4);
    const std::vector<scene> grainy = {{.frames = 4, .grain = 6}};
    structure_of(grainy);
    const std::size_t unfiltered = result.stream.size();
    job.init_flags = init_prefilter;
    job.settings.search_threshold = 12;
    structure_of(grainy);
    // The quantiser is fixed, so the size follows the detail left in the picture; it has to shrink
    // by more than a tenth.
    EXPECT_LT(result.stream.size(), unfiltered * 9 / 10);
    EXPECT_GT(psnr(result.reconstruction.at(0), frames[0]), 30);
}

}  // namespace
}  // namespace kovra::test
