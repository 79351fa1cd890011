// Moves that bypass the caches. They need the integer extensions of MMX, the wide one SSE itself.
#pragma once

#include "simd/lanes.h"

namespace kovra::simd {

KOVRA_INLINE void prefetch_once(const u8* address) {
    asm volatile("prefetchnta (%0)" : : "r"(address));
}

/// A register's worth, to a multiple of 16.
KOVRA_INLINE void stream_in_mmx_registers(u8* to, const u8* from) {
#ifdef __x86_64__
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), bytes<sse>::load(from).bits);
#else
    asm volatile("movntq %1, (%0)" : : "r"(to), "y"(bytes<sse>::load(from).bits) : "memory");
#endif
}

/// Sixteen bytes, to a multiple of 16.
KOVRA_INLINE void stream_in_sse_registers(u8* to, const u8* from) {
#ifdef __x86_64__
    stream_in_mmx_registers(to, from);
#else
    // The compiler does not know of xmm0 here, and so keeps nothing in it.
    asm volatile("movups (%1), %%xmm0\n\tmovntps %%xmm0, (%0)" : : "r"(to), "r"(from) : "memory");
#endif
}

KOVRA_INLINE void fence_streams() {
    asm volatile("sfence" ::: "memory");
}

}  // namespace kovra::simd
