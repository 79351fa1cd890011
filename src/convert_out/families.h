// The display layouts. A family's `write` converts one step: as many pixels of a row as a register
// has bytes, each pair of them sharing one Cb and one Cr sample.
#pragma once

#include "convert_out/rgb16_tables.h"
#include "kernels/simd/studio_levels.h"
#include "simd/shuffles.h"

namespace kovra::display {

using namespace simd;

/// The samples that an output row is made from.
struct source_row {
    const u8* y;
    const u8* cb;
    const u8* cr;
    int dithered_pixel;  ///< Of each pair: 0 or 1.

    [[nodiscard]] source_row from(int x) const {
        return {y + x, cb + x / 2, cr + x / 2, dithered_pixel};
    }
};

/// Y Cb Y Cr, or Cb Y Cr Y.
template <bool LumaFirst, bool Clamps>
struct ycbcr_422 {
    static constexpr int pixel_bytes = 2;

    template <class L>
    KOVRA_INLINE static void write(u8* target, const source_row& row) {
        auto luma = bytes<L>::load(row.y);
        auto chroma = interleave_low(bytes<L>::load_half(row.cb), bytes<L>::load_half(row.cr));
        if constexpr (Clamps) {
            luma = studio_luma(luma);
            chroma = studio_chroma(chroma);
        }
        store_all(target,
                  shuffle<2>(LumaFirst ? std::array{luma, chroma} : std::array{chroma, luma}));
    }
};

/// Cr Cb Y 255.
struct ayuv {
    static constexpr int pixel_bytes = 4;

    template <class L>
    KOVRA_INLINE static void write(u8* target, const source_row& row) {
        const auto cb = bytes<L>::load_half(row.cb);
        const auto cr = bytes<L>::load_half(row.cr);
        store_all(target, shuffle<4>(std::array{interleave_low(cr, cr), interleave_low(cb, cb),
                                                bytes<L>::load(row.y), bytes<L>::splat(255)}));
    }
};

/// ITU-R BT.601, as factors for the high half of a 16-bit product.
struct ycbcr_matrix {
    int luma_gain;  ///< 0 leaves the levels as they are.
    int cr_to_red, cr_to_green, cb_to_blue, cb_to_green;
};

inline constexpr ycbcr_matrix ycbcr_to_rgb_full_range = {19079, 26150, -26639, 16525, 12836};
inline constexpr ycbcr_matrix ycbcr_to_rgb_studio_range = {0, 22458, -22878, 14192, 11025};

/// B G R, with or without a fourth byte of 255. Terms are in 32nds of a level.
template <int PixelBytes, ycbcr_matrix Matrix>
struct bgr {
    static constexpr int pixel_bytes = PixelBytes;

    template <class L>
    KOVRA_INLINE static words<L> luma_term(words<L> y) {
        const words<L> sixteen = words<L>::splat(16);  // Black, and also the rounding.
        if constexpr (Matrix.luma_gain == 0) return (y << 5) + sixteen;
        return scaled((y - sixteen) << 7, Matrix.luma_gain) + sixteen;
    }

    template <class L>
    KOVRA_INLINE static void write(u8* target, const source_row& row) {
        const words<L> cb = (load_widened<L>(row.cb) - words<L>::splat(128)) << 7;
        const words<L> cr = (load_widened<L>(row.cr) - words<L>::splat(128)) << 7;
        const words<L> blue = scaled(cb, Matrix.cb_to_blue) << 1;
        const words<L> green =
            (scaled(cr, Matrix.cr_to_green) - scaled(cb, Matrix.cb_to_green)) >> 1;
        const words<L> red = scaled(cr, Matrix.cr_to_red);
        const words<L> even = luma_term(even_bytes(bytes<L>::load(row.y)));
        const words<L> odd = luma_term(odd_bytes(bytes<L>::load(row.y)));

        // Half a register for each byte of a pair, which the shuffle deals out to all pairs.
        const auto two = [](words<L> first, words<L> second)
                             KOVRA_INLINE_LAMBDA { return narrow(first >> 5, second >> 5); };
        if constexpr (PixelBytes == 4) {
            const words<L> opaque = words<L>::splat(255 << 5);
            store_all(target,
                      shuffle<8>(std::array{two(even + blue, even + green), two(even + red, opaque),
                                            two(odd + blue, odd + green), two(odd + red, opaque)}));
        } else {
            store_all(target, unshuffle<words<L>::count>(std::array{two(even + blue, even + green),
                                                                    two(even + red, odd + blue),
                                                                    two(odd + green, odd + red)}));
        }
    }
};

/// One little-endian word: red above green above five bits of blue.
template <int GreenBits>
struct rgb16 {
    static constexpr int pixel_bytes = 2;
    static constexpr rgb16_entry dither = GreenBits == 6 ? rgb565_dither : rgb555_dither;
    /// For the two pixels of a pair, when the first is dithered and, one further on, the second.
    static constexpr std::array<rgb16_entry, 3> dither_pattern = {dither, {}, dither};

    /// The B, G, R and spare lanes of the one or two pixels from `x` on, in levels.
    template <class L>
    KOVRA_INLINE static words<L> channels(const source_row& row, int x) {
        const auto twice = [](const rgb16_entry& entry)
                               KOVRA_INLINE_LAMBDA { return words<L>::gather(&entry, &entry); };
        const words<L> chroma = twice(rgb16_cb_table[row.cb[x / 2]]) +
                                twice(rgb16_cr_table[row.cr[x / 2]]) +
                                words<L>::load(&dither_pattern[row.dithered_pixel + x % 2]);
        const words<L> luma =
            words<L>::gather(&rgb16_luma_table[row.y[x]], &rgb16_luma_table[row.y[x | 1]]);
        return add_saturated(chroma, luma) >> 6;  // The brightest blue would wrap.
    }

    /// Each pixel's word, with its sign extended so that narrowing keeps it.
    template <class L>
    KOVRA_INLINE static dwords<L> pixel_words(const source_row& row, int x) {
        constexpr int green_mask = 0xFF00 << (8 - GreenBits) & 0xFF00;
        constexpr int excess = 11 - GreenBits;  // How far above its place green stands.
        const auto bgrx =
            as<i32>(narrow(channels<L>(row, x), channels<L>(row, x + words<L>::count / 4)));
        const auto blue_and_red =
            multiply_add_pairs(as<i16>(bgrx & dwords<L>::splat(0xF800F8)),
                               as<i16>(dwords<L>::splat(8192 << 16 | 1 << (excess - 3))));
        return (blue_and_red | (bgrx & dwords<L>::splat(green_mask))) << (16 - excess) >> 16;
    }

    template <class L>
    KOVRA_INLINE static void write(u8* target, const source_row& row) {
        constexpr int count = dwords<L>::count;
        const auto low = narrow(pixel_words<L>(row, 0), pixel_words<L>(row, count));
        const auto high = narrow(pixel_words<L>(row, 2 * count), pixel_words<L>(row, 3 * count));
        store_all(target, std::array{low, high});
    }
};

using bgr32 = bgr<4, ycbcr_to_rgb_full_range>;
using bgr32_studio = bgr<4, ycbcr_to_rgb_studio_range>;
using bgr24 = bgr<3, ycbcr_to_rgb_full_range>;
using rgb565 = rgb16<6>;
using rgb555 = rgb16<5>;
using yuy2 = ycbcr_422<true, true>;
using yuy2_unclamped = ycbcr_422<true, false>;
using uyvy = ycbcr_422<false, false>;

}  // namespace kovra::display
