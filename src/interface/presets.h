// The rules of the presets that other settings code shares.
#pragma once

#include "kovrenc/kovrenc.h"
#include "platform/numbers.h"

namespace kovra {

inline bool is_mpeg1(const tarsk_settings& settings) {
    return settings.mpeg_type < video_type_mpeg2;
}

/// The record's buffer size, or one that suits its type, rate and level when it names none.
int default_vbv_buffer_size(const tarsk_settings& settings);

}  // namespace kovra
