// Motion-compensated prediction of one macroblock of a frame picture (13818-2, 7.6).
#pragma once

#include "kernels/prediction_kernels.h"
#include "picture/geometry.h"
#include "picture/macroblock.h"
#include "picture/picture_parameters.h"

namespace kovra {

/// A macroblock's prediction is 16 x 16 luma samples, then Cb and Cr, each 8 samples wide.
inline constexpr int prediction_luma_stride = 16;
inline constexpr int prediction_chroma_stride = 8;

/// The planes of prediction number `slot` in the store.
inline planes prediction_planes(u8* prediction_store, int block_count, int slot) {
    u8* const luma = prediction_store + slot * block_count * 64;
    u8* const cb = luma + 4 * 64;
    return {luma, cb, cb + (block_count - 4) / 2 * 64};
}

}  // namespace kovra
