// The packed layouts. A family says what becomes of one step: as many pixel pairs of a row as a
// register has bytes.
//
//     read(source)        the step's luma, and its chroma in a form of the family's own
//     chroma(a)           Cb or Cr of a 4:2:2 row
//     chroma(a, b)        Cb or Cr of a 4:2:0 row, from its upper and its lower source row
#pragma once

#include "kernels/simd/halfpel.h"
#include "kernels/simd/studio_levels.h"
#include "simd/shuffles.h"

namespace kovra::packed {

using namespace simd;

enum class chroma_plane { cb, cr };

template <class L, class Chroma>
struct step_samples {
    bytes<L> even_luma;
    bytes<L> odd_luma;
    Chroma cb;
    Chroma cr;
};

/// (a + b) >> 1
template <class L>
KOVRA_INLINE bytes<L> truncated_mean(bytes<L> a, bytes<L> b) {
    return average(a, b) - ((a ^ b) & bytes<L>::splat(1));
}

/// Y Cb Y Cr, or Cb Y Cr Y.
template <bool LumaFirst, bool Clamps>
struct ycbcr_422 {
    static constexpr int pair_bytes = 4;

    template <class L>
    KOVRA_INLINE static step_samples<L, bytes<L>> read(const u8* source) {
        constexpr int y = LumaFirst ? 0 : 1;
        const auto members = load_members<bytes<L>, pair_bytes>(source);
        if constexpr (!Clamps) return {members[y], members[y + 2], members[1 - y], members[3 - y]};
        return {studio_luma(members[y]), studio_luma(members[y + 2]), studio_chroma(members[1 - y]),
                studio_chroma(members[3 - y])};
    }

    template <chroma_plane, class L>
    KOVRA_INLINE static bytes<L> chroma(bytes<L> row) {
        return row;
    }

    template <chroma_plane, class L>
    KOVRA_INLINE static bytes<L> chroma(bytes<L> upper, bytes<L> lower) {
        return truncated_mean(upper, lower);
    }
};

template <class L>
struct pixel_pair {
    bytes<L> even;
    bytes<L> odd;
};

/// Cr Cb Y X for every pixel.
struct vuya {
    static constexpr int pair_bytes = 8;

    template <class L>
    KOVRA_INLINE static step_samples<L, pixel_pair<L>> read(const u8* source) {
        const auto members = load_members<bytes<L>, pair_bytes>(source);
        return {members[2], members[6], {members[1], members[5]}, {members[0], members[4]}};
    }

    template <chroma_plane, class L>
    KOVRA_INLINE static bytes<L> chroma(const pixel_pair<L>& row) {
        return truncated_mean(row.even, row.odd);
    }

    template <chroma_plane, class L>
    KOVRA_INLINE static bytes<L> chroma(const pixel_pair<L>& upper, const pixel_pair<L>& lower) {
        return average_of_four(upper.even, upper.odd, lower.even, lower.odd);
    }
};

/// ITU-R BT.601, as factors for the high half of a 16-bit product.
struct rgb_matrix {
    int luma_scale;  ///< 0 leaves the levels as they are.
    int cr_scale;
    int cb_scale;
};

inline constexpr rgb_matrix rgb_to_ycbcr_full_range = {28142, 20530, 16244};
inline constexpr rgb_matrix rgb_to_ycbcr_studio_range = {0, 23906, 18914};

/// 64 times R - Y' or B - Y', added up over each pair, for the lower and the upper half of a step.
template <class L>
using colour_differences = std::array<words<L>, 2>;

/// B G R, with or without a fourth byte.
template <int PixelBytes, rgb_matrix Matrix>
struct bgr {
    static constexpr int pair_bytes = 2 * PixelBytes;

    template <class L>
    struct pixels {
        words<L> blue, red, luma;  // All times 64.

        KOVRA_INLINE pixels(words<L> b, words<L> g, words<L> r)
            : blue(b << 6),
              red(r << 6),
              luma(scaled(g << 7, 19237) + scaled(red, 19597) + scaled(blue, 7471)) {}

        [[nodiscard]] KOVRA_INLINE words<L> coded_luma() const {
            if constexpr (Matrix.luma_scale == 0) return (luma + words<L>::splat(32)) >> 6;
            return (scaled(luma, Matrix.luma_scale) + words<L>::splat(528)) >> 5;
        }
    };

    template <class L>
    KOVRA_INLINE static step_samples<L, colour_differences<L>> read(const u8* source) {
        const auto members = load_members<bytes<L>, pair_bytes>(source);
        const auto low = [&](int at) KOVRA_INLINE_LAMBDA {
            return pixels<L>(widen_low(members[at]), widen_low(members[at + 1]),
                             widen_low(members[at + 2]));
        };
        const auto high = [&](int at) KOVRA_INLINE_LAMBDA {
            return pixels<L>(widen_high(members[at]), widen_high(members[at + 1]),
                             widen_high(members[at + 2]));
        };
        const pixels<L> even[2] = {low(0), high(0)};
        const pixels<L> odd[2] = {low(PixelBytes), high(PixelBytes)};
        const words<L> luma[2] = {even[0].luma + odd[0].luma, even[1].luma + odd[1].luma};
        return {narrow(even[0].coded_luma(), even[1].coded_luma()),
                narrow(odd[0].coded_luma(), odd[1].coded_luma()),
                {even[0].blue + odd[0].blue - luma[0], even[1].blue + odd[1].blue - luma[1]},
                {even[0].red + odd[0].red - luma[0], even[1].red + odd[1].red - luma[1]}};
    }

    template <chroma_plane Plane, class L>
    KOVRA_INLINE static bytes<L> chroma(const colour_differences<L>& row) {
        constexpr int scale = Plane == chroma_plane::cb ? Matrix.cb_scale : Matrix.cr_scale;
        const words<L> offset = words<L>::splat(8224);  // 128.5
        return narrow((scaled(row[0], scale) + offset) >> 6, (scaled(row[1], scale) + offset) >> 6);
    }

    /// The upper row's half rounds down and the lower row's up.
    template <chroma_plane Plane, class L>
    KOVRA_INLINE static bytes<L> chroma(const colour_differences<L>& upper,
                                        const colour_differences<L>& lower) {
        const auto mean = [&](int half) KOVRA_INLINE_LAMBDA {
            return (upper[half] >> 1) + ((lower[half] + words<L>::splat(1)) >> 1);
        };
        return chroma<Plane>(colour_differences<L>{mean(0), mean(1)});
    }
};

using bgr32 = bgr<4, rgb_to_ycbcr_full_range>;
using bgr32_studio = bgr<4, rgb_to_ycbcr_studio_range>;
using bgr24 = bgr<3, rgb_to_ycbcr_full_range>;
using bgr24_studio = bgr<3, rgb_to_ycbcr_studio_range>;
using yuy2 = ycbcr_422<true, true>;
using uyvy = ycbcr_422<false, true>;
using yuy2_unclamped = ycbcr_422<true, false>;
using uyvy_unclamped = ycbcr_422<false, false>;

}  // namespace kovra::packed
