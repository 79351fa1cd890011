// Helpers that follow one thread's progress see what it wrote, whether they spin or sleep.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/coding/work_pool.h"

namespace kovra::test {
namespace {

struct followed_work {
    static constexpr int steps = 64;

    work_pool* pool;
    progress_mark mark;
    std::array<int, steps> written{};
    std::array<int, most_work_threads> mismatches{};
};

TEST(ProgressMark, EveryFollowerSeesWhatWasWrittenBeforeTheMarkItWaitedFor) {
    work_pool pool;
    pool.start(6);
    ASSERT_GT(pool.threads(), 2) << "the system refused the helpers";
    followed_work work{.pool = &pool};
    pool.run(
        [](void* context, int thread) {
            auto& shared = *static_cast<followed_work*>(context);
            for (int step = 1; step <= followed_work::steps; ++step) {
                if (thread == 0) {
                    shared.written[step - 1] = step;
                    shared.mark.advance_to(step, *shared.pool);
                    // Long enough now and then for the followers to give up spinning and sleep.
                    if (step % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
                } else {
                    shared.mark.wait_for(step, *shared.pool, thread);
                    if (shared.written[step - 1] != step) ++shared.mismatches[thread];
                }
            }
        },
        &work);
    for (const int count : work.mismatches) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace kovra::test
