// The integer SIMD instructions under their own names, each for 64-bit and 128-bit registers.
// Only lanes.h uses them; kernels are written in its vocabulary.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <mmintrin.h>

// Generates one inline function per instruction, named after it and overloaded for __m64 and
// __m128i, so that the same kernel source can compile for either register width. The target
// decides which overloads exist: 64-bit registers are left out on x86-64, and 128-bit ones need
// SSE2. The generator macros are undefined at the end, while the inlining, unrolling and
// register-width macros stay available to includers. The 64-bit forms use MMX registers, which
// share state with the x87 unit, and nothing here issues the emms that must precede later x87
// arithmetic.
#define KOVRA_INLINE [[gnu::always_inline]] inline
// A bracketed attribute after a lambda's parameter list would apply to the function's type, so
// this one uses the GNU spelling.
#define KOVRA_INLINE_LAMBDA __attribute__((always_inline))
/// For short loops over registers, which must not end up as arrays in memory.
#define KOVRA_UNROLL _Pragma("GCC unroll 16")

namespace kovra::simd::isa {

#ifdef __x86_64__
// The argument is dropped, so a call with __m64 operands does not compile on this target.
#define KOVRA_WITH_64_BIT_REGISTERS(...)
#else
#define KOVRA_WITH_64_BIT_REGISTERS(...) __VA_ARGS__
#endif

#ifdef __SSE2__
#define KOVRA_WITH_128_BIT_REGISTERS(...) __VA_ARGS__
#else
// Without SSE2 the header that defines __m128i is not included either, so no signature may mention
// it.
#define KOVRA_WITH_128_BIT_REGISTERS(...)
#endif

// clang-format off
#define KOVRA_MMX(name, narrow, wide) \
    KOVRA_WITH_64_BIT_REGISTERS(KOVRA_INLINE __m64 name(__m64 a, __m64 b) { return narrow(a, b); }) \
    KOVRA_WITH_128_BIT_REGISTERS(KOVRA_INLINE __m128i name(__m128i a, __m128i b) { return wide(a, b); })

// Counts are in bits per lane, also for psllq and psrlq. A count of the lane width or more gives
// zero in logical shifts and copies of the sign in arithmetic ones.
#define KOVRA_SHIFT(name, narrow, wide) \
    KOVRA_WITH_64_BIT_REGISTERS(KOVRA_INLINE __m64 name(__m64 a, int n) { return narrow(a, n); }) \
    KOVRA_WITH_128_BIT_REGISTERS(KOVRA_INLINE __m128i name(__m128i a, int n) { return wide(a, n); })

// The 64-bit forms of the later instructions are spelt in assembly: their intrinsics would need a
// compiler switch that lets other new instructions into code meant for an older processor.
#define KOVRA_ASSEMBLED(name) \
    KOVRA_WITH_64_BIT_REGISTERS(KOVRA_INLINE __m64 name(__m64 a, __m64 b) { \
        asm(#name " %1, %0" : "+y"(a) : "y"(b)); \
        return a; \
    })

// The function's name is also pasted into the assembly as the mnemonic, so it must be spelt
// exactly like the instruction.
#define KOVRA_MMXEXT(name, wide) \
    KOVRA_ASSEMBLED(name) \
    KOVRA_WITH_128_BIT_REGISTERS(KOVRA_INLINE __m128i name(__m128i a, __m128i b) { return wide(a, b); })

// Operand order matters in part of this table: subtractions give a - b, pcmpgtw tests a > b, and
// packs and unpacks put a's lane first. packuswb reads signed words and clamps them to bytes, so
// 300 becomes 255 and -5 becomes 0. psadbw gives one sum for each 8 bytes, hence two in a 128-bit
// register that still have to be added. pavgusb has no 128-bit form, so code that uses it must be
// confined to 64-bit registers.
KOVRA_MMX(paddb,     _mm_add_pi8,       _mm_add_epi8)
KOVRA_MMX(paddw,     _mm_add_pi16,      _mm_add_epi16)
KOVRA_MMX(paddd,     _mm_add_pi32,      _mm_add_epi32)
KOVRA_MMX(psubb,     _mm_sub_pi8,       _mm_sub_epi8)
KOVRA_MMX(psubw,     _mm_sub_pi16,      _mm_sub_epi16)
KOVRA_MMX(psubd,     _mm_sub_pi32,      _mm_sub_epi32)
KOVRA_MMX(paddusb,   _mm_adds_pu8,      _mm_adds_epu8)
KOVRA_MMX(paddsw,    _mm_adds_pi16,     _mm_adds_epi16)
KOVRA_MMX(paddusw,   _mm_adds_pu16,     _mm_adds_epu16)
KOVRA_MMX(psubusb,   _mm_subs_pu8,      _mm_subs_epu8)
KOVRA_MMX(psubsw,    _mm_subs_pi16,     _mm_subs_epi16)
KOVRA_MMX(psubusw,   _mm_subs_pu16,     _mm_subs_epu16)
KOVRA_MMX(pmullw,    _mm_mullo_pi16,    _mm_mullo_epi16)
KOVRA_MMX(pmulhw,    _mm_mulhi_pi16,    _mm_mulhi_epi16)
KOVRA_MMX(pmaddwd,   _mm_madd_pi16,     _mm_madd_epi16)
KOVRA_MMX(pand,      _mm_and_si64,      _mm_and_si128)
KOVRA_MMX(por,       _mm_or_si64,       _mm_or_si128)
KOVRA_MMX(pxor,      _mm_xor_si64,      _mm_xor_si128)
KOVRA_MMX(pcmpeqb,   _mm_cmpeq_pi8,     _mm_cmpeq_epi8)
KOVRA_MMX(pcmpeqw,   _mm_cmpeq_pi16,    _mm_cmpeq_epi16)
KOVRA_MMX(pcmpgtw,   _mm_cmpgt_pi16,    _mm_cmpgt_epi16)
KOVRA_MMX(punpcklbw, _mm_unpacklo_pi8,  _mm_unpacklo_epi8)
KOVRA_MMX(punpcklwd, _mm_unpacklo_pi16, _mm_unpacklo_epi16)
KOVRA_MMX(punpckldq, _mm_unpacklo_pi32, _mm_unpacklo_epi32)
KOVRA_MMX(punpckhbw, _mm_unpackhi_pi8,  _mm_unpackhi_epi8)
KOVRA_MMX(punpckhwd, _mm_unpackhi_pi16, _mm_unpackhi_epi16)
KOVRA_MMX(punpckhdq, _mm_unpackhi_pi32, _mm_unpackhi_epi32)
KOVRA_MMX(packuswb,  _mm_packs_pu16,    _mm_packus_epi16)
KOVRA_MMX(packsswb,  _mm_packs_pi16,    _mm_packs_epi16)
KOVRA_MMX(packssdw,  _mm_packs_pi32,    _mm_packs_epi32)

KOVRA_SHIFT(psllw, _mm_slli_pi16, _mm_slli_epi16)
KOVRA_SHIFT(pslld, _mm_slli_pi32, _mm_slli_epi32)
KOVRA_SHIFT(psllq, _mm_slli_si64, _mm_slli_epi64)
KOVRA_SHIFT(psrlw, _mm_srli_pi16, _mm_srli_epi16)
KOVRA_SHIFT(psrld, _mm_srli_pi32, _mm_srli_epi32)
KOVRA_SHIFT(psrlq, _mm_srli_si64, _mm_srli_epi64)
KOVRA_SHIFT(psraw, _mm_srai_pi16, _mm_srai_epi16)
KOVRA_SHIFT(psrad, _mm_srai_pi32, _mm_srai_epi32)

KOVRA_MMXEXT(pavgb,   _mm_avg_epu8)
KOVRA_MMXEXT(pminub,  _mm_min_epu8)
KOVRA_MMXEXT(pmaxub,  _mm_max_epu8)
KOVRA_MMXEXT(pminsw,  _mm_min_epi16)
KOVRA_MMXEXT(pmaxsw,  _mm_max_epi16)
KOVRA_MMXEXT(psadbw,  _mm_sad_epu8)

KOVRA_ASSEMBLED(pavgusb)  // 3DNow!
// clang-format on

#undef KOVRA_MMX
#undef KOVRA_SHIFT
#undef KOVRA_ASSEMBLED
#undef KOVRA_MMXEXT

}  // namespace kovra::simd::isa
