// Two passes over a clip with an easy, a hard and a middling scene.
#include <gmock/gmock.h>

#include "support/decoders.h"
#include "support/stream_syntax.h"

namespace kovra::test {
namespace {

using testing::SizeIs;

// Runs the encoder twice on one job and judges what the second run makes of the first one's
// records. Each test calls first_pass() first: it builds three scenes of equal length, attaches
// the in-memory store and encodes, which leaves one record per frame in the store. The next encode
// of the same job finds those records and is the second pass. Tests then change the clip or the
// records in between.
class TwoPasses : public testing::Test {
protected:
    static constexpr double average_rate = 5e5;

    void first_pass(int frames_per_scene) {
        const int count = frames_per_scene;
        frames = make_clip(176, 144,
                           {{.frames = count, .pan_x = 0, .pan_y = 0},
                            {.frames = count, .seed = 2, .pan_x = 5, .grain = 12},
                            {.frames = count, .seed = 3, .grain = 4}});
        set_average_rate(job.settings, average_rate, 3 * average_rate);
        job.settings.vbv_buffer_size = 20;
        use_store(job, store);
        encode(job, frames);
        ASSERT_THAT(store.channels[first_pass_channel].value(), SizeIs(frames.size()));
    }

    encode_job job{preset(video_type_dvd, 176, 144)};
    memory_store store;
    clip frames;
};

TEST_F(TwoPasses, HitTheSizeAndFavourHardScenes) {
    first_pass(60);
    const encode_result result = encode_and_verify(job, frames);
    // Bits per second at 25 frames, as a share of the average asked for: within 3 percent.
    EXPECT_NEAR(8.0 * result.stream.size() * 25 / frames.size() / average_rate, 1, 0.03);
    const parsed_stream stream = parse_stream(result.stream);
    EXPECT_EQ(verify_buffer(stream).underflows, 0);
    std::array<double, 3> bits{};
    // Dividing the display number by the 60 frames of a scene gives its index: frame 119 belongs
    // to scene 1.
    for (const parsed_picture& coded : stream.pictures)
        bits.at(coded.display_number / 60) += coded.bits();
    EXPECT_GT(bits[1], 1.2 * bits[2]);
    EXPECT_GT(bits[2], 1.2 * bits[0]);

    const scratch_folder folder;
    job.init_flags = multipass_internal;
    encode(job, frames);
    EXPECT_TRUE(encode(job, frames).stream == result.stream) << "through the library's files";
}

TEST_F(TwoPasses, CodeEveryFrameOfAShorterOrLongerClip) {
    first_pass(6);
    // The records cover 18 frames. Stopping after 9 needs no warning, while 50 frames outrun them
    // and have to be warned of once.
    encode_and_verify(job, {frames.begin(), frames.begin() + 9});
    EXPECT_THAT(host.warnings, SizeIs(0));
    const encode_result longer = encode_and_verify(job, make_clip(176, 144, {{.frames = 50}}));
    EXPECT_THAT(host.warnings, SizeIs(1));
    EXPECT_GE(longer.gop_starts.size(), 4U);
}

TEST_F(TwoPasses, RefuseDamagedRecordsAndLeaveThemAlone) {
    first_pass(4);
    const std::vector<two_pass_record> sound = store.channels[first_pass_channel].value();
    for (const auto& [index, type] : {std::pair{5, 7}, {5, 0}, {0, 2}, {4, 3}}) {
        // Each round starts from a fresh copy, so only one record is damaged at a time.
        auto& records = store.channels[first_pass_channel].emplace(sound);
        records[index].tp_picture_type = type;
        host = {};
        EXPECT_FALSE(encode(job, frames).started) << index << ", " << type;
        EXPECT_THAT(host.errors, SizeIs(1));
        EXPECT_THAT(records, SizeIs(sound.size()));
    }
}

}  // namespace
}  // namespace kovra::test
