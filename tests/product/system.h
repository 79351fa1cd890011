/* What the loading host needs of its system. */
#pragma once

#include <kovrenc/kovrenc.h>

void set_dialog_switch(const char* value);
kovra_function find_function(const char* library, const char* name);
