/*
 * Keeps the switch in the Windows profile, which outlasts the process, and finds functions through
 * LoadLibraryA.
 */
#include <windows.h>

#include "system.h"

void set_dialog_switch(const char* value) {
    WriteProfileStringA("KOVRENC", "DisplaySettings", value);
}

kovra_function find_function(const char* library, const char* name) {
    return (kovra_function)GetProcAddress(LoadLibraryA(library), name);
}
