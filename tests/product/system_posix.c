/* Keeps the switch in the process environment and finds functions through dlopen; the macro must
   precede every include. */
#define _POSIX_C_SOURCE 200809L
#include <dlfcn.h>
#include <stdlib.h>

#include "system.h"

void set_dialog_switch(const char* value) {
    setenv("KOVRENC_DISPLAYSETTINGS", value, 1);
}

kovra_function find_function(const char* library, const char* name) {
    return (kovra_function)(uintptr_t)dlsym(dlopen(library, RTLD_NOW), name);
}
