// The limits that ITU-R BT.601 sets to samples.
#pragma once

#include "simd/lanes.h"

namespace kovra::simd {

template <class L>
KOVRA_INLINE bytes<L> studio_luma(bytes<L> samples) {
    return min(max(samples, bytes<L>::splat(16)), bytes<L>::splat(235));
}

template <class L>
KOVRA_INLINE bytes<L> studio_chroma(bytes<L> samples) {
    return min(max(samples, bytes<L>::splat(16)), bytes<L>::splat(240));
}

}  // namespace kovra::simd
