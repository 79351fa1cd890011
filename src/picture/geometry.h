// The size of a run's pictures, padded to whole macroblocks. Only frame pictures are coded.
#pragma once

#include "picture/planes.h"

namespace kovra {

/// The widest picture that the settings checks let through, padded.
inline constexpr int max_width16 = 4096;
inline constexpr int max_block_count = 8;

struct picture_geometry {
    chroma_sampling chroma_format;
    int block_count;  ///< Blocks per macroblock: 6 or 8.
    int width16;      ///< Also the line stride of every luma plane.
    int height16;
    int chroma_width;  ///< Also the line stride of every chroma plane.
    int mb_width;
    int mb_height;
    int mb_count;
    int max_mb_x;  ///< The last position at which a macroblock fits, in pixels.
    int max_mb_y;

    /// Where the macroblock at the pixel position (x, y) starts in a plane.
    [[nodiscard]] int luma_offset(int x, int y) const { return y * width16 + x; }
    [[nodiscard]] int chroma_offset(int x, int y) const {
        return (chroma_format == chroma_sampling::yuv420 ? y >> 1 : y) * chroma_width + (x >> 1);
    }

    [[nodiscard]] planar_picture padded_picture(const planes& samples) const {
        return {samples, width16, width16, height16, chroma_format};
    }
};

/// A walk along a row of macroblocks reads too many lines at once for the processor to foresee.
/// Each call fetches a quarter of the lines of the four macroblocks after the next ones.
[[gnu::always_inline]] inline void prefetch_macroblocks(const picture_geometry& geometry,
                                                        const planes& samples, int column,
                                                        int row) {
    const int x = 16 * (column & ~3) + 128;
    const int y = 16 * row + 4 * (column & 3) + (x >= geometry.width16 ? 16 : 0);
    if (y >= geometry.height16) return;
    const int wrapped = x % geometry.width16;
    for (int line = 0; line < 4; ++line) {
        __builtin_prefetch(samples.y + geometry.luma_offset(wrapped, y + line));
    }
    for (int line = 0; line < 4; line += 2) {
        __builtin_prefetch(samples.cb + geometry.chroma_offset(wrapped, y + line));
        __builtin_prefetch(samples.cr + geometry.chroma_offset(wrapped, y + line));
    }
}

/// An interlaced frame holds whole pairs of macroblock rows (13818-2, 6.3.3).
constexpr picture_geometry make_geometry(int horizontal_size, int vertical_size,
                                         bool progressive_sequence, chroma_sampling chroma_format) {
    const int width16 = round_up(horizontal_size, 16);
    const int height16 = round_up(vertical_size, progressive_sequence ? 16 : 32);
    return {.chroma_format = chroma_format,
            .block_count = chroma_format == chroma_sampling::yuv420 ? 6 : 8,
            .width16 = width16,
            .height16 = height16,
            .chroma_width = width16 / 2,
            .mb_width = width16 / 16,
            .mb_height = height16 / 16,
            .mb_count = (width16 / 16) * (height16 / 16),
            .max_mb_x = width16 - 16,
            .max_mb_y = height16 - 16};
}

}  // namespace kovra
