// Decoding and presentation times, in ticks of the 27 MHz system clock.
#pragma once

#include "engine/syntax/sequence_settings.h"
#include "picture/picture_parameters.h"

namespace kovra {

struct time_stamps {
    i64 dts;
    i64 pts;
    i64 i_picture_offset;
};

/// `coding_number` is the picture's place in coding order and `gop_number` the place in display
/// order of its GOP's first picture, both with the host's offset added.
time_stamps compute_time_stamps(const sequence_settings& sequence,
                                const picture_parameters& picture, i64 coding_number,
                                i64 gop_number);

}  // namespace kovra
