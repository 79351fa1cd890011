// The packed-input kernels: every family, over every walk of the rows, at every level.
#pragma once

#include "convert_in/packed/families.h"
#include "picture/planes.h"

namespace kovra::packed {

/// Rows of packed pixels, at least as many and as long as the target's.
struct packed_view {
    const u8* pixels;
    std::ptrdiff_t stride;
};

/// Which source rows make one chroma row: one, two neighbours, or two neighbours of one field.
enum class walk { to_420frame, to_420field, to_422 };

/// The rows of one unit: the luma rows that share a chroma row.
template <std::size_t Rows>
struct row_unit {
    std::array<const u8*, Rows> source;
    std::array<u8*, Rows> luma;
    u8* cb;
    u8* cr;
};

template <class Family, class L, std::size_t Rows>
KOVRA_INLINE void convert_step(const row_unit<Rows>& unit, int pair) {
    const auto read_row = [&](std::size_t row) KOVRA_INLINE_LAMBDA {
        const auto samples = Family::template read<L>(unit.source[row] + pair * Family::pair_bytes);
        store_all(unit.luma[row] + 2 * pair,
                  shuffle<2>(std::array{samples.even_luma, samples.odd_luma}));
        return samples;
    };
    const auto store_chroma = [&](const auto&... rows) KOVRA_INLINE_LAMBDA {
        Family::template chroma<chroma_plane::cb>(rows.cb...).store(unit.cb + pair);
        Family::template chroma<chroma_plane::cr>(rows.cr...).store(unit.cr + pair);
    };
    if constexpr (Rows == 1) {
        store_chroma(read_row(0));
    } else {
        store_chroma(read_row(0), read_row(1));
    }
}

/// At least one step's pairs. The last step overlaps the one before it.
template <class Family, class L, std::size_t Rows>
void convert_steps(const row_unit<Rows> unit, int pairs) {
    const int last = pairs - L::width;
    for (int pair = 0; pair < pairs; pair += L::width) {
        convert_step<Family, L>(unit, pair < last ? pair : last);
    }
}

/// Rows shorter than a step go through copies that are long enough.
template <class Family, class L, std::size_t Rows>
void convert_short_rows(const row_unit<Rows>& unit, int pairs) {
    u8 source[Rows][Family::pair_bytes * L::width] = {};
    u8 luma[Rows][2 * L::width], cb[L::width], cr[L::width];
    row_unit<Rows> staged = {{}, {}, cb, cr};
    for (std::size_t row = 0; row < Rows; ++row) {
        std::memcpy(source[row], unit.source[row], pairs * Family::pair_bytes);
        staged.source[row] = source[row];
        staged.luma[row] = luma[row];
    }
    convert_steps<Family, L>(staged, L::width);
    for (std::size_t row = 0; row < Rows; ++row) std::memcpy(unit.luma[row], luma[row], 2 * pairs);
    std::memcpy(unit.cb, cb, pairs);
    std::memcpy(unit.cr, cr, pairs);
}

/// Converts whole pairs and whole groups of rows; what is left of the target keeps its samples.
template <class Family, walk Walk, class L>
void convert_packed(const packed_view& source, const planar_picture& target) {
    constexpr std::size_t rows = Walk == walk::to_422 ? 1 : 2;
    constexpr int distance = Walk == walk::to_420field ? 2 : 1;
    const auto [y, cb, cr] = plane_views(target);
    const int pairs = target.width / 2;
    const int units = Walk == walk::to_420field ? target.height / 4 * 2 : target.height / int{rows};

    for (int chroma_row = 0; chroma_row < units && pairs > 0; ++chroma_row) {
        int row =
            Walk == walk::to_420field ? 2 * chroma_row - chroma_row % 2 : chroma_row * int{rows};
        row_unit<rows> unit = {{}, {}, cb.line(chroma_row), cr.line(chroma_row)};
        for (std::size_t index = 0; index < rows; ++index, row += distance) {
            unit.source[index] = source.pixels + row * source.stride;
            unit.luma[index] = y.line(row);
        }
        pairs < L::width ? convert_short_rows<Family, L>(unit, pairs)
                         : convert_steps<Family, L>(unit, pairs);
    }
    leave_simd<L>();
}

using input_kernel = void (*)(const packed_view& source, const planar_picture& target);

enum class conversion_level { mmx, amd_3dnow, sse };

/// Indexed by [walk][conversion_level].
using family_kernels = std::array<std::array<input_kernel, 3>, 3>;

// A kernel needs no scratch from its caller, so its wrapper run_* is the kernel itself.
// clang-format off
#define KOVRA_INPUT_KERNEL(family, mode, suffix, level)                                  \
    inline constexpr input_kernel family##_to_##mode##_##suffix =                        \
        convert_packed<family, walk::to_##mode, simd::level>;                            \
    inline constexpr input_kernel run_##family##_to_##mode##_##suffix = family##_to_##mode##_##suffix;

#define KOVRA_INPUT_WALK(family, mode)                                                   \
    KOVRA_INPUT_KERNEL(family, mode, mmx, mmx)                                           \
    KOVRA_INPUT_KERNEL(family, mode, 3dnow, amd_3dnow)                                   \
    KOVRA_INPUT_KERNEL(family, mode, sse, sse)                                           \
    inline constexpr std::array family##_to_##mode = {run_##family##_to_##mode##_mmx,    \
        run_##family##_to_##mode##_3dnow, run_##family##_to_##mode##_sse};

#define KOVRA_INPUT_FAMILY(family)                                                       \
    KOVRA_INPUT_WALK(family, 420frame)                                                   \
    KOVRA_INPUT_WALK(family, 420field)                                                   \
    KOVRA_INPUT_WALK(family, 422)                                                        \
    inline constexpr family_kernels family##_kernels = {                                 \
        family##_to_420frame, family##_to_420field, family##_to_422};

KOVRA_INPUT_FAMILY(bgr32)
KOVRA_INPUT_FAMILY(bgr32_studio)
KOVRA_INPUT_FAMILY(bgr24)
KOVRA_INPUT_FAMILY(bgr24_studio)
KOVRA_INPUT_FAMILY(vuya)
KOVRA_INPUT_FAMILY(yuy2)
KOVRA_INPUT_FAMILY(uyvy)
KOVRA_INPUT_FAMILY(yuy2_unclamped)
KOVRA_INPUT_FAMILY(uyvy_unclamped)
// clang-format on

}  // namespace kovra::packed
