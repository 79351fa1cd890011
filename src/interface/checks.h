// The settings checks, as construction uses them.
#pragma once

#include "kovrenc/kovrenc.h"

namespace kovra {

/// The host's message function of this name, or one that does nothing.
kovra_message_function message_function_of(resource_callback resources, const char* name);

inline constexpr int lowest_constant_bit_rate = 192000;

/// What the rules allow a record that has passed them, in bits a second.
int highest_bit_rate(const tarsk_settings& settings);

}  // namespace kovra
