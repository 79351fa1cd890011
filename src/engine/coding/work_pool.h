// The threads that share a picture's work with the one that codes it. They live for the run and
// wait for work between pictures; they never call the host.
#pragma once

#include <array>
#include <atomic>

#include "platform/threads.h"

namespace kovra {

/// The most threads that take part in a picture's work, the coding thread included.
inline constexpr int most_work_threads = 16;

class work_pool {
public:
    /// `work(context, thread)` for thread 0, the caller, up to threads() - 1.
    using routine = void (*)(void* context, int thread);

    work_pool() = default;
    work_pool(const work_pool&) = delete;
    work_pool& operator=(const work_pool&) = delete;
    ~work_pool() { stop(); }

    /// Starts helpers until `threads` take part, or fewer when the system refuses them.
    void start(int threads);
    void stop();

    [[nodiscard]] int threads() const { return helper_count_ + 1; }

    /// Runs `work` on every thread of the pool, this one included, and returns when all are done.
    /// What the threads wrote is then visible to the caller, and what the caller wrote before is
    /// visible to them.
    void run(routine work, void* context);

private:
    struct helper {
        work_pool* pool;
        int index;
        semaphore go;
        thread worker;
    };

    static void helper_loop(void* argument);

    std::array<helper, most_work_threads - 1> helpers_;
    int helper_count_ = 0;
    semaphore done_;
    routine work_ = nullptr;
    void* context_ = nullptr;
    bool stopping_ = false;  ///< Written before the helpers' `go`, read after it.
};

/// Hands out the numbers 0, 1, ... to whichever thread asks next.
class ticket_counter {
public:
    explicit ticket_counter(int count) : count_(count) {}

    /// False when every number has been handed out.
    bool take(int& ticket) {
        ticket = next_.fetch_add(1, std::memory_order_relaxed);
        return ticket < count_;
    }

private:
    alignas(64) std::atomic<int> next_ = 0;
    int count_;
};

/// How far a piece of work has come, for the work that has to stay behind it.
class progress_mark {
public:
    void reset() { done_.store(0, std::memory_order_relaxed); }
    void advance_to(int done) { done_.store(done, std::memory_order_release); }
    /// How far it has come: a hint, since it may go on at once.
    [[nodiscard]] int reached() const { return done_.load(std::memory_order_relaxed); }

    /// Returns once at least `done` has been reached; what was written before then is visible.
    void wait_for(int done) const {
        for (int spins = 0; done_.load(std::memory_order_acquire) < done; ++spins) {
            if (spins < 64) {
                relax_while_spinning();
            } else {
                yield_processor();
            }
        }
    }

private:
    alignas(64) std::atomic<int> done_ = 0;
};

}  // namespace kovra
