// The levels that this processor, real or emulated, can run.
#pragma once

#include <vector>

#include "kernels/kernel_table.h"

namespace kovra::test {

/// The `cpu_flags` of each SIMD level.
inline std::vector<u32> runnable_levels() {
    std::vector<u32> levels;
    for (const u32 added :
         {0U + cpu_mmx, 0U + cpu_3dnow, 0U + cpu_mmxext, 0U + (cpu_mmxext | cpu_sse2)}) {
        // On x86-64 every level is made of SSE2 instructions.
        if (sizeof(void*) == 8 || (probe_cpu_flags() & added) == added)
            levels.push_back(cpu_mmx | added);
    }
    return levels;
}

inline void ignore_message(const char* /*format*/, ...) {}

inline kernel_table kernels_for(u32 cpu_flags, bool mpeg1 = false) {
    host_services silent{};
    silent.inf_printf = ignore_message;
    return install_block_kernels({cpu_flags, mpeg1, true}, silent);
}

}  // namespace kovra::test
