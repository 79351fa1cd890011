// The figures that a finished run sends to `inf_printf`.
#pragma once

#include "engine/instance.h"

namespace kovra {

/// Averages over no pictures print as 0, and those of a picture type that did not occur as -1.
void print_run_report(const encoder_instance& encoder, int seconds);

}  // namespace kovra
