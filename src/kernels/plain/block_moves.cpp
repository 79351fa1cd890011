// Between pictures and blocks, and the statistics of a single picture.
#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "kernels/plain/plain_kernels.h"

namespace kovra {
namespace {

/// The place in a picture of a block's value number `index`.
constexpr int at(int index, int stride) {
    return index / 8 * stride + index % 8;
}

constexpr u8 clip_pixel(int value) {
    return static_cast<u8>(std::clamp(value, 0, 255));
}

void block_intra_input_c(const u8* source, int stride, block& samples) {
    for (int index = 0; index < 64; ++index) {
        // Moves 0 to 255 to -128 to 127, centred on zero; store_intra_block_c adds the 128 again.
        samples[index] = static_cast<i16>(source[at(index, stride)] - 128);
    }
}

void block_residual_c(const u8* prediction, int prediction_stride, const u8* current,
                      int current_stride, block& residual) {
    for (int index = 0; index < 64; ++index) {
        // The difference lies between -255 and 255, which is why it needs i16.
        residual[index] = static_cast<i16>(current[at(index, current_stride)] -
                                           prediction[at(index, prediction_stride)]);
    }
}

void store_intra_block_c(u8* target, int stride, const block& samples) {
    for (int index = 0; index < 64; ++index) {
        target[at(index, stride)] = clip_pixel(samples[index] + 128);
    }
}

void reconstruct_block_c(const u8* prediction, int prediction_stride, u8* target, int target_stride,
                         const block& residual) {
    for (int index = 0; index < 64; ++index) {
        // The sum can leave the range of a byte, and a bare cast would wrap it: 250 + 10 has to
        // become 255, not 4.
        target[at(index, target_stride)] =
            clip_pixel(prediction[at(index, prediction_stride)] + residual[index]);
    }
}

void field_reorder_blocks_c(block& upper, block& lower) {
    // Both blocks are overwritten while lines of the frame are still to be read, so the loop works
    // from a copy.
    const block frame[2] = {upper, lower};
    for (int line = 0; line < 16; ++line) {
        block& field = line % 2 == 0 ? upper : lower;
        for (int x = 0; x < 8; ++x) field[line / 2 * 8 + x] = frame[line / 8][line % 8 * 8 + x];
    }
}

block_variance block_variance_8x8_c(const u8* pixels, int stride) {
    u32 sum = 0;
    u32 squares = 0;
    for (int index = 0; index < 64; ++index) {
        const u32 pixel = pixels[at(index, stride)];
        sum += pixel;
        squares += pixel * pixel;
    }
    // Neither term can overflow: 64 samples of 255 make each of them 266342400. A flat block gives
    // a scaled variance of 0.
    return {64 * squares - sum * sum, sum};
}

block_deviation block_deviation_16_c(const u8* pixels, int stride, int rows, int value) {
    block_deviation result{};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int deviation = std::abs(value - pixels[y * stride + x]);
            result.max_dev = std::max(result.max_dev, deviation);
            result.sum_dev += deviation;
        }
    }
    return result;
}

/// Running sums down the columns, then along each line of those.
void block_mean_map_c(u8* map, const u8* source, int stride, int width, int rows, u16* columns) {
    std::fill_n(columns, width, 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            columns[x] += source[y * stride + x] - (y < 8 ? 0 : source[(y - 8) * stride + x]);
        }
        if (y < 7) continue;
        // Starts with fifteen columns; the loop adds the sixteenth before it stores a mean and
        // then drops the leftmost.
        int sum = std::accumulate(columns, columns + 15, 0);
        for (int x = 0; x + 16 <= width; ++x) {
            sum += columns[x + 15];
            // Divides by the 128 samples of the window. Adding 63 rather than 64 rounds an exact
            // half down: a sum of 192 gives 1, and 193 gives 2.
            map[(y - 7) * stride + x] = static_cast<u8>((sum + 63) >> 7);
            sum -= columns[x];
        }
    }
}

}  // namespace

void install_plain_block_moves(kernel_table& table) {
    table.block_intra_input = block_intra_input_c;
    table.block_residual = block_residual_c;
    table.store_intra_block = store_intra_block_c;
    table.reconstruct_block = reconstruct_block_c;
    table.field_reorder_blocks = field_reorder_blocks_c;
    table.block_variance_8x8 = block_variance_8x8_c;
    table.block_deviation_16 = block_deviation_16_c;
    table.block_mean_map = block_mean_map_c;
}

}  // namespace kovra
