// Loads the dialog and calls it with a copy of the settings.
#include "interface/settings_dialog.h"

#include <cstdint>

#include "platform/modules.h"

namespace kovra {

bool show_settings_dialog(tarsk_settings& settings) {
    using dialog_entry = int (*)(dialog_buffer*, std::intptr_t, int, std::intptr_t);
    constexpr int dialog_number = 103;

    const sibling_module panel("kovrpanel");
    const auto dialog = reinterpret_cast<dialog_entry>(panel.find("kovraDialog"));
    if (dialog == nullptr) return false;

    dialog_buffer buffer{};
    buffer.settings = settings;
    buffer.marker = -1;
    if (dialog(&buffer, 0, dialog_number, 0) != 0) return false;
    settings = buffer.settings;
    return true;
}

}  // namespace kovra
