// The pool and the ring.
#include "engine/frame_queue.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>

namespace kovra {

bool allocate_pool(frame_queue& queue, const host_services& host, const picture_geometry& geometry,
                   int p_frame_distance) {
    // A distance of 3 gives 9 buffers; from 7 on the limit of 17 holds. The lent buffers follow
    // directly behind this count, where planes_of looks for them.
    queue.frame_buffer_count = std::min(2 * p_frame_distance + 3, frame_queue::most_queued_frames);
    const std::span buffers(queue.frame_buffers.data(),
                            queue.frame_buffer_count + frame_queue::lent_buffer_count);
    return std::ranges::all_of(buffers, [&](frame_buffer& buffer) {
        return alloc_frame_buffer(buffer, host, geometry.width16, geometry.height16,
                                  geometry.chroma_format);
    });
}

// Goes through the whole array, also past the buffers in use and after a failed allocation; empty
// entries have nothing to hand back or free.
void release_pool(frame_queue& queue) {
    for (frame_buffer& buffer : queue.frame_buffers) {
        buffer.previews.hand_back();
        buffer.alloc.reset();
    }
    queue.sem_frames_queued.close();
    queue.sem_free_buffers.close();
}

// The buffer stays marked free until enqueue_frame, so a second call before that would return the
// same one. Lent buffers are outside the searched span.
frame_buffer& find_free_buffer(frame_queue& queue) {
    for (;;) {
        for (frame_buffer& buffer :
             std::span(queue.frame_buffers.data(), queue.frame_buffer_count)) {
            if (buffer.state == buffer_free) return buffer;
        }
        std::puts("ERR: no free framebuffer in queue");
        sleep_milliseconds(10);
    }
}

// The frame is not yet visible to the encoder thread, which reads only up to `idx_queue_write`.
void enqueue_frame(frame_queue& queue, frame_buffer& buffer, buffer_state state) {
    frame_buffer*& slot = queue[queue.idx_queue_in++];
    if (slot != nullptr) std::puts("ERR: next place in src_frame_queue is not free");
    buffer.state = state;
    slot = &buffer;
}

void release_frame_buffer(frame_queue& queue, queue_index index) {
    // Emptying the slot makes a repeated release harmless.
    frame_buffer* const buffer = std::exchange(queue[index], nullptr);
    if (buffer == nullptr) return;
    buffer->previews.hand_back();
    buffer->frame_info = {};
    // The state changes after the clean-up, because the host's thread may take the buffer from
    // then on.
    buffer->state = buffer_free;
    queue.sem_free_buffers.release();
}

}  // namespace kovra
