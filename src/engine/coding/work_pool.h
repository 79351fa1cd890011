// The threads that share a picture's work with the one that codes it. They live for the run and
// wait for work between pictures; they never call the host.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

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

    /// A semaphore that only thread `thread` waits on, to sleep until another wakes it.
    [[nodiscard]] semaphore& parking(int thread) { return parking_[thread]; }

    /// Runs `work` on every thread of the pool, this one included, and returns when all are done.
    /// What the threads wrote is then visible to the caller, and what the caller wrote before is
    /// visible to them.
    void run(routine work, void* context) {
        launch(work, context);
        join();
    }

    /// Starts `work` on the helpers alone, while this thread goes on with something else.
    void launch(routine work, void* context);
    /// Has this thread take part in the work launched last, and returns when it is done.
    void join();

private:
    struct helper {
        work_pool* pool;
        int index;
        semaphore go;
        thread worker;
    };

    static void helper_loop(void* argument);

    std::array<helper, most_work_threads - 1> helpers_;
    std::array<semaphore, most_work_threads> parking_;
    int helper_count_ = 0;
    semaphore done_;
    routine work_ = nullptr;
    void* context_ = nullptr;
    bool stopping_ = false;     ///< Written before the helpers' `go`, read after it.
    bool is_launched_ = false;  ///< Work is launched and not joined yet.
};

inline constexpr std::size_t cache_line = 64;

/// Hands out the numbers 0, 1, ... to whichever thread asks next.
class ticket_counter {
public:
    ticket_counter() = default;
    explicit ticket_counter(int count) : count_(count) {}

    void reset(int count) {
        next_.store(0, std::memory_order_relaxed);
        count_ = count;
    }

    /// False when every number has been handed out.
    bool take(int& ticket) {
        ticket = next_.fetch_add(1, std::memory_order_relaxed);
        return ticket < count_;
    }

private:
    std::atomic<int> next_ = 0;
    int count_ = 0;
    [[maybe_unused]] std::array<char, cache_line - sizeof(int) * 2>
        apart_{};  ///< Keeps others off its line.
};

/// How far a piece of work has come, for any of the pool's threads that have to stay behind it.
/// Each follower spins a while, and then sleeps on its own parking semaphore until the mark moves
/// on.
class progress_mark {
public:
    void reset() { done_.store(0, std::memory_order_relaxed); }

    void advance_to(int done, work_pool& pool) {
        done_.store(done);
        for (std::uint32_t sleeping = sleepers_.exchange(0); sleeping != 0;
             sleeping &= sleeping - 1) {
            pool.parking(std::countr_zero(sleeping)).release();
        }
    }

    /// How far it has come: a hint, since it may go on at once.
    [[nodiscard]] int reached() const { return done_.load(std::memory_order_relaxed); }

    /// Returns once at least `done` has been reached; what was written before then is visible.
    void wait_for(int done, work_pool& pool, int thread) {
        for (int spins = 0; spins < 4096; ++spins) {
            if (done_.load(std::memory_order_acquire) >= done) return;
            relax_while_spinning();
        }
        semaphore& parking = pool.parking(thread);
        const std::uint32_t mine = std::uint32_t{1} << thread;
        for (;;) {
            // Seen as a sleeper before looking again: an advance after the look wakes it.
            sleepers_.fetch_or(mine);
            if (done_.load() >= done) {
                // Unless the mark has woken it already, and its release is on the way.
                if ((sleepers_.fetch_and(~mine) & mine) == 0) parking.wait();
                return;
            }
            parking.wait();
            if (done_.load(std::memory_order_acquire) >= done) return;
        }
    }

private:
    std::atomic<int> done_ = 0;
    std::atomic<std::uint32_t> sleepers_ = 0;  ///< A bit for each thread that sleeps.
    static_assert(most_work_threads <= 32);
    // 64 bytes from one to the next: a line holds only one. The host's memory is aligned to 8
    // bytes only, so alignas would not do.
    [[maybe_unused]] std::array<char, cache_line - 2 * sizeof(int)> apart_{};
};

}  // namespace kovra
