// Takes one picture through all its steps, once the coding order has placed it.
#pragma once

#include "engine/instance.h"

namespace kovra {

/// Whether a B picture comes before the I picture of a closed GOP, and so must not look back.
inline bool leads_closed_gop(const picture_counters& counters, const frame_buffer& frame) {
    return counters.closed_gop && frame.input_frame_number < counters.gop_start_frame;
}

/// The coding order has set the picture's type, its place in its run and its planes.
/// `copies_still_frame` marks a copy of a reference whose two fields show the same moment. False,
/// after a message, when the output has failed.
[[nodiscard]] bool process_picture(encoder_instance& encoder, frame_buffer& frame,
                                   bool copies_still_frame);

}  // namespace kovra
