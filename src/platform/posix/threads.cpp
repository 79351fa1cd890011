// Threads and semaphores on POSIX systems.
#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace kovra {

// Implements threads with pthreads, semaphores with sem_t, and processor counts with the
// scheduler's mask or sysconf. start stores the routine in the thread object and passes that
// object to run, which calls it, so the object must stay in place until join. A non-null body_
// doubles as the mark that there is a thread to join. A semaphore needs a successful create before
// wait or release.
struct thread_entry {
    static void* run(void* started) {
        const auto* self = static_cast<const thread*>(started);
        self->body_(self->argument_);
        return nullptr;
    }
};

bool thread::start(routine body, void* argument, stack size) {
    static_assert(sizeof(pthread_t) == sizeof handle_);
    // Both members are set before pthread_create, because the new thread may read them at once.
    body_ = body;
    argument_ = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The C library keeps small stacks for reuse, while a few full ones overflow its cache.
    if (size == stack::modest) pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t created{};
    if (pthread_create(&created, &attributes, thread_entry::run, this) != 0) body_ = nullptr;
    pthread_attr_destroy(&attributes);
    handle_ = created;
    return joinable();
}

void thread::join() {
    if (joinable()) pthread_join(handle_, nullptr);
    body_ = nullptr;
}

// POSIX semaphores take no maximum of their own; the 0 keeps the semaphore private to this
// process.
bool semaphore::create(int initial, int /*maximum*/) {
    static_assert(sizeof(sem_t) <= sizeof native_);
    open_ = sem_init(reinterpret_cast<sem_t*>(native_), 0, initial) == 0;
    return open_;
}

void semaphore::wait() {
    // The host's signals may interrupt the wait.
    while (sem_wait(reinterpret_cast<sem_t*>(native_)) != 0 && errno == EINTR) {
    }
}

void semaphore::release() {
    sem_post(reinterpret_cast<sem_t*>(native_));
}

void semaphore::close() {
    if (open_) sem_destroy(reinterpret_cast<sem_t*>(native_));
    // Clearing the flag makes a second close, such as the destructor's, do nothing.
    open_ = false;
}

int count_cpus(cpu_set which) {
    cpu_set_t allowed;
    if (which == cpu_set::available && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return CPU_COUNT(&allowed);
    }
    const long count =
        sysconf(which == cpu_set::installed ? _SC_NPROCESSORS_CONF : _SC_NPROCESSORS_ONLN);
    // sysconf reports failure as -1, which becomes 1 here.
    return std::max(static_cast<int>(count), 1);
}

void sleep_milliseconds(int milliseconds) {
    // The nanosecond part must stay below one second: 1500 ms gives 1 s and 500000000 ns.
    const timespec duration = {milliseconds / 1000, milliseconds % 1000 * 1000000L};
    nanosleep(&duration, nullptr);
}

void yield_processor() {
    sched_yield();
}

}  // namespace kovra
