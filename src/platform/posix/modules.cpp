// The switch is an environment variable, and modules come through the dynamic linker.
#include "platform/modules.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kovra {
namespace {

/// The linker's own record of the folder, which a later change of directory does not affect.
bool find_own_folder(char (&folder)[PATH_MAX]) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&settings_dialog_requested), &info) == 0) return false;
    void* const self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (self == nullptr) return false;
    const bool found = dlinfo(self, RTLD_DI_ORIGIN, folder) == 0 && folder[0] == '/';
    dlclose(self);
    return found;
}

}  // namespace

bool settings_dialog_requested() {
    const char* const value = std::getenv("KOVRENC_DISPLAYSETTINGS");
    return value != nullptr && std::strtol(value, nullptr, 10) != 0;
}

sibling_module::sibling_module(const char* name) {
    char folder[PATH_MAX] = "";
    char path[PATH_MAX];
    if (!find_own_folder(folder)) return;
    const int length = std::snprintf(path, sizeof path, "%s/lib%s.so", folder, name);
    if (length > 0 && length < PATH_MAX) handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

sibling_module::~sibling_module() {
    if (handle_ != nullptr) dlclose(handle_);
}

kovra_function sibling_module::find(const char* function) const {
    return handle_ ? reinterpret_cast<kovra_function>(dlsym(handle_, function)) : nullptr;
}

}  // namespace kovra
