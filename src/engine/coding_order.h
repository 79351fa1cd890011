// Coding order: frames wait as B pictures until the reference after them has been coded.
#pragma once

#include "engine/instance.h"

namespace kovra {

/// The encoder thread's routine; the argument is the instance.
void encoder_thread_start(void* instance);

/// Whether the B picture `position` frames after the older reference is a copy, and of which.
[[nodiscard]] skip b_skip_mode(const encoder_instance& encoder, const frame_buffer& frame,
                               int position);

// The following return false, after a message, when coding has failed.

/// Plans the next frame that was handed over, and codes whatever that makes ready.
[[nodiscard]] bool take_next_frame(encoder_instance& encoder);

/// At the end of a run: makes the last frame a reference, if frames are still waiting.
[[nodiscard]] bool flush_held_frames(encoder_instance& encoder);

}  // namespace kovra
