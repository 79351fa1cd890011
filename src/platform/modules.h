// The user's switch for the settings dialog, and the loading of the library that holds it.
#pragma once

#include "kovrenc/kovrenc.h"

namespace kovra {

bool settings_dialog_requested();

/// A library from the folder of this one, never from a search path. Unloaded at the end of scope.
class sibling_module {
public:
    /// `name` comes without the system's prefix and ending.
    explicit sibling_module(const char* name);
    sibling_module(const sibling_module&) = delete;
    sibling_module& operator=(const sibling_module&) = delete;
    ~sibling_module();

    /// Null when the module or the function is missing.
    [[nodiscard]] kovra_function find(const char* function) const;

private:
    void* handle_ = nullptr;
};

}  // namespace kovra
