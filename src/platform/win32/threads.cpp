// Threads and semaphores on Windows.
#include "platform/threads.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace kovra {
namespace {

// Implements threads, semaphores and processor counts with kernel objects. A thread's handle is
// kept as an integer and a semaphore's as bytes in native_, which lets the shared header do
// without Windows types; this function reads the latter back. start hands the thread object itself
// to thread_entry::run, so it must not go away before join.
HANDLE handle_in(const unsigned char* storage) {
    HANDLE handle = nullptr;
    std::memcpy(&handle, storage, sizeof handle);
    return handle;
}

}  // namespace

struct thread_entry {
    static DWORD WINAPI run(void* started) {
        const auto* self = static_cast<const thread*>(started);
        self->body_(self->argument_);
        return 0;
    }
};

// The default stack is small already.
bool thread::start(routine body, void* argument, stack /*size*/) {
    // The new thread reads both members through `this`, so they are set before it is created.
    body_ = body;
    argument_ = argument;
    handle_ = reinterpret_cast<std::uintptr_t>(
        CreateThread(nullptr, 0, thread_entry::run, this, 0, nullptr));
    if (handle_ == 0) body_ = nullptr;
    return joinable();
}

void thread::join() {
    if (!joinable()) return;
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), INFINITE);
    // Waiting does not free the handle; it is closed here, once, as the cleared body_ turns later
    // calls away.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    body_ = nullptr;
}

bool semaphore::create(int initial, int maximum) {
    HANDLE handle = CreateSemaphoreA(nullptr, initial, maximum, nullptr);
    std::memcpy(native_, &handle, sizeof handle);
    open_ = handle != nullptr;
    return open_;
}

void semaphore::wait() {
    WaitForSingleObject(handle_in(native_), INFINITE);
}

void semaphore::release() {
    ReleaseSemaphore(handle_in(native_), 1, nullptr);
}

void semaphore::close() {
    if (open_) CloseHandle(handle_in(native_));
    open_ = false;
}

int count_cpus(cpu_set which) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    if (which == cpu_set::installed) return static_cast<int>(system.dwNumberOfProcessors);

    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    const bool by_affinity =
        which == cpu_set::available &&
        GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask);
    // Each set bit is one processor, so a mask of 0x0F gives 4. If the affinity query fails, the
    // system's active mask is counted instead.
    return std::max(std::popcount(by_affinity ? process_mask : system.dwActiveProcessorMask), 1);
}

void sleep_milliseconds(int milliseconds) {
    // Sleep takes an unsigned count, so the argument must not be negative.
    Sleep(milliseconds);
}

void yield_processor() {
    SwitchToThread();
}

}  // namespace kovra
