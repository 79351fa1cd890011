// Short names for the sized integers, and conversions that are defined for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace kovra {

using i8 = std::int8_t;
using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

/// Truncates toward zero. A value beyond the type's range gives the nearest end, a NaN gives 0.
template <class Integer = i32>
constexpr Integer truncated(double value) {
    using limits = std::numeric_limits<Integer>;
    if (value >= static_cast<double>(limits::max())) return limits::max();
    if (value > static_cast<double>(limits::min())) return static_cast<Integer>(value);
    return value < 0 ? limits::min() : 0;
}

/// The least multiple of `step`, a power of two, that is not below `value`.
template <class Integer>
constexpr Integer round_up(Integer value, int step) {
    const auto mask = static_cast<Integer>(step - 1);
    return (value + mask) & ~mask;
}

}  // namespace kovra
