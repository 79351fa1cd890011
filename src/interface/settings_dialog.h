// The settings dialog, a component outside this library that a user may put beside it.
#pragma once

#include "kovrenc/kovrenc.h"

namespace kovra {

/// True when the dialog was there and has replaced `settings` by its edits.
bool show_settings_dialog(tarsk_settings& settings);

}  // namespace kovra
