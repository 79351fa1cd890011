// Sums of absolute and of squared differences between a block and its predictions.
#pragma once

#include <algorithm>

#include "kernels/block.h"
#include "kernels/simd/halfpel.h"

namespace kovra::simd {

template <class L>
KOVRA_INLINE dwords<L> line_sad(const u8* candidate, const u8* aligned) {
    dwords<L> sums = sum_of_differences(bytes<L>::load(candidate), bytes<L>::load_aligned(aligned));
    if constexpr (L::width == 8) {
        sums += sum_of_differences(bytes<L>::load(candidate + 8), bytes<L>::load(aligned + 8));
    }
    return sums;
}

/// Adds up `Units` partial sums of differences. After every `PerTest` of them, if not 0, it gives
/// up with the sum so far once that has reached `limit`.
template <class L, int Units, int PerTest, class Unit>
KOVRA_INLINE int sum_with_tests(int limit, Unit unit) {
    dwords<L> sums = dwords<L>::zero();
    KOVRA_UNROLL
    for (int done = 1; done <= Units; ++done) {
        sums += unit(done - 1);
        if (PerTest != 0 && done % PerTest == 0 && done < Units) {
            const int sum = total_of_differences(sums);
            if (sum >= limit) return sum;
        }
    }
    return total_of_differences(sums);
}

/// The lines that a limited SAD adds up between tests of its limit; 0 for no test. A test is a
/// branch that goes either way about as often, so it pays only where it saves many instructions.
/// Measured in whole encodes, it does so nowhere with 128-bit sums of differences.
template <class L>
inline constexpr int lines_per_limit_test = L::width == 16  ? 0
                                            : L::has_mmxext ? 8
                                                            : 4;

template <class L, int Rows>
KOVRA_INLINE int limited_sad(const u8* candidate, const sad_request& request) {
    const std::ptrdiff_t stride = request.stride;
    return sum_with_tests<L, Rows, lines_per_limit_test<L>>(
        request.limit, [&](int y) KOVRA_INLINE_LAMBDA {
            return line_sad<L>(candidate + y * stride, request.block + y * stride);
        });
}

/// Calls `step(low, high)` with the offsets of each register's worth of one group of the quarter
/// pattern: the left half of line 4 * group, and the right half of the line below it.
template <class L, class Step>
KOVRA_INLINE void for_sampled_group(int stride, int group, Step step) {
    const int line = 4 * group * stride;
    const int right = line + stride + 8;
    step(line, right);
    if constexpr (L::width == 8) step(right, right);
}

template <class L, class Step>
KOVRA_INLINE void for_each_sampled_part(int stride, int rows, Step step) {
    for (int group = 0; group < rows / 4; ++group) for_sampled_group<L>(stride, group, step);
}

/// The groups of four lines that an estimate adds up between tests; 0 for no test.
template <class L>
inline constexpr int groups_per_limit_test = L::width == 16 ? 0 : 2;

/// Four times the partial sum is at least the limit once the partial sum reaches a quarter of it,
/// rounded up.
template <class L, int Rows>
KOVRA_INLINE int estimated_sad(const u8* candidate, const sad_request& request) {
    const auto group_sad = [&](int group) KOVRA_INLINE_LAMBDA {
        dwords<L> sums = dwords<L>::zero();
        for_sampled_group<L>(request.stride, group, [&](int low, int high) KOVRA_INLINE_LAMBDA {
            sums += sum_of_differences(bytes<L>::gather(candidate + low, candidate + high),
                                       bytes<L>::gather(request.block + low, request.block + high));
        });
        return sums;
    };
    return 4 * sum_with_tests<L, Rows / 4, groups_per_limit_test<L>>((request.limit + 3) >> 2,
                                                                     group_sad);
}

template <class L, bool Sampled>
triple_sad three_sads(const u8* forward, const u8* backward, const u8* current, int stride,
                      int rows) {
    auto forward_sums = dwords<L>::zero(), backward_sums = forward_sums, mean_sums = forward_sums;
    const auto add = [&](auto load) KOVRA_INLINE_LAMBDA {
        forward_sums += sum_of_differences(load(forward), load(current));
        backward_sums += sum_of_differences(load(backward), load(current));
        mean_sums += sum_of_differences(average(load(forward), load(backward)), load(current));
    };
    if constexpr (Sampled) {
        for_each_sampled_part<L>(stride, rows, [&](int low, int high) KOVRA_INLINE_LAMBDA {
            add([=](const u8* pixels)
                    KOVRA_INLINE_LAMBDA { return bytes<L>::gather(pixels + low, pixels + high); });
        });
    } else {
        for (int line = 0; line < rows * stride; line += stride) {
            for (int offset = line; offset < line + 16; offset += L::width) {
                add([=](const u8* pixels)
                        KOVRA_INLINE_LAMBDA { return bytes<L>::load(pixels + offset); });
            }
        }
    }
    constexpr int scale = Sampled ? 4 : 1;
    return {scale * total_of_differences(forward_sums), scale * total_of_differences(backward_sums),
            scale * total_of_differences(mean_sums)};
}

enum class measure { absolute, squared };

/// `predicted` gives the prediction's samples at an offset from the block's start.
template <class L, measure Measure, class Prediction>
KOVRA_INLINE int distortion(const u8* current, int stride, int rows, Prediction predicted) {
    dwords<L> sums = dwords<L>::zero();
    std::ptrdiff_t line = 0;
    for (int y = 0; y < rows; ++y, line += stride) {
        for (int x = 0; x < 16; x += L::width) {
            const bytes<L> actual = bytes<L>::load(current + line + x);
            if constexpr (Measure == measure::absolute) {
                sums += sum_of_differences(predicted(line + x), actual);
            } else {
                const bytes<L> error = absolute_difference(predicted(line + x), actual);
                sums += multiply_add_pairs(even_bytes(error), even_bytes(error)) +
                        multiply_add_pairs(odd_bytes(error), odd_bytes(error));
            }
        }
    }
    return Measure == measure::absolute ? total_of_differences(sums) : total(sums);
}

/// The flags change from call to call beyond any branch predictor, so one form serves all four
/// cases: where a flag is 0, samples are averaged with themselves.
template <class L>
KOVRA_INLINE auto halfpel_samples(const halfpel_block& source, int stride) {
    const u8* const upper = source.pixels;
    const u8* const lower = upper + source.y_half * stride;
    return [upper, lower, right = source.x_half](std::ptrdiff_t at) KOVRA_INLINE_LAMBDA {
        return average_of_four(bytes<L>::load(upper + at), bytes<L>::load(upper + right + at),
                               bytes<L>::load(lower + at), bytes<L>::load(lower + right + at));
    };
}

template <class L, measure Measure>
int halfpel_distortion(halfpel_block reference, const u8* current, int stride, int rows) {
    if ((reference.x_half | reference.y_half) != 0) {
        return distortion<L, Measure>(current, stride, rows, halfpel_samples<L>(reference, stride));
    }
    return distortion<L, Measure>(current, stride, rows,
                                  [&](std::ptrdiff_t at) KOVRA_INLINE_LAMBDA {
                                      return bytes<L>::load(reference.pixels + at);
                                  });
}

template <class L>
int sad_halfpel(halfpel_block reference, const sad_request& request) {
    return halfpel_distortion<L, measure::absolute>(reference, request.block, request.stride,
                                                    request.rows);
}

template <class L, measure Measure>
int bidir_distortion(halfpel_block forward, halfpel_block backward, const u8* current, int stride,
                     int rows) {
    const auto earlier = halfpel_samples<L>(forward, stride);
    const auto later = halfpel_samples<L>(backward, stride);
    return distortion<L, Measure>(
        current, stride, rows,
        [&](std::ptrdiff_t at) KOVRA_INLINE_LAMBDA { return average(earlier(at), later(at)); });
}

template <class L>
void build_halfpel_planes(const u8* source, int stride, halfpel_planes& planes, int rows) {
    // Seventeen columns: the last register overlaps the one before it.
    for (int next = 0; next <= 16; next += L::width) {
        const int x = std::min(next, 17 - L::width);
        bytes<L> a = bytes<L>::load(source + x);
        bytes<L> b = bytes<L>::load(source + x + 1);
        for (int y = 0; y <= rows; ++y) {
            const bytes<L> c = bytes<L>::load(source + (y + 1) * stride + x);
            const bytes<L> d = bytes<L>::load(source + (y + 1) * stride + x + 1);
            const int at = y * halfpel_planes::stride + x;
            a.store(&planes.plane[halfpel_planes::full][at]);
            average(a, b).store(&planes.plane[halfpel_planes::horizontal][at]);
            average(a, c).store(&planes.plane[halfpel_planes::vertical][at]);
            average_of_four(a, b, c, d).store(&planes.plane[halfpel_planes::diagonal][at]);
            a = c;
            b = d;
        }
    }
}

template <class L>
int sad_packed_block(const u8* pixels, const sad_request& request) {
    dwords<L> sums = dwords<L>::zero();
    // Four lines at a time, as 8 and 16 are multiples of 4.
    for (int y = 0; y < request.rows; y += 4) {
        KOVRA_UNROLL
        for (int line = y; line < y + 4; ++line) {
            sums += line_sad<L>(pixels + line * request.stride, request.block + 16 * line);
        }
    }
    return total_of_differences(sums);
}

template <class L>
quad_sad sad_packed_quad(const u8* pixels, const sad_request& request) {
    auto here = dwords<L>::zero(), right = here, below = here, diagonal = here;
    for (int y = 0; y < request.rows; ++y, pixels += request.stride) {
        const u8* const line = request.block + 16 * y;
        here += line_sad<L>(pixels, line);
        right += line_sad<L>(pixels + 1, line);
        below += line_sad<L>(pixels + request.stride, line);
        diagonal += line_sad<L>(pixels + request.stride + 1, line);
    }
    return {total_of_differences(here), total_of_differences(right), total_of_differences(below),
            total_of_differences(diagonal)};
}

}  // namespace kovra::simd
