// The run's pool of helper threads.
#include "engine/coding/work_pool.h"

#include <algorithm>
#include <span>
#include <utility>

namespace kovra {
namespace {

/// Threads whose stacks lie at the same offset in 64 KiB evict each other's cache lines on some
/// processors; each helper works at a depth of its own.
template <int Depth>
void at_depth(void (*loop)(void*), void* helper) {
    call_at_stack_depth<Depth>([=] { loop(helper); });
}

using depth_routine = void (*)(void (*)(void*), void*);
constexpr std::array<depth_routine, 4> depths = {at_depth<20508>, at_depth<24604>, at_depth<28700>,
                                                 at_depth<32796>};

}  // namespace

void work_pool::start(int threads) {
    stop();
    stopping_ = false;
    const int wanted = std::clamp(threads, 1, most_work_threads);
    if (wanted == 1 || !done_.create(0, most_work_threads) || !parking_[0].create(0, 1)) return;
    for (helper_count_ = 0; helper_count_ < wanted - 1; ++helper_count_) {
        helper& next = helpers_[helper_count_];
        next.pool = this;
        next.index = helper_count_ + 1;
        if (!next.go.create(0, 1)) break;
        if (!parking_[next.index].create(0, 1) ||
            !next.worker.start(helper_loop, &next, thread::stack::modest)) {
            next.go.close();
            parking_[next.index].close();
            break;
        }
    }
}

void work_pool::stop() {
    // Work that was launched and never joined ends first, on the helpers alone.
    if (std::exchange(is_launched_, false)) {
        for (int waiting = helper_count_; waiting > 0; --waiting) done_.wait();
    }
    stopping_ = true;
    for (helper& each : std::span(helpers_.data(), helper_count_)) {
        each.go.release();
        each.worker.join();
        each.go.close();
    }
    helper_count_ = 0;
    done_.close();
    for (semaphore& each : parking_) each.close();
}

void work_pool::helper_loop(void* argument) {
    auto& self = *static_cast<helper*>(argument);
    depths[self.index % depths.size()](
        [](void* started) {
            auto& me = *static_cast<helper*>(started);
            work_pool& pool = *me.pool;
            for (;;) {
                me.go.wait();
                if (pool.stopping_) return;
                pool.work_(pool.context_, me.index);
                pool.done_.release();
            }
        },
        argument);
}

void work_pool::launch(routine work, void* context) {
    work_ = work;
    context_ = context;
    is_launched_ = true;
    for (helper& each : std::span(helpers_.data(), helper_count_)) each.go.release();
}

void work_pool::join() {
    is_launched_ = false;
    work_(context_, 0);
    for (int waiting = helper_count_; waiting > 0; --waiting) done_.wait();
}

}  // namespace kovra
