// The motion-search part of the settings.
#pragma once

#include "kovrenc/kovrenc.h"
#include "platform/numbers.h"

namespace kovra {

constexpr u8 motion_search_flags_of(int search_mode, bool halfpel) {
    return static_cast<u8>(2 * search_mode + (halfpel ? 1 : 0));
}

/// Fills `motion_data` for motion of up to the given pixels from one frame to the next.
void set_search_ranges(tarsk_settings& settings, i64 horizontal_step, i64 vertical_step);

}  // namespace kovra
