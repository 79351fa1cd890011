// Permutations across several registers. All are built from the perfect shuffle, which moves the
// lane at place i of the whole group to place 2i, modulo the number of lanes less one.
#pragma once

#include <array>

#include "simd/lanes.h"

namespace kovra::simd {

/// Multiplies every lane's place by `Factor`, a power of two.
template <int Factor, class Vector, std::size_t Count>
KOVRA_INLINE std::array<Vector, Count> shuffle(const std::array<Vector, Count>& group) {
    if constexpr (Factor == 1) {
        return group;
    } else {
        std::array<Vector, Count> shuffled;
        KOVRA_UNROLL
        for (std::size_t index = 0; index < Count / 2; ++index) {
            shuffled[2 * index] = interleave_low(group[index], group[index + Count / 2]);
            shuffled[2 * index + 1] = interleave_high(group[index], group[index + Count / 2]);
        }
        return shuffle<Factor / 2>(shuffled);
    }
}

/// Undoes a shuffle of bytes, also for an odd number of registers.
template <int Factor, class L, std::size_t Count>
KOVRA_INLINE std::array<bytes<L>, Count> unshuffle(const std::array<bytes<L>, Count>& group) {
    if constexpr (Factor == 1) {
        return group;
    } else {
        std::array<bytes<L>, Count> sorted;
        KOVRA_UNROLL
        for (std::size_t index = 0; index < Count; ++index) {
            const std::size_t low = 2 * index;
            const std::size_t high = low + 1;
            sorted[index] =
                narrow(low < Count ? even_bytes(group[low]) : odd_bytes(group[low - Count]),
                       high < Count ? even_bytes(group[high]) : odd_bytes(group[high - Count]));
        }
        return unshuffle<Factor / 2>(sorted);
    }
}

/// Loads as many records of `Count` lanes as a register has lanes; register k gets member k of
/// each. A square of lanes is thereby transposed.
template <class Vector, std::size_t Count>
KOVRA_INLINE std::array<Vector, Count> load_members(const typename Vector::lane* records,
                                                    int stride = Vector::count) {
    std::array<Vector, Count> group;
    KOVRA_UNROLL
    for (std::size_t index = 0; index < Count; ++index) {
        group[index] = Vector::load(records + index * stride);
    }
    return shuffle<Vector::count>(group);
}

template <class Vector, std::size_t Count>
KOVRA_INLINE void store_all(void* to, const std::array<Vector, Count>& group) {
    KOVRA_UNROLL
    for (std::size_t index = 0; index < Count; ++index) {
        group[index].store(static_cast<u8*>(to) + index * sizeof(Vector));
    }
}

}  // namespace kovra::simd
