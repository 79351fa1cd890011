// The records that block kernels work on.
#pragma once

#include <array>

#include "platform/numbers.h"

namespace kovra {

/// 8 x 8 samples, coefficients or levels, row by row.
struct alignas(16) block {
    std::array<i16, 64> values;

    constexpr i16& operator[](int index) { return values[index]; }
    constexpr const i16& operator[](int index) const { return values[index]; }
    friend bool operator==(const block&, const block&) = default;
};

/// Weights 1 to 255, row by row.
using quantiser_matrix = std::array<u16, 64>;

/// A 16-pixel-wide block that candidates are compared with.
struct sad_request {
    const u8* block;  ///< Each line starts on a 16-byte boundary.
    int stride;       ///< Of the block and of the candidates.
    int rows;         ///< 8 or 16.
    int limit;        ///< A limited SAD may give up once it has reached this.
};

/// A limit that no SAD of 16 lines reaches.
inline constexpr int no_sad_limit = 65535;

/// A prediction: the block at `pixels`, moved on by half a pixel where a flag is 1.
struct halfpel_block {
    const u8* pixels;
    int x_half;
    int y_half;
};

struct block_variance {
    u32 scaled_variance;  ///< 64 * sum(p^2) - sum(p)^2, which is 4096 times the variance.
    u32 sum;
};

struct block_deviation {
    int max_dev;
    int sum_dev;
};

struct triple_sad {
    int forward;
    int backward;
    int interpolated;
};

/// The SADs at the offsets (0, 0), (1, 0), (0, 1) and (1, 1), as (columns, lines).
using quad_sad = std::array<int, 4>;

/// The samples around a position at whole, horizontal, vertical and diagonal half pixels.
struct alignas(32) halfpel_planes {
    enum { full, horizontal, vertical, diagonal };
    static constexpr int stride = 32;
    static constexpr int lines = 17;

    u8 plane[4][lines * stride];
};

}  // namespace kovra
