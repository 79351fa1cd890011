// Every SIMD member against the plain one, or against its own formula where the two differ.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "kernels/prediction_kernels.h"
#include "support/processor.h"

namespace kovra::test {
namespace {

// Compares the kernels of each processor level that can run here with a model, on random input
// from fixed seeds. In the first test a trial is copied for each table row and level, the row's
// lambda feeds the kernel from it and leaves the outcome in it, and same_outputs() compares it
// with the model's copy. The second test works out what a limited SAD may return when it stops
// early, and the third checks prediction against a formula. The MMX state has to be emptied after
// a kernel call and before other code can use floating point.
constexpr int stride = 64;

/// Inputs and outputs of one call. A slot's row in the table below works on a copy.
struct trial {
    // Twenty-four lines hold the tallest block of 16 lines, the extra line that half-sample steps
    // read, and a start up to 31 samples in.
    alignas(32) std::array<u8, 24 * stride> current, reference, other;
    halfpel_planes planes;
    std::array<block, 8> samples, levels;
    quantiser_matrix matrix;
    // The number in halves packs four half-sample flags: bits 0 and 1 are the forward x and y
    // steps, bits 2 and 3 the backward ones. A value of 6 gives (0, 1) forward and (1, 0)
    // backward. Rows that need some other small choice derive it from the same number.
    int offset, rows, halves, limit, quantiser;
    std::array<i64, 4> results;

    [[nodiscard]] halfpel_block forward() const {
        return {&reference[offset], halves & 1, halves >> 1 & 1};
    }
    [[nodiscard]] halfpel_block backward() const {
        // The two offsets add up to 31, so one is odd when the other is even, and the two sources
        // differ in alignment. The last shift needs no mask because halves stays below 16.
        return {&other[31 - offset], halves >> 2 & 1, halves >> 3};
    }
    [[nodiscard]] sad_request request(int lines, int sad_limit = no_sad_limit) const {
        return {current.data(), stride, lines, sad_limit};
    }
    /// All results from the limit up to the exact SAD mean the same.
    void keep_limited(int sad, int exact) {
        // With a limit of 100 and an exact SAD of 250, both 130 and 250 are stored as {100, 1} and
        // compare equal. A result of 90 would keep its value, and 300 would clear the second
        // entry, so both stand out.
        results = {std::min(sad, limit), sad <= exact ? 1 : 0};
    }
};

trial random_trial(std::mt19937& random) {
    const auto below = [&random](int count) { return static_cast<int>(random() % count); };
    const int style = below(4);  // Any values, the two extremes, opposite extremes, or alike.
    // The side matters in the style of opposite extremes alone: there the current picture is all
    // 255 and both references are all 0, which gives the largest SAD. The last style yields four
    // neighbouring values, 127 to 130 for samples, and so very small differences.
    const auto value = [&](int highest, int side) {
        return style == 0   ? below(highest + 1)
               : style == 1 ? below(2) * highest
               : style == 2 ? side * highest
                            : highest / 2 + below(4);
    };
    // Zeroed as a whole, so that parts a kernel leaves alone, such as the planes and the results,
    // compare equal afterwards.
    trial made{};
    for (u8& sample : made.current) sample = value(255, 1);
    for (u8& sample : made.reference) sample = value(255, 0);
    for (u8& sample : made.other) sample = value(255, 0);
    // Weights start at 1, since a zero is not a usable divisor.
    for (u16& weight : made.matrix) weight = 1 + below(style == 3 ? 16 : 255);
    for (int index = 0; index < 8 * 64; ++index) {
        // Shifted to the range of residuals, -256 to 255. The levels below cover -2047 to 2047 in
        // the same way.
        made.samples[index / 64][index % 64] = static_cast<i16>(value(511, 1) - 256);
        made.levels[index / 64][index % 64] = static_cast<i16>(value(4094, 0) - 2047);
    }
    made.offset = below(32);
    made.rows = 8 << below(2);
    made.halves = below(16);
    // Drawing the number of bits first makes small limits as common as large ones. The highest is
    // 65535, just over the largest SAD of 16 by 16 samples, which is 65280.
    made.limit = below(1 << below(17));
    made.quantiser = quantiser_values[below(quantiser_value_count)];
    return made;
}

// Model of the estimating kernels, which look at a quarter of the samples. From each four lines it
// takes the left eight samples of the first and the right eight of the second, hence the factor of
// 4 at the end. Given the same pointer twice, the rounded mean is the sample itself, so one
// formula serves both single and two-way prediction.
int sampled_sad(const trial& t, const u8* first, const u8* second) {
    int sum = 0;
    for (int y = 0; y < t.rows; y += 4) {
        for (int x = 0; x < 16; ++x) {
            const int at = (y + x / 8) * stride + x;
            sum += std::abs((first[at] + second[at] + 1) / 2 - t.current[at]);
        }
    }
    return 4 * sum;
}

using call = void (*)(const kernel_table&, trial&);

// Brings kernels of different signatures into one form. A lambda has to leave its outcome in a
// part of the trial that same_outputs() looks at; changes to current and reference go unnoticed.
struct slot {
    const char* name;
    call member;
    call model = nullptr;  ///< Null: the same call at the plain level.
};

void keep(trial& t, triple_sad sads) {
    // The fourth entry becomes zero, as do the places left out in the other assignments to
    // results, so no old value takes part in the comparison.
    t.results = {sads.forward, sads.backward, sads.interpolated};
}

const slot slots[] = {
    {"block_mean_map",
     [](auto& k, auto& t) {
         // Working memory for the kernel, not an output, so it is not compared. Its lines are 48
         // wide to suit the widest of the three widths tried: 16, 32 and 48.
         std::array<u16, mean_map_scratch_rows * 48> scratch{};
         k.block_mean_map(t.other.data(), t.reference.data(), stride, 16 + t.halves % 3 * 16,
                          t.rows, scratch.data());
     }},
    {"field_reorder_blocks",
     [](auto& k, auto& t) { k.field_reorder_blocks(t.samples[0], t.samples[2]); }},
    {"block_variance_8x8",
     [](auto& k, auto& t) {
         const block_variance found = k.block_variance_8x8(&t.current[t.offset], stride);
         t.results = {found.scaled_variance, found.sum};
     }},
    {"block_deviation_16",
     [](auto& k, auto& t) {
         const block_deviation found =
             k.block_deviation_16(t.current.data(), stride, t.rows, t.other[0]);
         t.results = {found.max_dev, found.sum_dev};
     }},
    {"reconstruct_block",
     [](auto& k, auto& t) {
         // One line distance is 24 and the other 64, so a kernel that mixes them up gives a
         // different result.
         k.reconstruct_block(&t.current[t.offset], stride, &t.other[t.offset], 24, t.samples[0]);
     }},
    {"store_intra_block",
     [](auto& k, auto& t) { k.store_intra_block(&t.other[t.offset], stride, t.samples[0]); }},
    {"block_residual",
     [](auto& k, auto& t) {
         k.block_residual(&t.reference[t.offset], 24, &t.current[t.offset], stride, t.samples[0]);
     }},
    {"block_intra_input",
     [](auto& k, auto& t) { k.block_intra_input(&t.current[t.offset], stride, t.samples[0]); }},
    {"dequantise_intra",
     [](auto& k, auto& t) { k.dequantise_intra(t.levels, t.halves % 4, t.matrix, t.quantiser); }},
    {"dequantise_non_intra",
     [](auto& k, auto& t) { k.dequantise_non_intra(t.levels, t.matrix, t.quantiser); }},
    {"sad_packed_block",
     [](auto& k, auto& t) {
         t.results = {k.sad_packed_block(&t.reference[t.offset], t.request(t.rows))};
     }},
    {"sad_packed_quad",
     [](auto& k, auto& t) {
         std::ranges::copy(k.sad_packed_quad(&t.reference[t.offset], t.request(t.rows)),
                           t.results.begin());
     }},
    {"build_halfpel_planes",
     [](auto& k, auto& t) {
         k.build_halfpel_planes(&t.reference[t.offset], stride, t.planes, t.rows);
     }},
    {"sad_halfpel",
     [](auto& k, auto& t) { t.results = {k.sad_halfpel(t.forward(), t.request(t.rows))}; }},
    {"ssd_halfpel",
     [](auto& k, auto& t) {
         t.results = {k.ssd_halfpel(t.forward(), t.current.data(), stride, t.rows)};
     }},
    {"sad_bidir",
     [](auto& k, auto& t) {
         t.results = {k.sad_bidir(t.forward(), t.backward(), t.current.data(), stride, t.rows)};
     }},
    {"ssd_bidir",
     [](auto& k, auto& t) {
         t.results = {k.ssd_bidir(t.forward(), t.backward(), t.current.data(), stride, t.rows)};
     }},
    {"sad_limit",
     [](auto& k, auto& t) {
         const limited_sad_kernel sad = t.rows == 8 ? k.sad_16x8_limit : k.sad_16x16_limit;
         // The kernel runs twice, with the limit and without it. The second call supplies the
         // exact SAD that the first may reach but not exceed.
         t.keep_limited(sad(&t.reference[t.offset], t.request(t.rows, t.limit)),
                        sad(&t.reference[t.offset], t.request(t.rows)));
     }},
    {"sad_estimate",
     [](auto& k, auto& t) {
         const limited_sad_kernel sad = t.rows == 8 ? k.sad_16x8_estimate : k.sad_16x16_estimate;
         t.keep_limited(sad(&t.reference[t.offset], t.request(t.rows, t.limit)),
                        sad(&t.reference[t.offset], t.request(t.rows)));
     },
     [](auto&, auto& t) {
         // The estimate has its own model because the plain level computes a full SAD under that
         // name. The model is exact, so it only has to be cut at the limit, and its second entry
         // is 1.
         t.keep_limited(sampled_sad(t, &t.reference[t.offset], &t.reference[t.offset]),
                        no_sad_limit);
     }},
    {"sad_triple",
     [](auto& k, auto& t) {
         keep(t,
              k.sad_triple(&t.reference[t.offset], &t.other[1], t.current.data(), stride, t.rows));
     },
     [](auto& k, auto& t) {
         // The plain table is asked for the three sums one by one, with no half-sample steps, as
         // the triple kernel takes whole positions only.
         const halfpel_block past = {&t.reference[t.offset], 0, 0};
         const halfpel_block future = {&t.other[1], 0, 0};
         keep(t, {k.sad_halfpel(past, t.request(t.rows)), k.sad_halfpel(future, t.request(t.rows)),
                  k.sad_bidir(past, future, t.current.data(), stride, t.rows)});
     }},
    {"sad_triple_estimate",
     [](auto& k, auto& t) {
         keep(t, k.sad_triple_estimate(&t.reference[t.offset], &t.other[1], t.current.data(),
                                       stride, t.rows));
     },
     [](auto&, auto& t) {
         const u8* const past = &t.reference[t.offset];
         const u8* const future = &t.other[1];
         keep(t, {sampled_sad(t, past, past), sampled_sad(t, future, future),
                  sampled_sad(t, past, future)});
     }},
};

bool same_outputs(const trial& a, const trial& b) {
    // The planes are compared byte by byte, which also covers the places that a kernel was not
    // meant to touch.
    return a.results == b.results && a.other == b.other && a.samples == b.samples &&
           a.levels == b.levels && std::memcmp(&a.planes, &b.planes, sizeof a.planes) == 0;
}

TEST(Kernels, EveryMemberEqualsItsModel) {
    std::mt19937 random(1);
    for (int round = 0; round < 300; ++round) {
        const trial input = random_trial(random);
        // Alternates because the table is chosen by this flag too, so both variants of the kernels
        // get half of the rounds.
        const bool mpeg1 = round % 2 == 0;
        for (const slot& row : slots) {
            trial expected = input;
            (row.model ? row.model : row.member)(kernels_for(0, mpeg1), expected);
            for (const u32 level : runnable_levels()) {
                // Levels without the MMX extensions have no triple kernels, and calling the empty
                // entry would crash. The prefix matches the estimating variant as well.
                const bool is_empty =
                    std::string_view(row.name).starts_with("sad_triple") && !(level & cpu_mmxext);
                if (is_empty) continue;
                // Kernels change their data in place, so each level needs an untouched copy of the
                // input.
                trial actual = input;
                row.member(kernels_for(level, mpeg1), actual);
                // MMX registers share their storage with the x87 unit. Without this, later
                // floating-point code could produce NaNs.
                empty_mmx_state();
                ASSERT_TRUE(same_outputs(actual, expected))
                    << row.name << ", flags " << level << ", round " << round;
            }
        }
    }
}

/// Each limit that a limited member may be given, as far as it matters: every one up to just past a
/// small SAD, and otherwise fractions of it, its neighbours and the extremes.
std::vector<int> limits_around(int sad) {
    // A SAD of 0 makes one of these limits -1, which has to work like any other limit that is
    // already reached.
    std::vector<int> limits = {0, 1, sad - 1, sad, sad + 1, no_sad_limit};
    if (sad < 512) {
        // Fills the gap between the fixed entries, so that each limit from 0 to sad + 1 is tried.
        // A larger SAD gets steps of an eighth instead: 1000 gives 125, 250 and so on up to 875.
        for (int limit = 2; limit < sad - 1; ++limit) limits.push_back(limit);
    } else {
        for (int eighths = 1; eighths < 8; ++eighths) limits.push_back(sad * eighths / 8);
    }
    return limits;
}

TEST(Kernels, LimitedMembersAreExactBelowTheLimitAndReachItOtherwise) {
    struct limited_slot {
        const char* name;
        limited_sad_kernel kernel_table::*rows_8;
        limited_sad_kernel kernel_table::*rows_16;
        bool sampled;  ///< Above the plain level.
    };
    constexpr limited_slot limited_slots[] = {
        {"sad_limit", &kernel_table::sad_16x8_limit, &kernel_table::sad_16x16_limit, false},
        {"sad_estimate", &kernel_table::sad_16x8_estimate, &kernel_table::sad_16x16_estimate, true},
    };
    // The plain table must come first, because the exact SAD is taken from entry 0 below.
    std::vector<std::pair<u32, kernel_table>> levels = {{0, kernels_for(0)}};
    for (const u32 level : runnable_levels()) levels.emplace_back(level, kernels_for(level));

    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        const trial t = random_trial(random);
        const u8* const candidate = &t.reference[t.offset];
        const auto member_of = [&](const kernel_table& kernels, const limited_slot& slot) {
            return kernels.*(t.rows == 8 ? slot.rows_8 : slot.rows_16);
        };
        // The default request has no limit, so the plain kernel runs to the end and its sum is the
        // reference for the rest of the round.
        const int exact =
            member_of(levels[0].second, limited_slots[0])(candidate, t.request(t.rows));
        for (const limited_slot& slot : limited_slots) {
            for (const auto& level_and_kernels : levels) {
                const u32 level = level_and_kernels.first;
                const kernel_table& kernels = level_and_kernels.second;
                // Above the plain level the estimating kernels converge on the sampled sum, not on
                // the full one, so the limits and the bounds have to be built around that sum.
                const int sad =
                    slot.sampled && level != 0 ? sampled_sad(t, candidate, candidate) : exact;
                for (const int limit : limits_around(sad)) {
                    const int found = member_of(kernels, slot)(candidate, t.request(t.rows, limit));
                    empty_mmx_state();
                    // Called only when an assertion fails, which keeps the message from being
                    // built for every limit.
                    const auto where = [&] {
                        return testing::Message() << slot.name << ", flags " << level << ", round "
                                                  << round << ", limit " << limit;
                    };
                    // Below the limit the result has to be exact. Otherwise a kernel may stop as
                    // soon as it reaches the limit: for a SAD of 250 and a limit of 100, anything
                    // from 100 to 250 is right, while 99 would make a rejected candidate look
                    // good.
                    if (sad < limit) {
                        ASSERT_EQ(found, sad) << where();
                    } else {
                        ASSERT_GE(found, limit) << where();
                        ASSERT_LE(found, sad) << where();
                    }
                }
            }
        }
    }
}

TEST(Kernels, PredictionGroupsInterpolateAsTheStandardSays) {
    // Group 0 is the plain one. A level with both extensions belongs to group 3, as the MMX
    // extensions are looked at first.
    std::vector<int> groups = {0};
    for (const u32 level : runnable_levels())
        groups.push_back(level & cpu_mmxext ? 3 : level & cpu_3dnow ? 2 : 1);
    std::mt19937 random(2);
    for (int round = 0; round < 400; ++round) {
        const trial t = random_trial(random);
        const auto [source, dx, dy] = t.forward();
        // Bits 0 and 1 of halves already serve as the half-sample steps, so the two upper bits
        // choose averaging and the width.
        const bool average = (t.halves & 4) != 0;
        const int width = t.halves & 8 ? 16 : 8;
        const int height = 4 << round % 3;
        // Starts as a copy of the whole buffer, so the comparison also finds writes outside the
        // block.
        auto expected = t.other;
        for (int at = 0; at < width * height; ++at) {
            const u8* const a = source + at / width * stride + at % width;
            // One formula covers all four cases. Without steps it is (4a + 2) / 4, which is a;
            // with one step it is the mean of two samples rounded up, so 5 and 8 give 28 / 4 = 7.
            const int sample = (a[0] + a[dx] + a[dy * stride] + a[dy * stride + dx] + 2) / 4;
            u8& target = expected[8 + at / width * 32 + at % width];
            // Averaging mixes the prediction with what the target already holds, again rounding
            // halves up.
            target = average ? (target + sample + 1) / 2 : sample;
        }
        for (const int group : groups) {
            auto actual = t.other;
            prediction_kernel_table[group][prediction_slot(dx, dy, average)](
                source, &actual[8], width, height, stride, 32);
            empty_mmx_state();
            ASSERT_EQ(actual, expected) << "group " << group << ", round " << round;
        }
    }
}

}  // namespace
}  // namespace kovra::test
