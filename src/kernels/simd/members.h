// The SIMD members by level. Each level keeps those of the one below where it has nothing better.
#pragma once

#include "kernels/kernel_table.h"

namespace kovra {

void install_mmx_members(kernel_table& table, bool mpeg1);
void install_sse_members(kernel_table& table);
void install_sse2_members(kernel_table& table);

}  // namespace kovra
