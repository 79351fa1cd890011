// The parts of a picture's coding that its macroblocks go through side by side, on all the threads
// of the pool: estimation and transform before the macroblocks are coded one after the other, and
// reconstruction after that.
#pragma once

#include "engine/coding/work_pool.h"
#include "motion/bands.h"

namespace kovra {

/// The mean plane of a new reference, which the pictures after it search with.
struct mean_plane_job {
    u8* plane;  ///< Null when there is none to build.
    const u8* luma;
};

/// Estimates, decides and predicts every macroblock of the picture, and transforms it into the
/// coefficient store; when `refines_to_intra`, refines it as the coder would. Builds `mean_plane`
/// at the same time. The results are those of the bands, whatever the number of threads.
band_results estimate_picture_ahead(work_pool& pool, const motion_state& motion,
                                    const motion_context& scene, const picture_parameters& picture,
                                    bool refines_to_intra, mean_plane_job mean_plane);

/// Builds a mean plane on all the threads.
void build_mean_plane(work_pool& pool, const motion_context& scene, mean_plane_job mean_plane);

/// Turns the levels in the coefficient store into the reconstructed picture, as a decoder will.
void reconstruct_picture(work_pool& pool, const motion_context& scene,
                         const quantiser_matrices& matrices, const picture_parameters& picture);

}  // namespace kovra
