// The 8 x 8 transforms in 16-bit lanes. A factor above 1/2 is applied as x + x * (factor - 1):
// doubling x first would wrap on full-contrast residuals, and wreck the block.
#pragma once

#include "kernels/block.h"
#include "simd/shuffles.h"

namespace kovra::simd {

/// Eight values along one direction of a block, for as many lines across it as there are lanes.
template <class L>
using flow = std::array<words<L>, 8>;

// Element `row` holds neighbouring columns of that row, so a pass over the flow runs down the
// columns. The loads are aligned: `first_column` must be a multiple of the lane count.
template <class L>
KOVRA_INLINE flow<L> load_columns(const block& values, int first_column) {
    flow<L> x;
    KOVRA_UNROLL
    for (int row = 0; row < 8; ++row) {
        x[row] = words<L>::load_aligned(&values[8 * row + first_column]);
    }
    return x;
}

template <class L>
KOVRA_INLINE void store_columns(block& values, int first_column, const flow<L>& y) {
    KOVRA_UNROLL
    for (int row = 0; row < 8; ++row) y[row].store(&values[8 * row + first_column]);
}

// Transposes while loading: element `column` holds that column's values from neighbouring rows, so
// a pass over the flow runs along the rows. Narrower registers need several squares to cover the
// eight columns.
template <class L>
KOVRA_INLINE flow<L> load_rows(const block& values, int first_row) {
    constexpr int side = words<L>::count;
    flow<L> x;
    KOVRA_UNROLL
    for (int column = 0; column < 8; column += side) {
        const auto square = load_members<words<L>, side>(&values[8 * first_row + column], 8);
        KOVRA_UNROLL
        for (int index = 0; index < side; ++index) x[column + index] = square[index];
    }
    return x;
}

/// Leaves out every multiplication that the quantiser's reciprocals can make up for.
template <class L>
KOVRA_INLINE flow<L> forward_flow(const flow<L>& x) {
    // The factors are in units of 1/65536. A signed 16-bit lane holds less than 1/2 in that scale,
    // hence the "less 1" forms, whose missing x is added back; tan_2 is small enough to be used
    // directly.
    constexpr int cos_4_less_1 = -19195;        // cos(pi/4) - 1
    constexpr int twice_sin_2_less_1 = -15376;  // 2 sin(pi/8) - 1
    constexpr int secant_2_less_1 = 5400;       // 1 / cos(pi/8) - 1
    constexpr int tan_2 = 27146;                // tan(pi/8)
    const auto add = [](words<L> a, words<L> b) KOVRA_INLINE_LAMBDA { return add_saturated(a, b); };
    const auto sub = [](words<L> a, words<L> b)
                         KOVRA_INLINE_LAMBDA { return subtract_saturated(a, b); };

    // Sums of mirrored inputs feed the even outputs, and differences feed the odd ones. A flat
    // line therefore leaves nothing but output 0, which is eight times the input.
    const auto t0 = add(x[0], x[7]), t7 = sub(x[0], x[7]);
    const auto t1 = add(x[1], x[6]), t6 = sub(x[1], x[6]);
    const auto t2 = add(x[2], x[5]), t5 = sub(x[2], x[5]);
    const auto t3 = add(x[3], x[4]), t4 = sub(x[3], x[4]);

    const auto e10 = add(t0, t3), e13 = sub(t0, t3);
    const auto e11 = add(t1, t2), e12 = sub(t1, t2);
    const auto z = add(e12, e13);
    const auto z1 = add(z, scaled(z, cos_4_less_1));

    const auto o10 = add(t4, t5), o11 = add(t5, t6), o12 = add(t6, t7);
    const auto m5 = add(o11, scaled(o11, twice_sin_2_less_1));
    const auto m7 = add(t7, scaled(t7, secant_2_less_1));
    const auto p = sub(m7, m5), q = add(m5, m7);
    const auto r6 = add(o12, scaled(o10, tan_2));
    const auto r4 = sub(o10, scaled(o12, tan_2));
    // The braces list outputs 0 to 7 in natural order, even and odd ones alternating.
    return {add(e10, e11), add(q, r6), add(e13, z1), sub(p, r4),
            sub(e10, e11), add(p, r4), sub(e13, z1), sub(q, r6)};
}

/// Each coefficient comes out times 65536 / fdct_scale_precise.
template <class L>
void fdct(block& values) {
    constexpr int side = words<L>::count;
    // Each pass reads rows and stores columns, so each transposes once. The second transposition
    // undoes the first, and the coefficients end in their usual places.
    block transposed;
    for (int row = 0; row < 8; row += side) {
        flow<L> x = load_rows<L>(values, row);
        // Two extra bits of precision for the first pass. A flat block of ones becomes 4, then 32,
        // halved to 16, and the second pass leaves 128. At 255 the same path ends at 32640, just
        // within 16 bits; without the halving it would saturate.
        KOVRA_UNROLL
        for (words<L>& sample : x) sample = sample << 2;
        flow<L> y = forward_flow<L>(x);
        // The low frequencies would not leave the second pass enough room.
        KOVRA_UNROLL
        for (int u = 0; u <= 4; ++u) y[u] = add_saturated(y[u], words<L>::splat(1)) >> 1;
        store_columns<L>(transposed, row, y);
    }
    for (int column = 0; column < 8; column += side) {
        store_columns<L>(values, column, forward_flow<L>(load_rows<L>(transposed, column)));
    }
}

/// cos(sixteenths * pi / 16)
constexpr double cosine(int sixteenths) {
    // Index 0 to 8 covers 0 to pi/2. The other angles are folded onto it, which keeps the function
    // usable at compile time.
    constexpr double first_quadrant[] = {1.0,
                                         0.98078528040323045,
                                         0.92387953251128676,
                                         0.83146961230254524,
                                         0.70710678118654752,
                                         0.55557023301960222,
                                         0.38268343236508977,
                                         0.19509032201612827,
                                         0.0};
    // Folds by the period of 32 and the mirror at 16, then by the sign change past 8: 21 becomes
    // 11, which gives -first_quadrant[5]. The argument must not be negative.
    const int angle = sixteenths % 32 > 16 ? 32 - sixteenths % 32 : sixteenths % 32;
    return angle > 8 ? -first_quadrant[16 - angle] : first_quadrant[angle];
}

/// For each row, the matrix of its inverse transform times the factor that the column pass would
/// otherwise apply. Indexed by [row][pair of inputs][output][input of the pair].
alignas(16) inline constexpr auto idct_row_table = [] {
    // Rows 1 and 7, 2 and 6, and 3 and 5 share a factor because the column pass combines them in
    // pairs and is left with their tangents.
    constexpr int row_angle[8] = {4, 1, 2, 3, 4, 3, 2, 1};
    std::array<i16, 8 * 64> table{};
    for (int index = 0; index < 8 * 64; ++index) {
        // Undoes the index 64 * row + 16 * pair + 2 * output + input of the pair: 87 is row 1,
        // output 3, input 3.
        const int output = index / 2 % 8;
        const int input = index / 16 % 4 * 2 + index % 2;
        const double weight = 32768 * cosine(row_angle[index / 64]) *
                              cosine(input == 0 ? 4 : (2 * output + 1) * input);
        // The cast truncates, so adding half with the weight's sign rounds to nearest.
        table[index] = static_cast<i16>(weight + (weight < 0 ? -0.5 : 0.5));
    }
    return table;
}();

/// Row 0 carries the rounding of the final shift; the others make up for truncated products.
inline constexpr std::array<i32, 8> idct_row_rounder = {65537, 5795, 4512, 3383,
                                                        2048,  896,  1024, 752};

// Computes as many outputs of one row as there are lanes, `low` taking the first half and `high`
// the second. A lone first coefficient of 64 gives (64 * 16384 + 65537) >> 12 = 272 in row 0,
// which the column pass shifts down to 8.
template <class L>
KOVRA_INLINE words<L> inverse_row(const block& values, int row, int first_output) {
    dwords<L> low = dwords<L>::splat(idct_row_rounder[row]);
    dwords<L> high = low;
    KOVRA_UNROLL
    for (int pair = 0; pair < 4; ++pair) {
        i32 both = 0;
        // Copies two neighbouring coefficients as one unit, so that the splat repeats the pair in
        // each 32-bit lane, ready to be multiplied by a pair of weights and summed.
        std::memcpy(&both, &values[8 * row + 2 * pair], sizeof both);
        const words<L> inputs = as<i16>(dwords<L>::splat(both));
        const i16* const weights = &idct_row_table[64 * row + 16 * pair + 2 * first_output];
        low += multiply_add_pairs(inputs, words<L>::load_aligned(weights));
        high += multiply_add_pairs(inputs, words<L>::load_aligned(weights + words<L>::count));
    }
    return narrow(low >> 12, high >> 12);
}

// Expects rows already multiplied by their factors from idct_row_table; with other input the
// tangents alone give wrong results. Unlike the forward pass, the additions here wrap rather than
// saturate.
template <class L>
KOVRA_INLINE flow<L> inverse_column_flow(const flow<L>& x) {
    constexpr int tan_1 = 13036;          // tan(pi/16)
    constexpr int tan_2 = 27146;          // tan(2 pi/16)
    constexpr int tan_3_less_1 = -21746;  // tan(3 pi/16) - 1
    constexpr int cos_4_less_1 = -19196;  // cos(pi/4) - 1

    // The tangent of 3 pi/16 exceeds 1/2, so the input is added back after the product. These
    // lines build the odd half, and the ones from tm26 on the even half.
    const auto tm765 = scaled(x[3], tan_3_less_1) + x[3] - x[5];
    const auto tp765 = scaled(x[5], tan_3_less_1) + x[5] + x[3];
    const auto tm17 = scaled(x[1], tan_1) - x[7];
    const auto tp17 = scaled(x[7], tan_1) + x[1];
    const auto u = tp17 - tp765, w = tm17 + tm765;
    const auto b0 = tp17 + tp765, b3 = tm17 - tm765;
    const auto b1 = scaled(u + w, cos_4_less_1) + u + w, b2 = scaled(u - w, cos_4_less_1) + u - w;

    const auto tm26 = scaled(x[2], tan_2) - x[6];
    const auto tp26 = scaled(x[6], tan_2) + x[2];
    const auto a0 = x[0] + x[4] + tp26, a3 = x[0] + x[4] - tp26;
    const auto a1 = x[0] - x[4] + tm26, a2 = x[0] - x[4] - tm26;
    // Outputs k and 7 - k are the sum and the difference of the same two terms. The shift by 5
    // follows the 12 bits dropped in the row pass.
    return {(a0 + b0) >> 5, (a1 + b1) >> 5, (a2 + b2) >> 5, (a3 + b3) >> 5,
            (a3 - b3) >> 5, (a2 - b2) >> 5, (a1 - b1) >> 5, (a0 - b0) >> 5};
}

/// The samples are not clamped.
template <class L>
void idct(block& values) {
    // The row pass writes to a separate block because, with four lanes, each row of coefficients
    // is read twice; storing in place would spoil the second read.
    constexpr int side = words<L>::count;
    block rows;
    KOVRA_UNROLL
    for (int index = 0; index < 64; index += side) {
        inverse_row<L>(values, index / 8, index % 8).store(&rows[index]);
    }
    for (int column = 0; column < 8; column += side) {
        store_columns<L>(values, column, inverse_column_flow<L>(load_columns<L>(rows, column)));
    }
}

}  // namespace kovra::simd
