// A picture buffer of the pool, and what travels with the frame in it.
#pragma once

#include <atomic>

#include "engine/planning/plan_ring.h"
#include "picture/planes.h"
#include "platform/host_services.h"

namespace kovra {

enum buffer_state : u32 {
    buffer_free = 0,
    buffer_copied = 0x08,    ///< The picture was filled in from an earlier frame.
    buffer_no_data = 0x10,   ///< Queued without a picture of its own.
    buffer_has_data = 0x20,  ///< Holds a picture.
    buffer_kept = 0x40,      ///< The frame after it will need its picture.
};

/// A descriptor that the host has lent for a preview. It is handed back exactly once.
class preview_request {
public:
    preview_request() = default;
    explicit preview_request(frame_descriptor* descriptor) : descriptor_(descriptor) {}

    [[nodiscard]] const frame_descriptor* descriptor() const { return descriptor_; }

    /// The host may be polling on another thread, so the pixels are published with the flags.
    void hand_back(bool has_picture = false) {
        if (descriptor_ == nullptr) return;
        std::atomic_ref(descriptor_->flags)
            .fetch_or(has_picture ? desc_has_picture | desc_done : desc_done,
                      std::memory_order_release);
        descriptor_ = nullptr;
    }

private:
    frame_descriptor* descriptor_ = nullptr;
};

struct preview_requests {
    preview_request preview_source;
    preview_request preview_recon;

    void hand_back() {
        preview_source.hand_back();
        preview_recon.hand_back();
    }
};

struct frame_buffer {
    /// The host's thread owns a free buffer; the encoder thread owns one that was handed over.
    std::atomic<u32> state;
    u32 put_flags;
    int input_frame_number;
    bool is_prefiltered;  ///< Set by the encoder thread once it has pre-filtered the picture.
    host_ptr<u8[]> alloc;
    planar_picture picture;  ///< All of the planes, padding included.
    preview_requests previews;
    frame_requests frame_info;

    [[nodiscard]] bool is(buffer_state bit) const { return (state & bit) != 0; }
};

/// Gives the buffer black planes of this size, both multiples of 16. False when memory is short.
[[nodiscard]] bool alloc_frame_buffer(frame_buffer& buffer, const host_services& host, int width,
                                      int height, chroma_sampling chroma_format);

/// Paints everything black but the given area at the top left.
void blank_outside(const planar_picture& picture, int width, int height);

}  // namespace kovra
