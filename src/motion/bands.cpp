// The work on each macroblock of a picture. No band reads another's rows.
#include "motion/bands.h"

#include "picture/analysis.h"

namespace kovra {

picture_search search_for(const motion_state& motion, const motion_context& context,
                          const picture_parameters& picture) {
    // Beyond this, a threshold is above or below every error already.
    constexpr int wildest_threshold = 1 << 16;
    // Negative thresholds survive the clamp and reach the search tools with their sign, but the
    // squared limits below lose it.
    const int threshold =
        std::clamp(motion.settings.search_threshold, -wildest_threshold, wildest_threshold);
    // The largest square is 2 to the power 32, so it needs 64 bits even before the factors are
    // applied. A threshold of 10 gives an intra threshold of 100 * 512 + 2304 = 53504.
    const i64 squared = i64{threshold} * threshold;
    return {.tools = {context.kernels, threshold},
            .block_search = motion.block_search,
            .skip_search_threshold = squared * motion.search_skip_factor + 1536,
            .intra_threshold = squared * 512 + 2304,
            .neighbour_field_scale = motion.neighbour_field_scale,
            .field_search_scale = motion.field_search_scale,
            .geometry = context.geometry,
            .picture = picture,
            .pictures = context.pictures};
}

namespace {

void remember_for_b_pictures(mb_P_info& record, const mb_info& mb, picture_type type) {
    if (type == picture_type::p) {
        record = {mb.macroblock_type, mb.motion_type, mb.mv[0], mb.motion_vertical_field_select[0]};
    } else if (type == picture_type::i) {
        record.p_macroblock_type = 0;
    }
}

/// Analyses, decides and predicts one macroblock, and adds it to `sums`.
const mb_info& estimate_macroblock(const motion_state& motion, const motion_context& context,
                                   const picture_search& search, int column, int row,
                                   bool sees_above, motion_sums& sums) {
    const picture_geometry& geometry = context.geometry;
    const picture_parameters& picture = search.picture;
    const bool me_ahead = motion.settings.me_ahead;
    const int index = row * geometry.mb_width + column;
    const xy place = {16 * column, 16 * row};
    mb_info* const mb = &context.macroblocks.mb_info_array[index];
    mb_P_info& co_located = context.macroblocks.mb_P_info_array[index];

    prefetch_macroblocks(geometry, context.pictures.current_picture.source_planes, column, row);
    // Has to come before the sums and the estimator, which use the activity and variance in `mb`.
    analyse_macroblock(*mb, context.kernels, geometry,
                       context.pictures.current_picture.source_planes, place,
                       {.allows_field_dct = !picture.frame_pred_frame_dct,
                        .includes_chroma = motion.settings.mpeg1});
    sums.activity_sum += me_ahead ? mb->var : mb->act;
    // The estimator gets null for a missing neighbour: to the left in column 0, above when
    // `sees_above` is false. Neighbours are read from the same array, so they must have been
    // estimated already. The lines below depend on the type that it leaves in `mb`.
    motion.macroblock_estimator({search, place, *mb, column > 0 ? mb - 1 : nullptr,
                                 sees_above ? mb - geometry.mb_width : nullptr, co_located});
    (mb->is_intra()          ? sums.intra_error_sum
     : mb->is_interpolated() ? sums.bidir_error_sum
                             : sums.inter_error_sum) += mb->act;

    // An intra macroblock has no prediction, and its slot in the store is not written here.
    if (!mb->is_intra()) {
        const planes target =
            prediction_planes(context.macroblocks.prediction_store, geometry.block_count, index);
        predict_macroblock(motion.predictor, target, context.pictures, picture, *mb, place);
    }
    // Must follow the estimator, which is handed the record as the earlier picture left it.
    remember_for_b_pictures(co_located, *mb, picture.picture_coding_type);
    return *mb;
}

// Takes the maximum of each component separately, so the result may be a pair that no single
// vector had.
void raise_to(xy& largest, xy other) {
    largest = {std::max(largest.x, other.x), std::max(largest.y, other.y)};
}

}  // namespace

void band_results::add(const band_results& more) {
    sums.add(more.sums);
    for (const direction side : {forward, backward}) raise_to(largest[side], more.largest[side]);
}

// `cpus_available` must be at least 1, because the count is a divisor. With 30 rows and 8 bands,
// each band has 3 rows and the last takes the remaining 9. With 5 rows and 8 bands the division
// gives 0, and the last band holds them all.
band_layout bands_of(const motion_settings& settings, const picture_geometry& geometry) {
    const int count = std::min(settings.cpus_available, most_bands);
    return {count, geometry.mb_height / count};
}

// Adds to the caller's `results` rather than to the shared state, so bands can keep separate
// totals and merge them afterwards with band_results::add.
const mb_info& estimate_band_macroblock(const motion_state& motion, const motion_context& context,
                                        const picture_search& search, int column, int row,
                                        bool sees_above, band_results& results) {
    // Complementing a negative component gives -v - 1, so -16 and 15 both count as 15, in keeping
    // with a range that reaches one further below zero.
    const auto magnitude = [](int component) { return component < 0 ? ~component : component; };
    const mb_info& mb =
        estimate_macroblock(motion, context, search, column, row, sees_above, results.sums);
    // Intra macroblocks add to the sums but not to the largest vectors.
    if (mb.is_intra()) return mb;
    for (const auto& vectors : mb.mv) {  // Those not in use are zero.
        for (const direction side : {forward, backward}) {
            raise_to(results.largest[side],
                     {magnitude(vectors[side].x), magnitude(vectors[side].y)});
        }
    }
    return mb;
}

// Estimates a single macroblock without bands: just the top row lacks a neighbour above. Calls
// must go in an order that has the left and upper neighbours done first. The totals go straight
// into `motion.sums`, which is shared, and the largest vectors are not recorded.
void estimate_macroblock_motion(motion_state& motion, const motion_context& context,
                                const picture_parameters& picture, int column, int row) {
    estimate_macroblock(motion, context, search_for(motion, context, picture), column, row, row > 0,
                        motion.sums);
}

}  // namespace kovra
