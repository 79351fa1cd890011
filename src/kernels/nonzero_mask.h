// Which values of a block are not zero.
#pragma once

#include "kernels/block.h"
#include "simd/lanes.h"

namespace kovra {

/// Bit k stands for value k.
KOVRA_INLINE u64 nonzero_mask(const block& levels) {
    u64 zeros = 0;
#ifdef __x86_64__
    using words = simd::words<simd::sse2>;
    KOVRA_UNROLL
    for (int first = 0; first < 64; first += 16) {
        const __m128i packed = simd::isa::packsswb(words::load_aligned(&levels[first]).bits,
                                                   words::load_aligned(&levels[first + 8]).bits);
        zeros |= static_cast<u64>(_mm_movemask_epi8(simd::isa::pcmpeqb(packed, words::zero().bits)))
                 << first;
    }
#else  // The first MMX processors cannot gather a bit from each lane.
    for (int index = 63; index >= 0; --index) zeros = zeros << 1 | (levels[index] == 0 ? 1 : 0);
#endif
    return ~zeros;
}

}  // namespace kovra
