// The vocabulary that SIMD kernels are written in: one register of typed lanes, as wide as its
// level allows, and operations that take the best instructions of that level.
#pragma once

#include <cstring>
#include <type_traits>

#include "platform/numbers.h"
#include "simd/levels.h"

namespace kovra::simd {

template <int Width>
struct register_of;
KOVRA_WITH_64_BIT_REGISTERS(template <> struct register_of<8> { using type = __m64; };)
KOVRA_WITH_128_BIT_REGISTERS(template <> struct register_of<16> { using type = __m128i; };)

/// A register of `Lane` values; lane 0 is the one at the lowest address.
template <class Lane, class Level>
struct lanes {
    using lane = Lane;
    static constexpr int count = Level::width / static_cast<int>(sizeof(Lane));

    typename register_of<Level::width>::type bits;

    KOVRA_INLINE static lanes zero() { return splat(0); }

    KOVRA_INLINE static lanes splat(int value) {
        using vector [[gnu::vector_size(Level::width)]] = Lane;
        return {reinterpret_cast<decltype(bits)>(vector{} + static_cast<Lane>(value))};
    }

    /// From any address.
    KOVRA_INLINE static lanes load(const void* from) {
        lanes loaded;
        std::memcpy(&loaded.bits, from, Level::width);
        return loaded;
    }

    /// From a multiple of the register's width.
    KOVRA_INLINE static lanes load_aligned(const void* from) {
        return load(__builtin_assume_aligned(from, Level::width));
    }

    /// Half a register into the lower lanes; the upper ones are zero.
    KOVRA_INLINE static lanes load_half(const void* from) {
        if constexpr (Level::width == 8) {
            i32 word;
            std::memcpy(&word, from, sizeof word);
            return {_mm_cvtsi32_si64(word)};
        } else {
            KOVRA_WITH_128_BIT_REGISTERS(return {_mm_loadu_si64(from)};)
        }
    }

    /// Eight bytes from `low` and, if the register has room for them, eight from `high`.
    KOVRA_INLINE static lanes gather(const void* low, [[maybe_unused]] const void* high) {
        if constexpr (Level::width == 8) {
            return load(low);
        } else {
            KOVRA_WITH_128_BIT_REGISTERS(
                return {_mm_unpacklo_epi64(_mm_loadu_si64(low), _mm_loadu_si64(high))};)
        }
    }

    KOVRA_INLINE void store(void* to) const { std::memcpy(to, &bits, Level::width); }
    KOVRA_INLINE void store_half(void* to) const {
        if constexpr (Level::width == 8) {
            const i32 word = _mm_cvtsi64_si32(bits);
            std::memcpy(to, &word, sizeof word);
        } else {
            KOVRA_WITH_128_BIT_REGISTERS(_mm_storeu_si64(to, bits);)
        }
    }
};

template <class Level>
using bytes = lanes<u8, Level>;
template <class Level>
using words = lanes<i16, Level>;
template <class Level>
using dwords = lanes<i32, Level>;

/// The same bits as lanes of another type.
template <class Other, class T, class L>
KOVRA_INLINE lanes<Other, L> as(lanes<T, L> a) {
    return {a.bits};
}

// Bits

template <class T, class L>
KOVRA_INLINE lanes<T, L> operator&(lanes<T, L> a, lanes<T, L> b) {
    return {isa::pand(a.bits, b.bits)};
}

template <class T, class L>
KOVRA_INLINE lanes<T, L> operator|(lanes<T, L> a, lanes<T, L> b) {
    return {isa::por(a.bits, b.bits)};
}

template <class T, class L>
KOVRA_INLINE lanes<T, L> operator^(lanes<T, L> a, lanes<T, L> b) {
    return {isa::pxor(a.bits, b.bits)};
}

template <class T, class L>
KOVRA_INLINE lanes<T, L> operator<<(lanes<T, L> a, int count) {
    static_assert(sizeof(T) > 1);
    if constexpr (sizeof(T) == 2) return {isa::psllw(a.bits, count)};
    if constexpr (sizeof(T) == 4) return {isa::pslld(a.bits, count)};
    if constexpr (sizeof(T) == 8) return {isa::psllq(a.bits, count)};
}

/// Arithmetic for signed lanes, logical for unsigned ones.
template <class T, class L>
KOVRA_INLINE lanes<T, L> operator>>(lanes<T, L> a, int count) {
    static_assert(sizeof(T) > 1 && !std::is_same_v<T, i64>);
    if constexpr (std::is_same_v<T, i16>) return {isa::psraw(a.bits, count)};
    if constexpr (std::is_same_v<T, i32>) return {isa::psrad(a.bits, count)};
    if constexpr (std::is_same_v<T, u16>) return {isa::psrlw(a.bits, count)};
    if constexpr (std::is_same_v<T, u32>) return {isa::psrld(a.bits, count)};
    if constexpr (std::is_same_v<T, u64>) return {isa::psrlq(a.bits, count)};
}

// Arithmetic. The operators wrap.

template <class T, class L>
KOVRA_INLINE lanes<T, L> operator+(lanes<T, L> a, lanes<T, L> b) {
    if constexpr (sizeof(T) == 1) return {isa::paddb(a.bits, b.bits)};
    if constexpr (sizeof(T) == 2) return {isa::paddw(a.bits, b.bits)};
    if constexpr (sizeof(T) == 4) return {isa::paddd(a.bits, b.bits)};
}

template <class T, class L>
KOVRA_INLINE lanes<T, L> operator-(lanes<T, L> a, lanes<T, L> b) {
    if constexpr (sizeof(T) == 1) return {isa::psubb(a.bits, b.bits)};
    if constexpr (sizeof(T) == 2) return {isa::psubw(a.bits, b.bits)};
    if constexpr (sizeof(T) == 4) return {isa::psubd(a.bits, b.bits)};
}

template <class T, class L>
KOVRA_INLINE lanes<T, L> operator*(lanes<T, L> a, lanes<T, L> b) {
    static_assert(sizeof(T) == 2);
    return {isa::pmullw(a.bits, b.bits)};
}

template <class T, class L>
KOVRA_INLINE lanes<T, L>& operator+=(lanes<T, L>& a, lanes<T, L> b) {
    return a = a + b;
}

template <class T, class L>
KOVRA_INLINE lanes<T, L> add_saturated(lanes<T, L> a, lanes<T, L> b) {
    if constexpr (std::is_same_v<T, u8>) return {isa::paddusb(a.bits, b.bits)};
    if constexpr (std::is_same_v<T, i16>) return {isa::paddsw(a.bits, b.bits)};
    if constexpr (std::is_same_v<T, u16>) return {isa::paddusw(a.bits, b.bits)};
}

template <class T, class L>
KOVRA_INLINE lanes<T, L> subtract_saturated(lanes<T, L> a, lanes<T, L> b) {
    if constexpr (std::is_same_v<T, u8>) return {isa::psubusb(a.bits, b.bits)};
    if constexpr (std::is_same_v<T, i16>) return {isa::psubsw(a.bits, b.bits)};
    if constexpr (std::is_same_v<T, u16>) return {isa::psubusw(a.bits, b.bits)};
}

/// (a * b) >> 16
template <class L>
KOVRA_INLINE words<L> multiply_high(words<L> a, words<L> b) {
    return {isa::pmulhw(a.bits, b.bits)};
}

template <class L>
KOVRA_INLINE words<L> scaled(words<L> a, int factor_q16) {
    return multiply_high(a, words<L>::splat(factor_q16));
}

/// a[2i] * b[2i] + a[2i + 1] * b[2i + 1]
template <class L>
KOVRA_INLINE dwords<L> multiply_add_pairs(words<L> a, words<L> b) {
    return {isa::pmaddwd(a.bits, b.bits)};
}

/// (a + b + 1) >> 1
template <class L>
KOVRA_INLINE bytes<L> average(bytes<L> a, bytes<L> b) {
    if constexpr (L::has_mmxext) {
        return {isa::pavgb(a.bits, b.bits)};
    } else if constexpr (L::has_3dnow) {
        KOVRA_WITH_64_BIT_REGISTERS(return {isa::pavgusb(a.bits, b.bits)};)
    } else {
        return (a | b) - as<u8>(as<u16>((a ^ b) & bytes<L>::splat(0xFE)) >> 1);
    }
}

template <class L>
KOVRA_INLINE bytes<L> absolute_difference(bytes<L> a, bytes<L> b) {
    return subtract_saturated(a, b) | subtract_saturated(b, a);
}

// Comparisons give all ones in the lanes where they hold.

template <class T, class L>
KOVRA_INLINE lanes<T, L> equal(lanes<T, L> a, lanes<T, L> b) {
    if constexpr (sizeof(T) == 1) return {isa::pcmpeqb(a.bits, b.bits)};
    if constexpr (sizeof(T) == 2) return {isa::pcmpeqw(a.bits, b.bits)};
}

template <class L>
KOVRA_INLINE words<L> greater(words<L> a, words<L> b) {
    return {isa::pcmpgtw(a.bits, b.bits)};
}

template <class L>
KOVRA_INLINE bytes<L> min(bytes<L> a, bytes<L> b) {
    if constexpr (L::has_mmxext) return {isa::pminub(a.bits, b.bits)};
    return a - subtract_saturated(a, b);
}

template <class L>
KOVRA_INLINE bytes<L> max(bytes<L> a, bytes<L> b) {
    if constexpr (L::has_mmxext) return {isa::pmaxub(a.bits, b.bits)};
    return b + subtract_saturated(a, b);
}

template <class L>
KOVRA_INLINE words<L> min(words<L> a, words<L> b) {
    if constexpr (L::has_mmxext) return {isa::pminsw(a.bits, b.bits)};
    return a ^ ((a ^ b) & greater(a, b));
}

template <class L>
KOVRA_INLINE words<L> max(words<L> a, words<L> b) {
    if constexpr (L::has_mmxext) return {isa::pmaxsw(a.bits, b.bits)};
    return b ^ ((a ^ b) & greater(a, b));
}

/// -a where `sign` is all ones, a where it is zero.
template <class L>
KOVRA_INLINE words<L> negate_where(words<L> a, words<L> sign) {
    return (a ^ sign) - sign;
}

// Rearranging

/// a0 b0 a1 b1 ... from the lower halves.
template <class T, class L>
KOVRA_INLINE lanes<T, L> interleave_low(lanes<T, L> a, lanes<T, L> b) {
    if constexpr (sizeof(T) == 1) return {isa::punpcklbw(a.bits, b.bits)};
    if constexpr (sizeof(T) == 2) return {isa::punpcklwd(a.bits, b.bits)};
    if constexpr (sizeof(T) == 4) return {isa::punpckldq(a.bits, b.bits)};
    KOVRA_WITH_128_BIT_REGISTERS(
        if constexpr (sizeof(T) == 8) return {_mm_unpacklo_epi64(a.bits, b.bits)};)
}

/// The same from the upper halves.
template <class T, class L>
KOVRA_INLINE lanes<T, L> interleave_high(lanes<T, L> a, lanes<T, L> b) {
    if constexpr (sizeof(T) == 1) return {isa::punpckhbw(a.bits, b.bits)};
    if constexpr (sizeof(T) == 2) return {isa::punpckhwd(a.bits, b.bits)};
    if constexpr (sizeof(T) == 4) return {isa::punpckhdq(a.bits, b.bits)};
    KOVRA_WITH_128_BIT_REGISTERS(
        if constexpr (sizeof(T) == 8) return {_mm_unpackhi_epi64(a.bits, b.bits)};)
}

template <class L>
KOVRA_INLINE words<L> widen_low(bytes<L> a) {
    return as<i16>(interleave_low(a, bytes<L>::zero()));
}

template <class L>
KOVRA_INLINE words<L> widen_high(bytes<L> a) {
    return as<i16>(interleave_high(a, bytes<L>::zero()));
}

template <class L>
KOVRA_INLINE words<L> even_bytes(bytes<L> a) {
    return as<i16>(a) & words<L>::splat(0xFF);
}

template <class L>
KOVRA_INLINE words<L> odd_bytes(bytes<L> a) {
    return as<i16>(as<u16>(a) >> 8);
}

/// Half a register of bytes, as words.
template <class L>
KOVRA_INLINE words<L> load_widened(const u8* from) {
    return widen_low(bytes<L>::load_half(from));
}

/// The lanes of `low`, then those of `high`, each clamped to 0..255.
template <class L>
KOVRA_INLINE bytes<L> narrow(words<L> low, words<L> high) {
    return {isa::packuswb(low.bits, high.bits)};
}

/// The lanes of `low`, then those of `high`, each clamped to 16 bits.
template <class L>
KOVRA_INLINE words<L> narrow(dwords<L> low, dwords<L> high) {
    return {isa::packssdw(low.bits, high.bits)};
}

// Sums

/// Partial sums of |a - b| that `total` completes.
template <class L>
KOVRA_INLINE dwords<L> sum_of_differences(bytes<L> a, bytes<L> b) {
    if constexpr (L::has_mmxext) return {isa::psadbw(a.bits, b.bits)};
    const bytes<L> difference = absolute_difference(a, b);
    return multiply_add_pairs(widen_low(difference) + widen_high(difference), words<L>::splat(1));
}

template <class L>
KOVRA_INLINE bool any(words<L> a) {
    if constexpr (L::width == 8) {
        return _mm_cvtsi64_si32(isa::packsswb(a.bits, a.bits)) != 0;
    } else {
        KOVRA_WITH_128_BIT_REGISTERS(return _mm_movemask_epi8(equal(a, a.zero()).bits) != 0xFFFF;)
    }
}

/// The sum of all lanes.
template <class L>
KOVRA_INLINE i32 total(dwords<L> a) {
    if constexpr (L::width == 8) {
        return _mm_cvtsi64_si32((a + interleave_high(a, a)).bits);
    } else {
        a += as<i32>(interleave_high(as<u64>(a), as<u64>(a)));
        KOVRA_WITH_128_BIT_REGISTERS(
            return _mm_cvtsi128_si32((a + as<i32>(as<u64>(a) >> 32)).bits);)
    }
}

/// The same for sums made by sum_of_differences alone, which may leave some lanes zero.
template <class L>
KOVRA_INLINE i32 total_of_differences(dwords<L> sums) {
    if constexpr (!L::has_mmxext) {
        return total(sums);
    } else if constexpr (L::width == 8) {
        return _mm_cvtsi64_si32(sums.bits);
    } else {
        // A sum of differences fills only the lower half of each 64-bit lane.
        sums += as<i32>(interleave_high(as<u64>(sums), as<u64>(sums)));
        KOVRA_WITH_128_BIT_REGISTERS(return _mm_cvtsi128_si32(sums.bits);)
    }
}

}  // namespace kovra::simd
