// The kernels of motion-compensated prediction: a copy or half-pel interpolation of a reference
// block, written to the target or averaged into it. All groups give the same bytes.
#pragma once

#include <array>

#include "platform/numbers.h"

namespace kovra {

/// `width` is 8 or 16 and `height` a multiple of 4. Interpolation reads one more column or line.
using prediction_kernel = void (*)(const u8* source, u8* target, int width, int height,
                                   int source_stride, int target_stride);

using prediction_group = std::array<prediction_kernel, 8>;

/// The place in a group of the kernel for a vector in half pels.
constexpr int prediction_slot(int dx, int dy, bool average) {
    return (dx & 1) * 4 + (dy & 1) * 2 + (average ? 1 : 0);
}

/// Plain, MMX, 3DNow! and "SSE or 3DNowExt".
extern const std::array<prediction_group, 4> prediction_kernel_table;

/// The best group of this processor, whatever level the host has forced.
const prediction_group& select_prediction_group();

}  // namespace kovra
