// The way of frames from the host's thread to the encoder thread: a pool of buffers, and a ring
// that keeps those in use in input order. Two semaphores carry the hand-over; there is no lock.
#pragma once

#include <array>
#include <atomic>

#include "engine/frame_buffer.h"
#include "picture/geometry.h"
#include "platform/threads.h"

namespace kovra {

/// A place in the ring. It counts on for ever, and is taken modulo the ring's size.
using queue_index = u32;

struct frame_queue {
    /// Frames held back from the encoder thread until the scene detector has seen what follows.
    static constexpr u32 queue_lookahead = 2;
    static constexpr int most_queued_frames = 17;
    /// Behind the buffers for queued frames stand those that are lent out for the whole run.
    enum lent_buffer { backward_recon, forward_recon, b_recon, predictions, lent_buffer_count };

    std::array<frame_buffer, most_queued_frames + lent_buffer_count> frame_buffers;
    int frame_buffer_count;
    std::array<frame_buffer*, 128> src_frame_queue;

    // In ring order: idx_last_ref < idx_queue_read <= idx_queue_write <= idx_queue_in.
    queue_index idx_last_ref = 0;                  ///< Encoder thread: the newest reference.
    queue_index idx_queue_read = 1;                ///< Encoder thread: the next frame to take.
    std::atomic<queue_index> idx_queue_write = 1;  ///< Host: the end of the frames handed over.
    queue_index idx_queue_in = 1;                  ///< Host: the next slot to fill.

    semaphore sem_frames_queued;
    semaphore sem_free_buffers;

    frame_buffer*& operator[](queue_index index) {
        return src_frame_queue[index % src_frame_queue.size()];
    }
    [[nodiscard]] const planes& planes_of(lent_buffer role) const {
        return frame_buffers[frame_buffer_count + role].picture.planes;
    }
};

/// False when memory is short.
[[nodiscard]] bool allocate_pool(frame_queue& queue, const host_services& host,
                                 const picture_geometry& geometry, int p_frame_distance);

/// Hands back the previews still attached, and releases all pictures and both semaphores.
void release_pool(frame_queue& queue);

/// On the host's thread, after a wait on `sem_free_buffers`.
frame_buffer& find_free_buffer(frame_queue& queue);

/// On the host's thread: puts a buffer into the next slot.
void enqueue_frame(frame_queue& queue, frame_buffer& buffer, buffer_state state);

/// On the coding thread: gives the frame in a slot, if any, back to the pool.
void release_frame_buffer(frame_queue& queue, queue_index index);

}  // namespace kovra
