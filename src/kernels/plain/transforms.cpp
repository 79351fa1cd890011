// The DCT of ISO/IEC 13818-2, Annex A, and its inverse, in 32-bit fixed point.
#include <algorithm>

#include "kernels/plain/plain_kernels.h"

namespace kovra {
namespace {

using line = std::array<i32, 8>;

// A step of 1 takes a row and a step of 8 a column. The copy is widened to 32 bits and lets the
// passes overwrite their input.
template <class Values>
line gather(const Values& values, int first, int step) {
    line gathered{};
    for (int index = 0; index < 8; ++index) gathered[index] = values[first + index * step];
    return gathered;
}

/// The factorisation of Loeffler, Ligtenberg and Moschytz. Every output has 13 fraction bits.
line forward_flow(const line& x) {
    // The sums of mirrored samples lead to the even outputs, the differences to the odd ones.
    const i32 t0 = x[0] + x[7], t7 = x[0] - x[7];
    const i32 t1 = x[1] + x[6], t6 = x[1] - x[6];
    const i32 t2 = x[2] + x[5], t5 = x[2] - x[5];
    const i32 t3 = x[3] + x[4], t4 = x[3] - x[4];

    const i32 t10 = t0 + t3, t13 = t0 - t3;
    const i32 t11 = t1 + t2, t12 = t1 - t2;
    const i32 z1 = (t12 + t13) * 4433;

    const i32 z5 = (t4 + t6 + t5 + t7) * 9633;
    const i32 a = (t4 + t7) * -7373;
    const i32 b = (t5 + t6) * -20995;
    const i32 c = (t4 + t6) * -16069 + z5;
    const i32 d = (t5 + t7) * -3196 + z5;
    return {(t10 + t11) * 8192, t7 * 12299 + a + d, z1 + t13 * 6270,  t6 * 25172 + b + c,
            (t10 - t11) * 8192, t5 * 16819 + b + d, z1 - t12 * 15137, t4 * 2446 + a + c};
}

// Adds half of the last place before the shift, so `bits` must be at least 1. Halves go upwards:
// by one bit, 5 gives 3 and -5 gives -2.
constexpr i32 rounded_shift(i32 value, int bits) {
    return (value + (1 << (bits - 1))) >> bits;
}

void fdct_c(block& values) {
    std::array<i32, 64> rows{};  // With two fraction bits.
    for (int row = 0; row < 8; ++row) {
        const line out = forward_flow(gather(values, 8 * row, 1));
        // Drops 11 of the 13 fraction bits and keeps two, so that the column pass starts from
        // finer values than whole numbers.
        for (int u = 0; u < 8; ++u) rows[8 * row + u] = rounded_shift(out[u], 11);
    }
    for (int column = 0; column < 8; ++column) {
        const line out = forward_flow(gather(rows, column, 8));
        for (int v = 0; v < 8; ++v) {
            // The first shift removes the 2 + 13 fraction bits, the second the gain of 8 that two
            // passes build up. A flat block of 100 has 3200 in column 0 after the rows, then 6400,
            // and ends with a DC of 800.
            values[8 * v + column] = static_cast<i16>(rounded_shift(rounded_shift(out[v], 15), 3));
        }
    }
}

/// The factorisation of Chen and Wang with 11-bit constants, whose products lose `Drop` bits at
/// once. `rounding` is added to every output.
template <int Drop>
line inverse_flow(const line& b, i32 rounding) {
    constexpr i32 w1 = 2841, w2 = 2676, w3 = 2408, w5 = 1609, w6 = 1108, w7 = 565;
    // Written as a division so that it is 0 for a Drop of 0, where no bits are lost and a shift by
    // Drop - 1 would be invalid.
    constexpr i32 half = (1 << Drop) / 2;
    const auto rotate = [](i32 p, i32 q, i32 sine, i32 cosine) {
        return std::pair((cosine * p + sine * q + half) >> Drop,
                         (sine * p - cosine * q + half) >> Drop);
    };
    const auto by_root_half = [](i32 value) {
        // 181 / 256 approximates the root of one half. The product is formed in 64 bits because it
        // may not fit in 32.
        return static_cast<i32>((i64{181} * value + 128) >> 8);
    };

    const auto [x4, x5] = rotate(b[1], b[7], w7, w1);
    const auto [x6, x7] = rotate(b[5], b[3], w3, w5);
    const auto [x3, x2] = rotate(b[2], b[6], w6, w2);
    // The factor loses the same bits as the rotated products, 2048 for rows and 256 for columns,
    // so that the terms can be added.
    const i32 sum = (b[0] + b[4]) * (2048 >> Drop) + rounding;
    const i32 difference = (b[0] - b[4]) * (2048 >> Drop) + rounding;

    const i32 even[4] = {sum + x3, difference + x2, difference - x2, sum - x3};
    const i32 odd[4] = {x4 + x6, by_root_half(x4 - x6 + x5 - x7), by_root_half(x4 - x6 - x5 + x7),
                        x5 + x7};
    return {even[0] + odd[0], even[1] + odd[1], even[2] + odd[2], even[3] + odd[3],
            even[3] - odd[3], even[2] - odd[2], even[1] - odd[1], even[0] - odd[0]};
}

void idct_c(block& values) {
    for (int row = 0; row < 8; ++row) {
        // The 128 is half of what the shift by 8 discards. Three of the 11 fraction bits remain
        // for the columns.
        const line out = inverse_flow<0>(gather(values, 8 * row, 1), 128);
        for (int x = 0; x < 8; ++x) values[8 * row + x] = static_cast<i16>(out[x] >> 8);
    }
    for (int column = 0; column < 8; ++column) {
        // Drop takes the three extra bits off again, so the shift by 14 removes 11 fraction bits
        // and divides by 8. A lone DC of 800 is 6400 after the rows and comes out as 100
        // everywhere.
        const line out = inverse_flow<3>(gather(values, column, 8), 8192);
        for (int y = 0; y < 8; ++y) {
            // The clamp comes before the narrowing to i16, so an excessive value saturates instead
            // of wrapping.
            values[8 * y + column] = static_cast<i16>(std::clamp(out[y] >> 14, -256, 255));
        }
    }
}

}  // namespace

void install_plain_transforms(kernel_table& table) {
    table.fdct = fdct_c;
    table.idct = idct_c;
}

}  // namespace kovra
