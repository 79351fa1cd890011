// Motion-compensated prediction of one macroblock of a frame picture (13818-2, 7.6).
#pragma once

#include "kernels/prediction_kernels.h"
#include "picture/geometry.h"
#include "picture/macroblock.h"
#include "picture/picture_parameters.h"

namespace kovra {

/// A macroblock's prediction is 16 x 16 luma samples, then Cb and Cr, each 8 samples wide.
inline constexpr int prediction_luma_stride = 16;

/// The planes of prediction number `slot` in the store.
inline planes prediction_planes(u8* prediction_store, int block_count, int slot) {
    u8* const luma = prediction_store + slot * block_count * 64;
    u8* const cb = luma + 4 * 64;
    return {luma, cb, cb + (block_count - 4) / 2 * 64};
}

/// One frame or field of a macroblock, predicted from a frame or field of a reference.
struct prediction_part {
    int target_offset;  ///< In luma samples, as are the strides.
    int target_stride;
    int source_offset;
    int source_stride;
    int lines;
    xy place;  ///< In pixels and lines of the source frame or field.
    xy vector;
    bool average;
};

struct macroblock_predictor {
    const prediction_group* active_prediction_group;
    void (*predict_macroblock_planes)(const prediction_group& kernels, const planes& target,
                                      const planes& source, const prediction_part& part);
    int luma_stride;
    kovra_message_function wrn_printf;
};

macroblock_predictor select_mb_predictor(const picture_geometry& geometry,
                                         const host_services& host);

/// Forms the prediction that `mb`, which is not intra, describes. `place` is in pixels.
void predict_macroblock(const macroblock_predictor& predictor, const planes& target,
                        const picture_set& pictures, const picture_parameters& picture,
                        const mb_info& mb, xy place);

}  // namespace kovra
