// Half-pel interpolation on bytes, with exactly the standard's rounding.
#pragma once

#include "simd/lanes.h"

namespace kovra::simd {

/// (a + b + c + d + 2) >> 2. An average of averages rounds up once too often exactly when one of
/// the inner averages and the outer one have both rounded up.
template <class L>
KOVRA_INLINE bytes<L> average_of_four(bytes<L> a, bytes<L> b, bytes<L> c, bytes<L> d) {
    const bytes<L> upper = average(a, b);
    const bytes<L> lower = average(c, d);
    return average(upper, lower) - (((a ^ b) | (c ^ d)) & (upper ^ lower) & bytes<L>::splat(1));
}

/// `load` gives the samples at an offset from the first one.
template <bool XHalf, bool YHalf, class Load>
KOVRA_INLINE auto interpolate(Load load, int stride) {
    if constexpr (XHalf && YHalf) {
        return average_of_four(load(0), load(1), load(stride), load(stride + 1));
    } else if constexpr (XHalf || YHalf) {
        return average(load(0), load(XHalf ? 1 : stride));
    } else {
        return load(0);
    }
}

}  // namespace kovra::simd
