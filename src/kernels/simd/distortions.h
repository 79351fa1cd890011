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

/// Testing the limit costs about as much as a few lines, so the faster those are, the rarer it is.
template <class L, int Rows>
int limited_sad(const u8* candidate, const sad_request& request) {
    constexpr int lines_per_test = L::width == 16 ? Rows : 4;
    const std::ptrdiff_t stride = request.stride;
    int sum = 0;
    for (int first = 0; first < Rows && (first == 0 || sum < request.limit);
         first += lines_per_test) {
        dwords<L> sums = dwords<L>::zero();
        KOVRA_UNROLL
        for (int y = first; y < first + lines_per_test; ++y) {
            sums += line_sad<L>(candidate + y * stride, request.block + y * stride);
        }
        sum += total(sums);
    }
    return sum;
}

/// Calls `step(low, high)` with the offsets of each register's worth of the quarter pattern: the
/// left half of every fourth line, and the right half of the line below it.
template <class L, class Step>
KOVRA_INLINE void for_each_sampled_part(int stride, int rows, Step step) {
    for (int line = 0; line < rows * stride; line += 4 * stride) {
        const int right = line + stride + 8;
        step(line, right);
        if constexpr (L::width == 8) step(right, right);
    }
}

template <class L>
int estimated_sad(const u8* candidate, const sad_request& request) {
    dwords<L> sums = dwords<L>::zero();
    for_each_sampled_part<L>(
        request.stride, request.rows, [&](int low, int high) KOVRA_INLINE_LAMBDA {
            sums += sum_of_differences(bytes<L>::gather(candidate + low, candidate + high),
                                       bytes<L>::gather(request.block + low, request.block + high));
        });
    return 4 * total(sums);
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
    return {scale * total(forward_sums), scale * total(backward_sums), scale * total(mean_sums)};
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
    return total(sums);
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
    for (int y = 0; y < request.rows; ++y) {
        sums += line_sad<L>(pixels + y * request.stride, request.block + 16 * y);
    }
    return total(sums);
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
    return {total(here), total(right), total(below), total(diagonal)};
}

}  // namespace kovra::simd
