// Motion estimation as the engine sees it: set up once, then run for every picture.
#pragma once

#include "kernels/kernel_table.h"
#include "motion/estimators.h"
#include "picture/geometry.h"
#include "picture/macroblock.h"
#include "picture/picture_parameters.h"
#include "picture/prediction.h"

namespace kovra {

struct motion_settings {
    i32 motion_search_flags;
    i32 search_threshold;
    bool me_ahead;
    bool topfirst;
    bool mpeg1;
    int cpus_available;

    [[nodiscard]] int search_mode() const { return (motion_search_flags & 0x1E) >> 1; }
    [[nodiscard]] bool halfpel_bit() const { return (motion_search_flags & 1) != 0; }
};

/// Sums over the macroblocks of a picture: their activity, and the error of each kind of decision.
struct motion_sums {
    i64 activity_sum;
    i64 intra_error_sum;
    i64 inter_error_sum;
    i64 bidir_error_sum;

    void add(const motion_sums& more) {
        activity_sum += more.activity_sum;
        intra_error_sum += more.intra_error_sum;
        inter_error_sum += more.inter_error_sum;
        bidir_error_sum += more.bidir_error_sum;
    }
};

struct motion_state {
    // Chosen once, by search mode.
    motion_settings settings;
    estimator_function macroblock_estimator;
    block_search_function block_search;  ///< Null in the modes that do not search.
    int search_skip_factor;
    macroblock_predictor predictor;
    std::array<host_ptr<u8[]>, 2> mean_plane_buffers;  ///< The older reference's first; or none.

    // Of the current picture.
    field_scales neighbour_field_scale;
    std::array<field_scales, 2> field_search_scale;
    motion_sums sums;
};

/// Everything outside this folder that the estimation of a picture works on.
struct motion_context {
    const host_services& host;
    const picture_geometry& geometry;
    const kernel_table& kernels;
    const picture_set& pictures;
    macroblock_arrays& macroblocks;
};

/// Installs the routines of the search mode and the macroblock predictor; the cheapest modes swap
/// estimates into `kernels`. False when the mean planes cannot be allocated.
[[nodiscard]] bool setup_motion_search(motion_state& motion, const motion_settings& settings,
                                       const picture_geometry& geometry, kernel_table& kernels,
                                       const host_services& host);

/// Takes the older of the two mean planes for a new reference, and returns it; null in the search
/// modes that keep none. build_mean_plane_rows fills it.
u8* next_mean_plane(motion_state& motion);

/// The plane that next_mean_plane hands out next; null in the search modes that keep none.
[[nodiscard]] inline u8* upcoming_mean_plane(const motion_state& motion) {
    return motion.mean_plane_buffers[0].get();
}

/// The window positions in each field of a mean plane: the rows for build_mean_plane_rows.
int mean_plane_rows(const picture_geometry& geometry);

/// Writes the means of the windows of both fields that start on field lines `first` to `end` - 1.
/// Parts of a plane can be built at the same time.
void build_mean_plane_rows(u8* plane, const u8* luma, const picture_geometry& geometry,
                           const kernel_table& kernels, int first, int end);

/// Prepares a picture for coding. True when every macroblock is then to be estimated ahead of
/// coding, with estimate_band_macroblock, and the results handed to finish_picture_motion; else
/// the f_codes are settled already.
[[nodiscard]] bool start_picture_motion(motion_state& motion, const motion_context& context,
                                        picture_parameters& picture);

struct band_results;

/// Takes the sums of the picture's macroblocks and settles its f_codes.
void finish_picture_motion(motion_state& motion, picture_parameters& picture,
                           const band_results& results);

/// Without `me_ahead`, decides one macroblock just before it is coded, and predicts it into its
/// slot.
void estimate_macroblock_motion(motion_state& motion, const motion_context& context,
                                const picture_parameters& picture, int column, int row);

}  // namespace kovra
