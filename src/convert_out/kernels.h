// The output kernels: every family, over every chroma structure, at every level.
#pragma once

#include <algorithm>

#include "convert_out/families.h"
#include "kernels/row_routines.h"
#include "picture/planes.h"

namespace kovra::display {

// Writes a planar picture as packed display pixels, by joining a family, a walk and a SIMD level
// at compile time. convert_rows picks the source lines for each target row and passes them to
// convert_row, or to convert_mean_row, which averages two rows into stack buffers and then calls
// convert_row itself. convert_picture adds the SIMD cleanup after the last row, while
// convert_macroblock runs the same loop over a single 16 x 16 block and leaves the cleanup to its
// caller. The macros at the end name the instances and collect them in tables, whose order is what
// selects a kernel.
struct target_rows {
    u8* pixels;
    std::ptrdiff_t stride;
};

// The order is that of the entries in level_kernels, and the first three have the values of
// chroma_structure. The macros paste the part after `of_`, so a renamed enumerator must be renamed
// there too.
enum class walk { of_420frame, of_420field, of_420deint, of_422 };

/// The source is read in whole steps, up to the next multiple of 16 pixels; the target gets exactly
/// `width`.
template <class Family, class L>
void convert_row(u8* target, const source_row row, int width) {
    int x = 0;
    // With steps of 8 pixels and a width of 20, this handles x = 0 and 8 and stops at 16, leaving
    // 4 pixels for the tail.
    for (; x + L::width <= width; x += L::width) {
        Family::template write<L>(target + x * Family::pixel_bytes, row.from(x));
    }
    // Without this return, a row of whole steps would read one more step beyond its samples.
    if (x == width) return;
    // The last step still makes a full register's worth of pixels, so it goes to the stack and
    // only the wanted bytes are copied. For 4 remaining pixels of bgr24 that is 12 bytes.
    u8 tail[L::width * Family::pixel_bytes];
    Family::template write<L>(tail, row.from(x));
    std::memcpy(target + x * Family::pixel_bytes, tail, (width - x) * Family::pixel_bytes);
}

/// A row halfway between two others, a strip at a time.
template <class Family, class L>
void convert_mean_row(u8* target, const source_row& upper, const source_row& lower, int width) {
    // A multiple of 16, so that the padded count still fits the buffers, and even, so that every
    // strip starts on a whole chroma sample.
    constexpr int strip = 512;
    u8 y[strip], cb[strip / 2], cr[strip / 2];
    for (int x = 0; x < width; x += strip) {
        const int count = std::min(width - x, strip);
        // convert_row reads whole steps, so the averages must reach beyond `count`. A width of 520
        // leaves 8 pixels for the second strip, which are padded to 16 luma and 8 samples of each
        // chroma.
        const int padded = round_up(count, 16);
        average_rows_fast(y, upper.from(x).y, lower.from(x).y, padded);
        average_rows_fast(cb, upper.from(x).cb, lower.from(x).cb, padded / 2);
        average_rows_fast(cr, upper.from(x).cr, lower.from(x).cr, padded / 2);
        // The buffers start at the strip's first pixel, so only the target moves by x. The dither
        // phase is the upper row's; the lower row's is ignored.
        convert_row<Family, L>(target + x * Family::pixel_bytes, {y, cb, cr, upper.dithered_pixel},
                               count);
    }
}

/// Writes whole groups of rows. The dither alternates between the rows that share a chroma row.
template <class Family, walk Walk, class L>
void convert_rows(const target_rows& target, const planar_picture& source) {
    // The fewest rows after which the pattern of chroma rows repeats.
    constexpr int group = Walk == walk::of_422 ? 1 : Walk == walk::of_420frame ? 2 : 4;
    const std::array<plane_view, 3> planes = plane_views(source);
    // Rows beyond the last whole group are not written: a height of 1082 gives 1080 rows in groups
    // of 4. This also keeps rows / 2 even for the deinterlacing walk.
    const int rows = source.height / group * group;
    // The first row of a pair dithers the second pixel and the second row the first, which makes a
    // checkerboard.
    const auto samples = [&planes](int luma_row, int chroma_row, bool is_second) {
        return source_row{planes[0].line(luma_row), planes[1].line(chroma_row),
                          planes[2].line(chroma_row), is_second ? 0 : 1};
    };

    for (int row = 0; row < rows; ++row) {
        u8* const line = target.pixels + row * target.stride;
        if constexpr (Walk == walk::of_422) {
            convert_row<Family, L>(line, samples(row, row, false), source.width);
        } else if constexpr (Walk == walk::of_420frame) {
            convert_row<Family, L>(line, samples(row, row / 2, row % 2 == 1), source.width);
        } else if constexpr (Walk == walk::of_420field) {
            // Lines of one parity share chroma of the same parity: rows 0 to 3 take chroma rows 0,
            // 1, 0, 1 and rows 4 to 7 take 2, 3, 2, 3. The second pair in each group has the other
            // dither phase.
            convert_row<Family, L>(line, samples(row, row / 4 * 2 + row % 2, row % 4 >= 2),
                                   source.width);
        } else {  // Every row comes from the top field's nearest rows above and below it.
            // The next even row at or after `at`, held to the last even row so that the bottom of
            // the picture doesn't read past its end. With 8 rows, row 7 would want row 8 and gets
            // row 6.
            const auto below = [](int at, int count) {
                return std::min(round_up(at, 2), count - 2);
            };
            // Row 5 averages luma rows 4 and 6, with chroma row 2 on both sides; row 6 takes luma
            // row 6 twice, and chroma rows 2 and 4.
            convert_mean_row<Family, L>(line, samples(row & ~1, row / 2 & ~1, row % 2 == 1),
                                        samples(below(row, rows), below(row / 2, rows / 2), false),
                                        source.width);
        }
    }
}

template <class Family, walk Walk, class L>
void convert_picture(const target_rows& target, const planar_picture& source) {
    convert_rows<Family, Walk, L>(target, source);
    // Once for the picture, not for each row: MMX registers overlay the x87 ones, and
    // floating-point code that follows needs them released.
    leave_simd<L>();
}

/// Writes one macroblock, held as 16 x 16 luma samples followed by its Cb and its Cr samples, at
/// the pixel (x, y) of the target. The caller clears the MMX state.
template <class Family, walk Walk>
void convert_macroblock(const target_rows& target, int x, int y, u8* samples) {
    constexpr bool is_422 = Walk == walk::of_422;
    // The 16 rows are a multiple of every group, so none is dropped. Cr follows Cb's 8 x 8 samples
    // at 256 + 64 = 320, or its 8 x 16 samples at 256 + 128 = 384.
    convert_rows<Family, Walk, simd::mmx>(
        {target.pixels + y * target.stride + x * Family::pixel_bytes, target.stride},
        {{samples, samples + 256, samples + (is_422 ? 384 : 320)},
         16,
         16,
         16,
         is_422 ? chroma_sampling::yuv422 : chroma_sampling::yuv420});
}

using output_kernel = void (*)(const target_rows& target, const planar_picture& source);
using macroblock_converter = void (*)(const target_rows& target, int x, int y, u8* samples);

/// Indexed by walk.
using level_kernels = std::array<output_kernel, 4>;
/// For MMX, 3DNow! and SSE.
using family_kernels = std::array<level_kernels, 3>;

// clang-format off
#define KOVRA_OUTPUT_KERNEL(family, structure, suffix, level)                                \
    inline constexpr output_kernel ycbcr_to_##family##_##structure##_##suffix =              \
        convert_picture<family, walk::of_##structure, simd::level>;

// The array must list its kernels in the order of walk.
#define KOVRA_OUTPUT_LEVEL(family, suffix, level)                                            \
    KOVRA_OUTPUT_KERNEL(family, 420frame, suffix, level)                                     \
    KOVRA_OUTPUT_KERNEL(family, 420field, suffix, level)                                     \
    KOVRA_OUTPUT_KERNEL(family, 420deint, suffix, level)                                     \
    KOVRA_OUTPUT_KERNEL(family, 422, suffix, level)                                          \
    inline constexpr level_kernels family##_##suffix = {                                     \
        ycbcr_to_##family##_420frame_##suffix, ycbcr_to_##family##_420field_##suffix,        \
        ycbcr_to_##family##_420deint_##suffix, ycbcr_to_##family##_422_##suffix};

#define KOVRA_MACROBLOCK_CONVERTER(family, structure)                                        \
    inline constexpr macroblock_converter ycbcr_mb_to_##family##_##structure##_mmx =         \
        convert_macroblock<family, walk::of_##structure>;

// The converters are not indexed by walk: there is no deinterlacing one, so 4:2:2 stands at index
// 2 here and at 3 in level_kernels.
#define KOVRA_MMX_FAMILY(family)                                                             \
    KOVRA_OUTPUT_LEVEL(family, mmx, mmx)                                                     \
    KOVRA_MACROBLOCK_CONVERTER(family, 420frame)                                             \
    KOVRA_MACROBLOCK_CONVERTER(family, 420field)                                             \
    KOVRA_MACROBLOCK_CONVERTER(family, 422)                                                  \
    inline constexpr std::array family##_macroblock_converters = {                           \
        ycbcr_mb_to_##family##_420frame_mmx, ycbcr_mb_to_##family##_420field_mmx,            \
        ycbcr_mb_to_##family##_422_mmx};

// Suffix and level are separate arguments because the level must be a type's name, which can't
// start with a digit as `3dnow` does.
#define KOVRA_OUTPUT_FAMILY(family)                                                          \
    KOVRA_MMX_FAMILY(family)                                                                 \
    KOVRA_OUTPUT_LEVEL(family, 3dnow, amd_3dnow)                                             \
    KOVRA_OUTPUT_LEVEL(family, sse, sse)                                                     \
    inline constexpr family_kernels family##_kernels = {family##_mmx, family##_3dnow, family##_sse};

// The argument is both pasted into names and used as a type, so it has to be a plain alias such as
// bgr32, not bgr<4, ...>.
KOVRA_OUTPUT_FAMILY(bgr32)
KOVRA_OUTPUT_FAMILY(bgr32_studio)
KOVRA_OUTPUT_FAMILY(bgr24)
KOVRA_OUTPUT_FAMILY(rgb565)
KOVRA_OUTPUT_FAMILY(rgb555)
KOVRA_OUTPUT_FAMILY(yuy2)
KOVRA_OUTPUT_FAMILY(yuy2_unclamped)
KOVRA_OUTPUT_FAMILY(uyvy)
KOVRA_MMX_FAMILY(ayuv)  // No FourCC selects this family, nor any macroblock converter.
// clang-format on

}  // namespace kovra::display
