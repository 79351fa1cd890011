// Random settings, footage and calls, judged by the decoders. KOVRA_SWEEP=<first seed>:<count>
// repeats a failure or makes a longer run.
#include <random>

#include "support/decoders.h"
#include "support/random_runs.h"

namespace kovra::test {
namespace {

/// False when the settings are refused.
bool run_seed(unsigned seed) {
    bytes source(16384);
    std::ranges::generate(source, std::mt19937(seed));
    choices choose(source);
    const bool is_long = seed % 13 == 0;  // Long enough for every ring to wrap.
    encode_job job{random_settings(choose, is_long ? 32 : 160)};
    job.settings.write_sequence_header = 1;  // Else the stream may be the sequel of another.
    encoder_instance* const accepted = kovraVideoNew(nullptr, &job.settings, 0, 0, 0, 0);
    kovraVideoFree(accepted);
    if (accepted == nullptr) return false;

    const clip frames = random_clip(choose, job.settings, is_long ? 1200 : 24);
    memory_store store;
    const bool has_passes = choose.one_in(4);
    const random_calls calls(choose, job, static_cast<int>(frames.size()));
    if (has_passes) {
        use_store(job, store);
        encode(job, frames);
    }
    // Inverse transforms may differ by 1, and over a GOP far longer than any preset's that adds up.
    encode_and_verify(job, frames, is_long && job.settings.i_frame_distance > 18 ? 40 : 50);
    return true;
}

class Sweep : public testing::TestWithParam<unsigned> {};

constexpr unsigned shards = 8;

TEST_P(Sweep, AcceptedRunsDecodeToTheirReconstruction) {
    unsigned first = 0;
    unsigned count = 160;
    if (const char* range = std::getenv("KOVRA_SWEEP")) std::sscanf(range, "%u:%u", &first, &count);
    unsigned accepted = 0;
    for (unsigned seed = first + GetParam(); seed < first + count; seed += shards) {
        SCOPED_TRACE("KOVRA_SWEEP=" + std::to_string(seed) + ":1");
        accepted += run_seed(seed) ? 1 : 0;
    }
    std::printf("%u settings were accepted\n", accepted);
    EXPECT_GE(accepted, count / shards / 2);
}

INSTANTIATE_TEST_SUITE_P(Shards, Sweep, testing::Range(0U, shards));

}  // namespace
}  // namespace kovra::test
