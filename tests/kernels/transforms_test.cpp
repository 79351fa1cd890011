// The transforms against the DCT in double precision, and the quantisers against their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

#include "engine/syntax/standard_tables.h"
#include "support/processor.h"

namespace kovra::test {
namespace {

using exact_block = std::array<double, 64>;

/// ISO/IEC 13818-2, Annex A.
exact_block exact_transform(const block& input, bool inverse) {
    // Row u of the basis holds the cosine of frequency u at the eight positions, and it is
    // computed only once. With these factors the matrix is orthonormal, so its transpose is its
    // inverse and one table serves both directions.
    static const exact_block basis = [] {
        exact_block made{};
        for (int i = 0; i < 64; ++i) {
            const int frequency = i / 8;
            made[i] = std::cos((2 * (i % 8) + 1) * frequency * std::numbers::pi / 16) *
                      (frequency == 0 ? std::sqrt(0.125) : 0.5);
        }
        return made;
    }();
    // Transforms the lines and writes the result transposed: entry i combines line i % 8 of the
    // input with basis vector i / 8. The second pass therefore handles the other direction and
    // turns the block back. For the inverse, the basis is read by columns.
    const auto transposed_pass = [inverse](const auto& from) {
        exact_block to{};
        for (int i = 0; i < 64; ++i) {
            for (int k = 0; k < 8; ++k)
                to[i] += from[i % 8 * 8 + k] * basis[inverse ? 8 * k + i / 8 : i / 8 * 8 + k];
        }
        return to;
    };
    return transposed_pass(transposed_pass(input));
}

// Rounds halves away from zero and limits to -limit .. limit - 1, so a limit of 256 allows -256 to
// 255.
block rounded(const exact_block& values, int limit) {
    block result{};
    for (int i = 0; i < 64; ++i)
        result[i] = static_cast<i16>(std::clamp<long>(std::lround(values[i]), -limit, limit - 1));
    return result;
}

// Both ends are included. The remainder is unsigned and has to become an int before a negative
// lowest value is added to it.
block random_block(std::mt19937& random, int lowest, int highest) {
    block made{};
    for (i16& value : made.values)
        value = static_cast<i16>(lowest + static_cast<int>(random() % (highest - lowest + 1)));
    return made;
}

// Works on its own copy, so callers can reuse the input, and empties the MMX state before they go
// on to floating-point comparisons.
block after(void (*transform)(block&), block values) {
    transform(values);
    empty_mmx_state();
    return values;
}

TEST(Kernels, ForwardTransformsFollowTheExactOne) {
    std::mt19937 random(1);
    for (int round = 0; round < 500; ++round) {
        const block samples = random_block(random, -160, 160);
        const exact_block exact = exact_transform(samples, false);
        const block plain = after(kernels_for(0).fdct, samples);
        const block scaled = after(kernels_for(cpu_mmx).fdct, samples);
        for (int i = 0; i < 64; ++i) {
            ASSERT_NEAR(plain[i], exact[i], 1);
            // The SIMD transform leaves a different factor in each coefficient, which the scale
            // table takes out. It is also allowed one unit more error than the plain one.
            ASSERT_NEAR(scaled[i] * fdct_scale_precise[i] / 65536, exact[i], 2);
        }
        // The SIMD levels must agree bit for bit, not just within a tolerance, and over the full
        // residual range.
        const block extreme = random_block(random, -256, 255);
        for (const u32 level : runnable_levels())
            ASSERT_EQ(after(kernels_for(level).fdct, extreme),
                      after(kernels_for(cpu_mmx).fdct, extreme));
    }
}

TEST(Kernels, FullContrastResidualsAreClippedButNeverWrap) {
    const kernel_table simd = kernels_for(cpu_mmx);
    // The low byte of the pattern flips columns and the high byte flips lines, and a sample's sign
    // is the exclusive or of the two. Pattern 7 makes columns 0 to 2 bright and the others dark on
    // all lines. Steps of 7 keep the run short and still vary both bytes.
    for (int pattern = 0; pattern < 65536; pattern += 7) {
        block samples{};
        for (int i = 0; i < 64; ++i)
            samples[i] = (pattern >> i % 8 ^ pattern >> (8 + i / 8)) & 1 ? 255 : -255;
        block coefficients = after(simd.fdct, samples);
        // Takes out the forward transform's factors, since both inverse transforms expect ordinary
        // coefficients.
        for (int i = 0; i < 64; ++i)
            coefficients[i] = static_cast<i16>(coefficients[i] * fdct_scale_precise[i] / 65536);
        const block plain = after(kernels_for(0).idct, coefficients);
        const block result = after(simd.idct, coefficients);
        for (int i = 0; i < 64; ++i) {
            // The SIMD result may overshoot the nine-bit range a little, but a sum that wrapped in
            // 16 bits would land far away. After clamping it has to agree with the plain result
            // within 2.
            ASSERT_LT(std::abs(result[i]), 400) << pattern;
            ASSERT_NEAR(std::clamp<int>(result[i], -256, 255), plain[i], 2) << pattern;
        }
    }
}

/// The errors of an inverse transform, by position.
struct accuracy {
    exact_block sum{}, squares{};
    int peak = 0;

    void add(const block& actual, const block& expected) {
        for (int i = 0; i < 64; ++i) {
            // Clamped here because an inverse transform may return values outside the range to
            // which the expected block was limited.
            const int error = std::clamp<int>(actual[i], -256, 255) - expected[i];
            sum[i] += error;
            squares[i] += error * error;
            peak = std::max(peak, std::abs(error));
        }
    }

    // The first limit is for any single error, the next two for squared errors and the last two
    // for the bias, both at one position and over the whole block. For 10000 blocks, the squares
    // at a position may add up to 600 and its signed errors to 150 either way; over all 64
    // positions, the signed errors may add up to 960.
    void expect_within_ieee_1180(int blocks) const {
        EXPECT_LE(peak, 1);
        EXPECT_LE(std::ranges::max(squares) / blocks, 0.06);
        EXPECT_LE(std::accumulate(squares.begin(), squares.end(), 0.0) / 64 / blocks, 0.02);
        EXPECT_LE(std::max(std::ranges::max(sum), -std::ranges::min(sum)) / blocks, 0.015);
        EXPECT_LE(std::abs(std::accumulate(sum.begin(), sum.end(), 0.0)) / 64 / blocks, 0.0015);
    }
};

TEST(Kernels, InverseTransformsMeetIeee1180) {
    constexpr int blocks = 10000;
    for (const auto& [lowest, highest] :
         {std::pair{-256, 255}, {-255, 256}, {-5, 5}, {-300, 300}}) {
        // Seeded again for each range, so that a range's result does not depend on the ones before
        // it.
        std::mt19937 random(1180);
        accuracy plain;
        accuracy simd;
        for (int count = 0; count < blocks; ++count) {
            // Coefficients come from the exact forward transform of random samples, so they are
            // ones that real pictures could produce, and they are limited to twelve bits.
            const block coefficients =
                rounded(exact_transform(random_block(random, lowest, highest), false), 2048);
            const block expected = rounded(exact_transform(coefficients, true), 256);
            plain.add(after(kernels_for(0).idct, coefficients), expected);
            simd.add(after(kernels_for(cpu_mmx).idct, coefficients), expected);
        }
        SCOPED_TRACE(highest);
        plain.expect_within_ieee_1180(blocks);
        simd.expect_within_ieee_1180(blocks);
    }
    for (const u32 level : {0U, 0U + cpu_mmx})
        EXPECT_EQ(after(kernels_for(level).idct, {}), block{});
}

/// The magnitude of a level before it is limited.
int plain_level(int value, int weight, const quantiser_choice& choice) {
    const int q = choice.quantiser;
    // Half a weight is added for rounding. With value 62, weight 16 and quantiser 8 this is 1992.
    // The intra rule takes 124, adds 6 and divides by 16, giving 8; the other rule divides by 256
    // and gives 7. Intra levels are thus rounded, while the others lean towards zero.
    const int scaled = 32 * std::abs(value) + weight / 2;
    return choice.intra ? (scaled / weight + (3 * q + 2) / 4) / (2 * q) : scaled / (2 * weight * q);
}

int simd_level(int value, int index, int weight, const quantiser_choice& choice) {
    const int q = choice.quantiser;
    // Joins the division by weight and quantiser with the removal of the transform's factor in one
    // multiplier with 16 fraction bits.
    const double reciprocal = 1.0 / (weight * q * 4) * 1048576 * fdct_scale_precise[index] / 16384;
    // Stated in units of the value, so that the multiplication turns it into a part of a level: a
    // quarter for quantiser 1, rising towards a half for large ones. The sum saturates at 32767,
    // the highest value of a 16-bit lane.
    const long bias = choice.intra ? std::lround(32768 * (1 - 4.0 / (q + 7)) / reciprocal) : 0;
    return static_cast<int>(std::min(std::abs(value) + bias, 32767L) * std::lround(reciprocal) >>
                            16);
}

block expected_levels(const block& values, const quantiser_matrix& matrix,
                      const quantiser_choice& choice, bool simd, int limit) {
    // Small offsets that only the SIMD rule adds to the coefficients before quantising. Positions
    // 16 to 63 are not listed and so are zero.
    constexpr int corrections[64] = {0, 4, 0, 0, 0, -4, -4, 4, 1, 1, 1, 1, 1, 1, 1, 1};
    block levels{};
    for (int i = 0; i < 64; ++i) {
        const int value = values[i] + (simd ? corrections[i] : 0);
        const int level =
            simd ? simd_level(value, i, matrix[i], choice) : plain_level(value, matrix[i], choice);
        // The sign is that of the corrected value: -3 at position 7 becomes 1 and counts as
        // positive. The magnitude is limited first, so both signs have the same bound.
        levels[i] = static_cast<i16>(std::min(level, limit) * (value < 0 ? -1 : 1));
    }
    // The first level of an intra block replaces the one computed above, so it ignores weight,
    // quantiser, correction and limit. In the plain rule, precision 0 divides by 8 with rounding,
    // which turns 100 into 13, and precision 2 divides by 2, which turns it into 50.
    const int p = choice.intra_dc_precision;
    if (choice.intra)
        levels[0] = static_cast<i16>(simd ? ((4095 << p) + values[0] * 4096) >> (19 - p)
                                          : (values[0] + (4 >> p)) >> (3 - p));
    return levels;
}

TEST(Kernels, QuantisersFollowTheirRules) {
    quantiser_matrices matrices{};
    std::ranges::copy(default_intra_matrix, matrices.intra_quantiser_matrix.begin());
    // Weights 9 to 72 differ at each position, so a kernel that reads the wrong entry is caught.
    std::iota(matrices.non_intra_quantiser_matrix.begin(),
              matrices.non_intra_quantiser_matrix.end(), 9);
    // The SIMD quantisers accept only certain matrices, and without this condition their results
    // below would mean nothing.
    ASSERT_TRUE(simd_quantisers_handle(matrices, 1));
    const auto tables = std::make_unique<quantiser_tables>();
    build_quantiser_tables(*tables, matrices);

    std::mt19937 random(3);
    // Each combination of kernel, standard, macroblock type, precision and quantiser occurs
    // exactly once. Round 29, for example, is SIMD, not MPEG-1, intra, precision 0 and the second
    // quantiser.
    for (int round = 0; round < 8 * 3 * quantiser_value_count; ++round) {
        const bool simd = (round & 1) != 0;
        const bool mpeg1 = (round & 2) != 0;
        const quantiser_choice choice = {quantiser_values[round / 24], (round & 4) != 0,
                                         round / 8 % 3};
        std::array<block, 6> blocks{};
        std::array<block, 6> expected{};
        u32 pattern = 0;
        for (int index = 0; index < 6; ++index) {
            // The random shift varies the size of the coefficients, so that some blocks reach the
            // level limit and others become all zeros.
            const int highest = (simd ? 32767 : 2047) >> random() % 12;
            blocks[index] = random_block(random, -highest, highest);
            expected[index] = expected_levels(blocks[index],
                                              choice.intra ? matrices.intra_quantiser_matrix
                                                           : matrices.non_intra_quantiser_matrix,
                                              choice, simd, mpeg1 ? 255 : 2047);
            // The first block ends up in bit 5 and the last in bit 0. An intra macroblock is
            // expected to return 0 whatever its blocks contain.
            pattern = pattern << 1 | (!choice.intra && expected[index] != block{} ? 1 : 0);
        }
        const u32 coded =
            kernels_for(simd ? cpu_mmx : 0U, mpeg1).quantise_macroblock(blocks, *tables, choice);
        empty_mmx_state();
        ASSERT_EQ(coded, pattern) << round;
        ASSERT_EQ(blocks, expected) << round;
    }
}

// A predicted macroblock that the prediction matches exactly is not quantised, as the tables
// promise that its levels are zeros; a weight small enough for the corrections to make a level
// breaks that promise, and the tables have to say so.
TEST(Kernels, ZeroBlocksStayZeroWhereTheTablesSaySo) {
    // Position 7 has one of the largest corrections, 4, so a low weight there is the quickest way
    // to turn a zero coefficient into a level.
    const auto with_non_intra_weight_7 = [](int weight) {
        quantiser_matrices matrices{};
        std::ranges::copy(default_intra_matrix, matrices.intra_quantiser_matrix.begin());
        matrices.non_intra_quantiser_matrix.fill(16);
        matrices.non_intra_quantiser_matrix[7] = static_cast<u8>(weight);
        return matrices;
    };
    for (const auto& [weight, keeps] : {std::pair{16, true}, {8, true}, {4, false}}) {
        const quantiser_matrices matrices = with_non_intra_weight_7(weight);
        ASSERT_TRUE(simd_quantisers_handle(matrices, 1)) << weight;
        const auto tables = std::make_unique<quantiser_tables>();
        build_quantiser_tables(*tables, matrices);
        EXPECT_EQ(tables->keeps_zero_blocks, keeps) << weight;

        bool any_level = false;
        for (const u32 level : {0U, 0U + cpu_mmx}) {
            for (const int quantiser : quantiser_values) {
                std::array<block, 6> blocks{};
                const u32 pattern =
                    kernels_for(level).quantise_macroblock(blocks, *tables, {quantiser, false, 0});
                empty_mmx_state();
                // Both the returned pattern and the levels are looked at, as a stray level must
                // not hide behind a pattern of 0.
                const bool is_zero = pattern == 0 && std::ranges::all_of(blocks, [](auto& b) {
                                         return b == block{};
                                     });
                EXPECT_TRUE(is_zero || !keeps) << weight << " " << level << " " << quantiser;
                any_level |= !is_zero;
            }
        }
        // Asks for the other direction too: where the tables withdraw the promise, at least one
        // quantiser must really produce a level, so the flag can't simply be cleared as a
        // precaution.
        EXPECT_EQ(any_level, !keeps) << weight;
    }
}

}  // namespace
}  // namespace kovra::test
