// The picture calls: what they refuse, and what comes back through descriptors.
#include <gmock/gmock.h>

#include <atomic>

#include "support/decoders.h"

namespace kovra::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::SizeIs;

// Drives an encoder through its exported picture calls and compares return codes, descriptor
// flags, preview pictures and the coded stream with what is expected. The fixture's tests build
// and initialise one encoder, feed it through put() and share a single preview descriptor, which
// the encoder fills in behind its address. The later tests run whole encodes through encode() and
// compare the stream with that of a run given only the frames that should count. A descriptor that
// ends with desc_done alone was handed back without a picture, while both flags together mean that
// the target was filled. Errors and allocations are counted in the shared host object, so it is
// cleared before a count matters.
constexpr std::uint32_t delivered = desc_done | desc_has_picture;

class PictureCalls : public testing::Test {
protected:
    // Host is cleared before the encoder exists, so that its allocation count covers the encoder's
    // whole life. If initialisation fails, the test body is skipped but TearDown still frees the
    // encoder.
    void SetUp() override {
        host = {};
        encoder = kovraVideoNew(resources, &settings, 0, mmx_mode_probe, 0, 0);
        ASSERT_EQ(kovraVideoInit(encoder, &sink, 0, nullptr), kovra_ok);
    }

    // Adds a leak check to each fixture test. Not all of them end the stream with kovraVideoDone,
    // so freeing has to release the memory of an encoder that still holds frames as well.
    void TearDown() override {
        kovraVideoFree(encoder);
        EXPECT_EQ(host.live_allocations, 0);
    }

    int put(const picture& frame, std::uint32_t flags) {
        // The array of descriptor addresses has one element and lives only during the call. The
        // descriptor itself is a member, so it outlasts the call and can be filled in later.
        const auto word = reinterpret_cast<std::uintptr_t>(&descriptor);
        return kovraVideoPutFrame(encoder, frame.samples.data(), frame.width, frame.width,
                                  frame.height, fourcc_i420, flags, &word);
    }

    tarsk_settings settings = preset(video_type_dvd, 48, 32);
    memory_sink sink;
    encoder_instance* encoder = nullptr;
    const clip frames = make_clip(48, 32, {{.frames = 12}});
    // Must stay above the descriptor: members are initialised in the order of declaration, and
    // descriptor_of(target) needs a finished picture.
    picture target{48, 32};
    frame_descriptor descriptor = descriptor_of(target);
};

TEST_F(PictureCalls, APolledDescriptorIsCompleteOnceItIsDone) {
    // Only this call asks for a preview. The loop then puts all twelve frames, the first one
    // again, to keep the encoder supplied while the descriptor is pending.
    put(frames[0], frame_preview_source);
    for (const picture& frame : frames) put(frame, 0);
    // The flags may be set by another thread, hence the atomic read. Its acquire order makes the
    // writes that came before the done flag visible, so the plain reads of the flags and the
    // target below see finished data.
    while (!(std::atomic_ref(descriptor.flags).load(std::memory_order_acquire) & desc_done)) {
    }
    EXPECT_EQ(descriptor.flags, delivered);
    EXPECT_TRUE(target == frames[0]);
}

TEST_F(PictureCalls, ConvertOnlyAnswersAtOnceAndCodesNothing) {
    constexpr std::uint32_t flags = frame_convert_only | frame_preview_source;
    // The flags and the picture are compared straight after the call, with no polling and no
    // kovraVideoDone, so the conversion has to be finished on return.
    EXPECT_EQ(put(frames[0], flags), kovra_ok);
    EXPECT_EQ(descriptor.flags, delivered);
    EXPECT_TRUE(target == frames[0]);

    // Clearing the flags proves that this call sets them. A preview format that can't be produced
    // does not fail the call: the descriptor only comes back done without a picture.
    descriptor.flags = 0;
    descriptor.fourcc = fourcc_vuya;
    EXPECT_EQ(put(frames[0], flags), kovra_ok);
    EXPECT_EQ(descriptor.flags, desc_done);

    // A new descriptor brings back the usable format, which leaves the failed allocation as the
    // one cause of the error. Even then the descriptor is marked done, so a host waiting on it is
    // released.
    descriptor = descriptor_of(target);
    host.failing_allocation = host.allocations;
    EXPECT_EQ(put(frames[0], flags), kovra_failed);
    EXPECT_EQ(descriptor.flags, desc_done);
    EXPECT_THAT(host.errors, SizeIs(1));
    kovraVideoDone(encoder, 0);
    EXPECT_THAT(sink.picture_ends, SizeIs(0));
}

TEST_F(PictureCalls, TheRecordFormCallsBackAndUserDataIsRefused) {
    // The callback clears the source, which leaves a trace that the test can look for. Had the
    // refused call below already run it, the accepted call would get a null picture.
    put_frame_record record = {frames[0].samples.data(),
                               48,
                               48,
                               32,
                               fourcc_i420,
                               frame_preview_source,
                               0,
                               [](put_frame_record* done) { done->source = nullptr; }};
    EXPECT_EQ(kovraVideoPutFrameV_UD(encoder, &record), kovra_unsupported);
    EXPECT_EQ(kovraVideoPutSeqUD(encoder), kovra_failed);
    EXPECT_EQ(kovraVideoPutFrameV(encoder, &record), kovra_ok);
    EXPECT_EQ(record.source, nullptr);
    kovraVideoDone(encoder, 0);
    // One decoded picture is expected although the record was offered twice: the refused call must
    // add nothing to the stream.
    expect_decodes_to(sink.stream, {frames[0]}, 35);
}

TEST_F(PictureCalls, CallsOutOfTurnFailAndDoNoHarm) {
    EXPECT_EQ(kovraVideoInit(encoder, &sink, 0, nullptr), kovra_failed);
    EXPECT_EQ(put(frames[0], 0), kovra_ok);
    kovraVideoDone(encoder, 0);
    EXPECT_EQ(put(frames[1], 0), kovra_failed);
    // A second end of stream is silently accepted. The two errors counted below belong to the
    // repeated initialisation and to the frame put after the end.
    kovraVideoDone(encoder, 0);
    EXPECT_THAT(host.errors, SizeIs(2));
    expect_decodes_to(sink.stream, {frames[0]}, 35);
}

TEST_F(PictureCalls, LineSmoothingShowsInTheSourcePreview) {
    picture lit(48, 32);
    picture expected = lit;
    for (int plane = 0; plane < 3; ++plane) {
        lit.at(plane, 5, 15) = 80;
        // Smoothing spreads the single sample of 80 along its line as 10, 60 and 10: an eighth
        // goes to each neighbour and six eighths stay. The copy starts at column 4, one before the
        // lit sample, and the same holds in all three planes.
        std::ranges::copy(bytes{10, 60, 10}, &expected.at(plane, 4, 15));
    }
    put(lit, frame_smooth_lines | frame_preview_source);
    kovraVideoDone(encoder, 0);
    EXPECT_TRUE(target == expected);
}

TEST(PictureRuns, AnUnreadablePictureFailsAlone) {
    const clip frames = make_clip(48, 32, {{.frames = 6}});
    encode_job job{preset(video_type_dvd, 48, 32)};
    // The reference stream comes from the readable frames alone and has to be made before
    // adjust_call is set, since the same job is used again and would have its own frames spoiled.
    const bytes expected = encode(job, {frames[0], frames[2], frames[5]}).stream;
    job.adjust_call = [](int frame, frame_call& call) {
        if (frame == 1) call.fourcc = fourcc_r565;
        if (frame == 3) call.height = -1;
        if (frame == 4) call.source = nullptr;
    };
    host = {};
    const encode_result result = encode(job, frames);
    // Frames 1, 3 and 4 fail with one error apiece, and their previews come back empty, while
    // their neighbours are coded as if the bad frames had never been offered.
    EXPECT_THAT(result.frame_results, ElementsAre(0, 2, 0, 2, 2, 0));
    EXPECT_THAT(result.preview_flags,
                ElementsAre(delivered, desc_done, delivered, desc_done, desc_done, delivered));
    EXPECT_THAT(host.errors, SizeIs(3));
    EXPECT_TRUE(result.stream == expected);
}

TEST(PictureRuns, AnAbortHandsBackTheFramesItLeavesOut) {
    encode_job job{preset(video_type_dvd, 48, 32)};
    job.abort = true;
    const encode_result result = encode(job, make_clip(48, 32, {{.frames = 6}}));
    // The last two frames get no picture, yet their descriptors are still marked done. An aborted
    // stream also lacks the closing sequence end code.
    EXPECT_THAT(result.preview_flags,
                ElementsAre(delivered, delivered, delivered, delivered, desc_done, desc_done));
    EXPECT_NE(result.start_codes.back().id, notice_sequence_end);
}

TEST(PictureRuns, FrameDroppingLeavesOutOneInEachPeriod) {
    const clip frames = make_clip(48, 32, {{.frames = 8}});
    encode_job job{preset(video_type_dvd, 48, 32)};
    // With a period of 4, the second frame of each four is left out: of eight frames, 1 and 5 are
    // missing here. This run precedes the setting of the period, so it drops nothing itself.
    const bytes expected =
        encode(job, {frames[0], frames[2], frames[3], frames[4], frames[6], frames[7]}).stream;
    job.settings.frame_drop_period = 4;
    const encode_result result = encode(job, frames);
    // Dropping a frame is not an error, so the caller can't tell it from the return code.
    EXPECT_THAT(result.frame_results, Each(kovra_ok));
    EXPECT_TRUE(result.stream == expected);
    // A dropped frame's preview is handed back empty, so a host that waits for it goes on.
    EXPECT_THAT(result.preview_flags, ElementsAre(delivered, desc_done, delivered, delivered,
                                                  delivered, desc_done, delivered, delivered));
}

}  // namespace
}  // namespace kovra::test
