// Whatever fails, the host is told, gets its memory back and is not kept waiting.
#include <gmock/gmock.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <atomic>
#include <thread>

#include "support/decoders.h"

namespace {

/// How many more the system grants; negative for no end.
std::atomic<int> threads_left = -1;
// Both counters are atomic because the wrappers below use them on whichever thread makes the call,
// while the test sets them from its own.
std::atomic<int> semaphores_left = -1;

// A negative count grants without counting down, so "no end" stays that way. With 1 the first call
// lowers the count to 0 and is granted; the next finds 0 and is refused.
bool is_granted(std::atomic<int>& left) {
    return left < 0 || (left > 0 && --left >= 0);
}

}  // namespace

// The linker's --wrap leads the library's calls here.
extern "C" {
// The linker resolves the __real_ names to the system's own functions. Calling the plain names
// from the wrappers would lead back into the wrappers.
decltype(pthread_create) __real_pthread_create;
decltype(sem_init) __real_sem_init;

// Refusal is the returned error number, as pthread_create reports it, and not a value in errno.
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                          void* argument) {
    return is_granted(threads_left) ? __real_pthread_create(thread, attributes, body, argument)
                                    : EAGAIN;
}

// Unlike thread creation, sem_init reports failure as -1. A refusal here leaves errno untouched.
int __wrap_sem_init(sem_t* semaphore, int shared, unsigned value) {
    return is_granted(semaphores_left) ? __real_sem_init(semaphore, shared, value) : -1;
}
}

namespace kovra::test {
namespace {

using testing::Contains;
using testing::ContainsRegex;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class Failures : public testing::Test {
protected:
    // The limits are globals that outlive the fixture, so a test that leaves one at 0 would starve
    // the next test in the same process.
    void TearDown() override { threads_left = semaphores_left = -1; }

    // Every run starts from a cleared host and ends with the checks that hold for good and failed
    // runs alike: no live allocation, and each recorded preview flag at desc_done or beyond. A run
    // that recorded no flags passes the second check. The host keeps its counts and messages
    // afterwards, for the caller to read before the next run clears them.
    encode_result run(int failing_allocation = -1) {
        host = {};
        host.failing_allocation = failing_allocation;
        encode_result result = encode(job, frames);
        EXPECT_EQ(host.live_allocations, 0);
        EXPECT_THAT(result.preview_flags, Each(testing::Ge(desc_done)));
        return result;
    }

    // A refused start has to explain itself exactly once: silence fails here, and so does a second
    // error that merely follows from the first.
    void expect_failed_start() {
        EXPECT_FALSE(run().started);
        EXPECT_THAT(host.errors, SizeIs(1));
    }

    encode_job job{preset(video_type_dvd, 32, 256)};
    const clip frames = make_clip(32, 256, {{.frames = 16}});
};

// The first run leaves the first pass's files in the folder and the second reads them, so the
// expected stream and the allocation count both belong to a second pass. Each failing run is then
// a second pass too.
TEST_F(Failures, EachAllocationInTurn) {
    const scratch_folder folder;
    job.init_flags = multipass_internal;
    run();
    const bytes expected = run().stream;
    // Taken before the loop, because the next run clears the host and its count.
    const int count = host.allocations;
    for (int failing = 0; failing < count; ++failing) {
        EXPECT_FALSE(run(failing).started) << failing;
        // When the very first allocation fails, no message is expected, only the failed start;
        // from the second on there has to be exactly one.
        EXPECT_THAT(host.errors, SizeIs(failing == 0 ? 0 : 1)) << failing;
    }
    // A failing run that had rewritten or removed the pass files would show here as a different
    // stream.
    EXPECT_TRUE(run().stream == expected) << "The first pass has suffered";
}

TEST_F(Failures, NothingIsAllocatedPerPicture) {
    run();
    const int count = host.allocations;
    // This encode bypasses run(), so the host is cleared by hand; the count of 16 frames is then
    // compared with that of a run with none.
    host = {};
    encode(job, {});
    EXPECT_EQ(host.allocations, count);
}

TEST_F(Failures, TheOutputAtEachPoint) {
    job.sink.buffer_bytes = 4096;
    const encode_result sound = run();
    // Each pair joins the sink's failure index with the number of such calls in the sound run, so
    // the loop fails every buffer request and then every commit once. The pointers lead into the
    // fixture's job, which run() encodes.
    for (const auto& [failing, count] : {std::pair{&job.sink.failing_buffer, sound.buffers},
                                         {&job.sink.failing_commit, sound.commits}}) {
        for (*failing = 0; *failing < count; ++*failing) {
            const encode_result result = run();
            EXPECT_THAT(host.errors, ElementsAre(ContainsRegex("^V00[67]:")))
                << *failing << " of " << count;
            EXPECT_TRUE(std::ranges::is_sorted(result.frame_results)) << "Failure is final";
            // Only as many bytes are compared as the failed run delivered: they have to be the
            // beginning of the sound stream, and none at all will do.
            EXPECT_TRUE(
                std::equal(result.stream.begin(), result.stream.end(), sound.stream.begin()));
        }
        *failing = -1;
    }
}

// The delay before the failing first commit gives the host time to run ahead and wait. Its call
// must then return with a failure instead of waiting for ever.
TEST_F(Failures, TheOutputWhileTheHostWaitsForABuffer) {
    job.sink.failing_commit = 0;
    job.sink.before_commit = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    EXPECT_THAT(run().frame_results, Contains(kovra_failed));
    EXPECT_THAT(host.errors, SizeIs(1));
}

// Each cause is tried alone, which is why the previous limit is lifted before the next one is set.
// With 0 and 1 semaphores granted, first the first and then the second one is refused.
TEST_F(Failures, WhatTheStartCannotDoWithout) {
    for (const int granted : {0, 1}) {
        semaphores_left = granted;
        expect_failed_start();
    }
    semaphores_left = -1;
    threads_left = 0;
    expect_failed_start();
    threads_left = -1;
    job.sink.buffer_bytes = 1024;
    expect_failed_start();
}

// From the fifth on, thread creations are refused. Unlike the encoder thread, helpers can be done
// without: no error may appear.
TEST_F(Failures, BandsWithoutThreadsGiveTheSameStream) {
    const bytes expected = run().stream;
    threads_left = 4;
    EXPECT_TRUE(run().stream == expected);
    EXPECT_THAT(host.errors, IsEmpty());
}

TEST_F(Failures, PassFilesThatCannotBeWrittenOrRead) {
    const scratch_folder folder;
    const bytes one_pass = run().stream;
    job.init_flags = multipass_internal;
    // A link into a folder that does not exist makes opening the file fail, even for a user whom
    // file permissions would not stop. The run has to fall back to the one-pass stream with a
    // warning.
    std::filesystem::create_symlink("missing/folder", "vbrdata.md0");
    EXPECT_TRUE(run().stream == one_pass);
    EXPECT_THAT(host.warnings, SizeIs(1));

    std::filesystem::remove("vbrdata.md0");
    // With the link gone, this run leaves a good first pass, so the failure that follows is due to
    // the second file alone.
    run();
    std::filesystem::create_symlink("missing/folder", "vbrdata.md1");
    expect_failed_start();

    std::filesystem::remove("vbrdata.md1");
    write_file("vbrdata.md0", bytes(480, 0xEE));
    expect_failed_start();
}

/// The processors that the tests may run on.
const cpu_set_t& allowed_processors() {
    // Read once and kept, since use_processors() narrows the very mask that sched_getaffinity
    // reports.
    static const cpu_set_t allowed = [] {
        cpu_set_t set;
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    return allowed;
}

/// Lets this thread, and the threads that it starts, run on the first `count` processors only.
/// False when there are fewer.
bool use_processors(int count) {
    const cpu_set_t& allowed = allowed_processors();
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &chosen);
    }
    // With too few processors the mask is left as it was. From allowed processors 0, 2 and 3, a
    // count of 2 chooses 0 and 2.
    return CPU_COUNT(&chosen) == count && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// The processors set the number of bands, and so the stream; how many threads share the work of
// the bands, and in what order, must change nothing.
TEST(Threads, AllOfThemWriteWhatTheEncoderThreadAloneWrites) {
    const clip frames = make_clip(176, 288, {{.frames = 10}, {.frames = 6, .seed = 3}});
    const auto adjusted = [](int video_type, auto adjust) {
        tarsk_settings settings = preset(video_type, 176, 288);
        adjust(settings);
        return settings;
    };
    // Pictures are estimated while others are coded, and some frames repeat filtered ones.
    const auto repeats = [](int frame, frame_call& call) {
        // Among the 16 frames these are 4 and 11.
        if (frame % 7 == 4) call = {nullptr, 0, 0, 0, 0, frame_no_data};
    };
    const encode_job configurations[] = {
        {preset(video_type_dvd, 176, 288)},
        {adjusted(video_type_dvd, [](auto& s) { kovraVideoPerformance(&s, 1, 16); })},
        {adjusted(video_type_mpeg1, [](auto& s) { set_search_mode(s, 14, true); })},
        {adjusted(video_type_mpeg2, [](auto& s) { set_422(s), set_fixed_quantiser(s, 3); })},
        {.settings = adjusted(video_type_dvd, [](auto& s) { s.encoder_options |= opt_prefilter; }),
         .adjust_call = repeats},
    };
    for (const int processors : {1, 2, 3, 5, 8, 12}) {
        if (!use_processors(processors)) continue;
        for (const encode_job& job : configurations) {
            const tarsk_settings& settings = job.settings;
            threads_left = 1;  // The encoder thread's.
            const bytes alone = encode(job, frames).stream;
            threads_left = -1;
            EXPECT_TRUE(encode(job, frames).stream == alone)
                << processors << " processors, type " << settings.mpeg_type;
        }
    }
    // The mask belongs to this thread and would otherwise narrow every later test.
    sched_setaffinity(0, sizeof(cpu_set_t), &allowed_processors());
}

TEST(Instances, EightAtOnceWriteWhatEachWritesAlone) {
    std::vector<encode_job> jobs;
    std::vector<bytes> expected;
    const clip frames = make_clip(64, 144, {{.frames = 9}, {.frames = 9, .seed = 2}});
    for (int index = 0; index < 8; ++index) {
        tarsk_settings settings = preset(index % 5, 64, 144);
        settings.load_intra_quantiser_matrix = 1;
        // Every instance has its own matrix: index 0 sets entry 1 to 1, index 7 sets entry 8 to
        // 141. Tables shared between instances would therefore change somebody's stream.
        settings.intra_quantiser_matrix[1 + index] = 1 + 20 * index;
        settings.encoder_options = index << 4 & (opt_scene_cut | opt_scene_analysis);
        kovraVideoPerformance(&settings, index % 2, 6 * index);
        expected.push_back(
            encode(jobs.emplace_back(encode_job{settings, index % 6}), frames).stream);
        ASSERT_THAT(expected.back(), Not(IsEmpty()));
    }
    // Declared after the jobs, clips and streams that the threads refer to, so it is destroyed
    // first, and a jthread joins on destruction.
    std::vector<std::jthread> hosts;
    for (int index = 0; index < 8; ++index) {
        hosts.emplace_back([&, index] {
            EXPECT_TRUE(encode(jobs[index], frames).stream == expected[index]) << index;
        });
    }
}

}  // namespace
}  // namespace kovra::test
