// From the host's settings record to the engine's form of it.
#pragma once

#include "engine/settings.h"

namespace kovra {

/// For a record that has passed the checks: false, after a message, when it asks for what no
/// numbered rule forbids but no encoder can do.
[[nodiscard]] bool is_codable(const tarsk_settings& record, kovra_message_function err_printf);

/// For a codable record. Fields that the checks leave unguarded are brought into their range.
encoder_settings apply_settings(const tarsk_settings& record);

}  // namespace kovra
