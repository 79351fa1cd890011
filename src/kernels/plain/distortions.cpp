// Sums of absolute and of squared differences between a block and its predictions.
#include <cstdlib>

#include "kernels/plain/plain_kernels.h"

namespace kovra {
namespace {

// A function of its own, because std::abs is overloaded and the templates below take one int
// function as their argument.
int absolute(int difference) {
    return std::abs(difference);
}

int squared(int difference) {
    return difference * difference;
}

int line_sad(const u8* a, const u8* b) {
    int sum = 0;
    for (int x = 0; x < 16; ++x) sum += std::abs(a[x] - b[x]);
    return sum;
}

// The limit is tested between lines, so the sum may overshoot it by part of a line, and a limit of
// 0 returns 0 unread. Sixteen lines come to at most 65280, so with no_sad_limit the sum is
// complete.
template <int Rows>
int limited_sad(const u8* candidate, const sad_request& request) {
    int sum = 0;
    for (int y = 0; y < Rows && sum < request.limit; ++y) {
        sum += line_sad(candidate + y * request.stride, request.block + y * request.stride);
    }
    return sum;
}

/// `predicted` gives the prediction's sample at an offset from the block's start.
template <int (*Measure)(int), class Prediction>
int distortion(const u8* current, int stride, int rows, Prediction predicted) {
    int sum = 0;
    // The line counter moves in bytes, so a single offset finds the sample in the current block
    // and, through `predicted`, in a reference of the same stride.
    for (int line = 0; line < rows * stride; line += stride) {
        for (int offset = line; offset < line + 16; ++offset) {
            sum += Measure(predicted(offset) - current[offset]);
        }
    }
    return sum;
}

template <int (*Measure)(int)>
int halfpel_distortion(halfpel_block reference, const u8* current, int stride, int rows) {
    return distortion<Measure>(current, stride, rows, [&](int offset) {
        return halfpel_sample(reference, offset, stride);
    });
}

template <int (*Measure)(int)>
int bidir_distortion(halfpel_block forward, halfpel_block backward, const u8* current, int stride,
                     int rows) {
    return distortion<Measure>(current, stride, rows, [&](int offset) {
        // Each prediction is rounded to a whole sample first, and their mean then rounds up: 10
        // and 13 give 12.
        return (halfpel_sample(forward, offset, stride) + halfpel_sample(backward, offset, stride) +
                1) >>
               1;
    });
}

int sad_halfpel_c(halfpel_block reference, const sad_request& request) {
    return halfpel_distortion<absolute>(reference, request.block, request.stride, request.rows);
}

void build_halfpel_planes_c(const u8* source, int stride, halfpel_planes& planes, int rows) {
    for (int plane = 0; plane < 4; ++plane) {
        // The two bits of the plane number are the half-pixel flags, which matches the enum: 1 is
        // horizontal, 2 vertical and 3 diagonal.
        const halfpel_block shifted = {source, plane % 2, plane / 2};
        // One line and one column more than the block are built, so `rows` may be at most 16 for
        // the 17 lines of a plane. The interpolation there reads the source up to column 17 and
        // line rows + 1.
        for (int y = 0; y <= rows; ++y) {
            for (int x = 0; x <= 16; ++x) {
                planes.plane[plane][y * halfpel_planes::stride + x] =
                    static_cast<u8>(halfpel_sample(shifted, y * stride + x, stride));
            }
        }
    }
}

// Does not look at the limit, so the sum is exact whatever the request holds.
int sad_packed_block_c(const u8* pixels, const sad_request& request) {
    int sum = 0;
    for (int y = 0; y < request.rows; ++y) {
        sum += line_sad(pixels + y * request.stride, request.block + 16 * y);
    }
    return sum;
}

// The order of the results is that of quad_sad: right before below. The four blocks together cover
// 17 columns and one line more than `rows`.
quad_sad sad_packed_quad_c(const u8* pixels, const sad_request& request) {
    const u8* const lower = pixels + request.stride;
    return {sad_packed_block_c(pixels, request), sad_packed_block_c(pixels + 1, request),
            sad_packed_block_c(lower, request), sad_packed_block_c(lower + 1, request)};
}

constexpr auto sad_16x8_limit_c = limited_sad<8>;
constexpr auto sad_16x16_limit_c = limited_sad<16>;
constexpr auto ssd_halfpel_c = halfpel_distortion<squared>;
constexpr auto sad_bidir_c = bidir_distortion<absolute>;
constexpr auto ssd_bidir_c = bidir_distortion<squared>;

}  // namespace

void install_plain_distortions(kernel_table& table) {
    table.sad_packed_block = sad_packed_block_c;
    table.build_halfpel_planes = build_halfpel_planes_c;
    table.sad_packed_quad = sad_packed_quad_c;
    table.sad_halfpel = sad_halfpel_c;
    // The estimate slots share the limited members, so an estimate too can end early at the limit.
    table.sad_16x8_limit = table.sad_16x8_estimate = sad_16x8_limit_c;
    table.sad_16x16_limit = table.sad_16x16_estimate = sad_16x16_limit_c;
    table.ssd_halfpel = ssd_halfpel_c;
    table.sad_bidir = sad_bidir_c;
    table.ssd_bidir = ssd_bidir_c;
    // There is no plain member for these two, so a caller has to test the slot before calling
    // through it.
    table.sad_triple = table.sad_triple_estimate = nullptr;
}

}  // namespace kovra
