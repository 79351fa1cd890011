// The instruction-set levels that kernels are instantiated for.
//
// A level names the least that a processor must offer. On i686 its code uses nothing newer; on
// x86-64, where SSE2 is a given and MMX is slow, every level works in 128-bit registers.
#pragma once

#include "simd/instructions.h"

namespace kovra::simd {

#ifdef __x86_64__
inline constexpr bool uses_mmx_registers = false;
#else
inline constexpr bool uses_mmx_registers = true;
#endif

/// What a level may use beyond the original MMX instructions.
enum class extension { none, amd_3dnow, mmxext, sse2 };

template <extension Usable>
struct level {
    /// Bytes in a register.
    static constexpr int width = Usable == extension::sse2 ? 16 : 8;
    /// Byte averages, minima, maxima and sums of differences.
    static constexpr bool has_mmxext = Usable == extension::mmxext || Usable == extension::sse2;
    static constexpr bool has_3dnow = Usable == extension::amd_3dnow;
};

template <extension Least>
using level_with = level<uses_mmx_registers ? Least : extension::sse2>;

using mmx = level_with<extension::none>;
using amd_3dnow = level_with<extension::amd_3dnow>;
using sse = level_with<extension::mmxext>;  ///< "SSE or 3DNowExt": the integer extensions of MMX.
using sse2 = level_with<extension::sse2>;   ///< On i686, only in files named *_sse2.cpp.

/// Hands the register file back to floating-point code.
template <class Level>
KOVRA_INLINE void leave_simd() {
    if constexpr (Level::has_3dnow) {
        asm volatile("femms" ::: "memory", "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7");
    } else if constexpr (uses_mmx_registers) {
        _mm_empty();
    }
}

}  // namespace kovra::simd
