// Threads, counting semaphores and processor counts, on Windows and on POSIX systems.
#pragma once

#include "platform/numbers.h"

namespace kovra {

/// A thread that is joined, at the latest, when this record goes out of scope.
class thread {
public:
    using routine = void (*)(void* argument);

    thread() = default;
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;
    ~thread() { join(); }

    /// A thread that never calls the host needs little stack, and then starts in half the time.
    enum class stack { full, modest };

    /// Runs `body(argument)` on a new thread. False when the system refuses one.
    [[nodiscard]] bool start(routine body, void* argument, stack size);

    /// Waits for the thread to end. Does nothing when none was started.
    void join();

    [[nodiscard]] bool joinable() const { return body_ != nullptr; }

private:
    friend struct thread_entry;

    routine body_ = nullptr;
    void* argument_ = nullptr;
    std::uintptr_t handle_ = 0;
};

/// Threads whose frames lie at the same offset in 64 KiB evict each other's cache lines on some
/// processors, and Windows aligns all stacks so; `work`, which is not inlined, can be moved away.
/// POSIX stacks are staggered by their guard pages, and a deep one is paged out at every exit.
template <int Depth, class Work>
void call_at_stack_depth(Work work) {
#ifdef _WIN32
    u8 reserve[Depth];
    work();
    asm volatile("" : : "r"(reserve));
#else
    work();
#endif
}

/// A counting semaphore. What a thread wrote before `release` is visible after the matching `wait`.
class semaphore {
public:
    semaphore() = default;
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;
    ~semaphore() { close(); }

    /// False when the system refuses one. A release beyond `maximum` may be lost.
    [[nodiscard]] bool create(int initial, int maximum);
    void wait();
    void release();
    void close();

private:
    bool open_ = false;
    alignas(8) unsigned char native_[32] = {};
};

enum class cpu_set {
    installed = 0,  ///< The processors that the system reports.
    available = 1,  ///< Those that this process may run on.
    active = 2,     ///< Those in the system's active mask.
};

/// At least 1.
int count_cpus(cpu_set which);

void sleep_milliseconds(int milliseconds);

/// Lets another thread that is ready run on this processor, if there is one.
void yield_processor();

/// Tells the processor that the thread spins on a value that another one will change.
inline void relax_while_spinning() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

}  // namespace kovra
