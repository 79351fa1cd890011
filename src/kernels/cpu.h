// The processor's features, and the kernel level that follows from them.
#pragma once

#include "platform/numbers.h"
#include "simd/levels.h"

namespace kovra {

/// Bits of `cpu_flags`.
enum cpu_flag : u32 {
    cpu_probed = 0x1,
    cpu_leaf1 = 0x2,
    cpu_ext_leaves = 0x4,
    cpu_tsc = 0x10,
    cpu_mmx = 0x20,
    cpu_cmov = 0x40,
    cpu_3dnow = 0x80,
    cpu_3dnowext = 0x100,
    cpu_mmxext = 0x200,  ///< The integer extensions of MMX, through SSE or AMD's own.
    cpu_k6_cxt = 0x800,
    cpu_mtrr = 0x1000,
    cpu_sse2 = 0x2000,
    cpu_htt = 0x4000,
};

u32 probe_cpu_flags();

/// `cpu_flags` for choosing members to run: a host can force 3DNow! on a processor without it, and
/// then gets the MMX members, which write the same bytes.
inline u32 runnable_cpu_flags(u32 cpu_flags) {
    return cpu_flags & (probe_cpu_flags() | ~u32{cpu_3dnow});
}

enum class kernel_level { plain, mmx, sse, sse2 };

constexpr kernel_level kernel_level_of(u32 cpu_flags) {
    if (cpu_flags & cpu_sse2) return kernel_level::sse2;
    if (cpu_flags & (cpu_3dnowext | cpu_mmxext)) return kernel_level::sse;
    if (cpu_flags & cpu_mmx) return kernel_level::mmx;
    return kernel_level::plain;
}

/// Due between block kernels and floating-point work: MMX shares the x87 registers.
inline void empty_mmx_state() {
    simd::leave_simd<simd::mmx>();
}

}  // namespace kovra
