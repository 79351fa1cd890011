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

    /// Runs `body(argument)` on a new thread. False when the system refuses one.
    [[nodiscard]] bool start(routine body, void* argument);

    /// Waits for the thread to end. Does nothing when none was started.
    void join();

    [[nodiscard]] bool joinable() const { return body_ != nullptr; }

private:
    friend struct thread_entry;

    routine body_ = nullptr;
    void* argument_ = nullptr;
    std::uintptr_t handle_ = 0;
};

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

}  // namespace kovra
