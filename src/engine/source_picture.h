// What is done to a queued frame, in its own buffer, before it is coded.
#pragma once

#include "engine/instance.h"

namespace kovra {

/// Gives a frame that came without a picture the nearest earlier one. Leaves other frames alone.
void fill_repeated_frame(encoder_instance& encoder, queue_index index);

/// Runs the filters that the settings and the frame's flags ask for on a picture of the host's.
void prepare_source_picture(const encoder_settings& settings, const frame_buffer& frame);

/// Whether prepare_source_picture changes the frame's picture.
[[nodiscard]] bool is_changed_by_prefilters(const encoder_settings& settings,
                                            const frame_buffer& frame);

}  // namespace kovra
