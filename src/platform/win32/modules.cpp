// The DLL's entry point, the profile switch and the Windows loader.
#include "platform/modules.h"

#include <windows.h>

#include <cstring>

namespace kovra {
namespace {

// Keeps the DLL's own handle from process attach and uses it to load libraries that lie beside the
// DLL. DllMain must therefore have run before a sibling_module is built, since a null handle would
// name the host's executable instead. The settings switch is independent of this and comes from
// the user's profile.
HMODULE own_module;

BOOL dll_entry(HMODULE module, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) own_module = module;
    return TRUE;
}

}  // namespace

bool settings_dialog_requested() {
    return GetProfileIntA("KOVRENC", "DisplaySettings", 0) != 0;
}

sibling_module::sibling_module(const char* name) {
    constexpr char ending[] = ".dll";
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(own_module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;  // Truncated: the folder is not known.
    char* const separator = std::strrchr(path, '\\');
    if (separator == nullptr) return;

    char* const file = separator + 1;
    const std::size_t name_length = std::strlen(name);
    // sizeof ending counts the terminator, so an exact fit passes: with 240 characters left, a
    // name may have 235.
    if (name_length + sizeof ending > static_cast<std::size_t>(path + MAX_PATH - file)) return;
    lstrcpyA(file, name);
    lstrcpyA(file + name_length, ending);
    handle_ = LoadLibraryA(path);
}

// Function pointers obtained through find must not be called after this.
sibling_module::~sibling_module() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

kovra_function sibling_module::find(const char* function) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<kovra_function>(
        GetProcAddress(static_cast<HMODULE>(handle_), function));
}

}  // namespace kovra

// The loader's entry point has to be a global function with this signature, so it only forwards
// into the namespace.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    return kovra::dll_entry(module, reason);
}
