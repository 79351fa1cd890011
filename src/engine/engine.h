// A run of the encoder, as the exported functions drive it. All of this is for the host's thread.
#pragma once

#include "convert_in/convert_in.h"
#include "engine/instance.h"

namespace kovra {

/// A list from the host that holds one word for each of certain flags that are set. It may be null.
struct flagged_words {
    u32 flags;
    const std::uintptr_t* words;

    /// The next word if `flag` is set, else null.
    template <class Pointer = void*>
    Pointer take(u32 flag) {
        return words && (flags & flag) ? reinterpret_cast<Pointer>(*words++) : nullptr;
    }
};

/// Completes a constructed instance and starts its thread. `start` may be null. False after a
/// message; what was allocated until then is released with the instance.
[[nodiscard]] bool start_encoder(encoder_instance& encoder, host_stream& out,
                                 const start_picture_record* start);

/// The body of every picture call. `extra` may be null. Returns kovra_ok or kovra_failed.
int queue_input_frame(encoder_instance& encoder, host_picture picture, u32 frame_flags,
                      const std::uintptr_t* extra);

/// Codes what is left, ends the stream, reports, and releases what start_encoder allocated.
void finish_encoder(encoder_instance& encoder, bool abort);

/// Lets the encoder thread, if there is one, finish the pictures in hand and end.
void stop_encoder_thread(encoder_instance& encoder);

}  // namespace kovra
