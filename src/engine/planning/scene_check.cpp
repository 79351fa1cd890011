// The scene check after motion estimation.
#include "engine/planning/scene_check.h"

#include <cmath>

#include "engine/planning/plan_statistics.h"

namespace kovra {
namespace {

// The classes are bits because one picture can show several signs at once. The two combined masks
// separate signs that hold without prediction from those that depend on it.
enum scene_class : u32 {
    activity_jumped = 1,
    activity_dropped = 2,
    many_intra_macroblocks = 8,
    large_errors = 16,

    activity_changed = activity_jumped | activity_dropped,
    prediction_failed = many_intra_macroblocks | large_errors,
};

/// Per macroblock.
struct picture_measures {
    double activity;
    error_parts error;
};

picture_measures measures_of(const motion_sums& sums, int mb_count) {
    // Dividing as double keeps the fraction, and the macroblock count must not be zero. Callers
    // truncate where they need whole numbers.
    const auto mean = [mb_count](i64 sum) { return static_cast<double>(sum) / mb_count; };
    return {mean(sums.activity_sum),
            {mean(sums.intra_error_sum), mean(sums.inter_error_sum), mean(sums.bidir_error_sum)}};
}

u32 classify_scene_change(picture_type type, i64 usual_activity, const picture_measures& measures) {
    // B pictures are never classified, so a cut is found at a reference.
    if (type == picture_type::b) return 0;
    const i64 activity = truncated(measures.activity);
    u32 classes = 0;
    // Against a usual activity of 1000, a picture counts as a jump from 3001 upward and as a drop
    // at 333 or below.
    if (3 * usual_activity < activity) classes |= activity_jumped;
    if (usual_activity > 3 * activity) classes |= activity_dropped;
    if (type == picture_type::i) return classes;

    const auto [intra, inter, bidir] = measures.error;
    // True when the intra error exceeds about two and a half times the inter error: 5200 against
    // 2000 gives 2600 > 2500.
    if (truncated(intra) / 2 > truncated(inter) + truncated(inter) / 4) {
        classes |= many_intra_macroblocks;
    }
    // With an activity of 1000, an intra error of 400 and an inter error of 1100, this compares
    // 6000 with 6400 and sets the flag.
    if (6 * measures.activity < 5 * intra + 4 * inter + 3 * bidir) classes |= large_errors;
    return classes;
}

void store_measures(v_content_entry& entry, const picture_measures& measures, bool is_new_scene) {
    frame_statistics& stats = entry.entry_stats;
    stats.activity = truncated(measures.activity);
    // In a new scene the old estimates for the other picture types no longer fit. The guess must
    // come before the real errors are stored below, or it would overwrite them.
    if (is_new_scene) guess_errors_from_activity(stats);

    const auto [intra, inter, bidir] = measures.error;
    if (entry.entry_picture_type == picture_type::i) {
        stats.activity = truncated(intra);
    } else if (entry.entry_picture_type == picture_type::p) {
        stats.p_intra = truncated(intra);
        stats.p_inter = truncated(inter);
    } else {
        stats.b_intra = truncated(intra);
        stats.b_inter = truncated(inter);
        stats.b_bidir = truncated(bidir);
    }
    entry.entry_measures = measures.error;
    // From here on sum_type_statistics counts this entry as evidence for its neighbours.
    entry.entry_flags |= entry_measured;
}

/// The B pictures held before a cut show the old scene, so their GOP must stay open.
void start_gop_at_cut(planner& plan, int frame, int held_b_count) {
    // plan_gop_types calls a GOP closed when the position is 0 or no B pictures lead it. With two
    // held B pictures and a position of 0, raising the position to 1 makes it return false.
    v_content& ring = plan.ring();
    if (held_b_count == 0) {
        ring.gop_position = 0;
    } else if (ring.gop_position == 0) {
        ring.gop_position = 1;
    }
    ring.closed_gop_flag = plan_gop_types(ring, plan.gop, frame, held_b_count);
}

}  // namespace

bool detect_scene_change_after_me(const planning_context& context, const planned_picture& picture,
                                  bool permitted) {
    v_content& ring = context.plan.ring();
    const int index = find_plan_entry(ring, picture.frame);
    const picture_type type = picture.parameters.picture_coding_type;
    const picture_measures measures = measures_of(picture.sums, context.rate.settings.mb_count);
    // The picture is left out of its own comparison, since including it would pull the usual
    // activity toward the value under test.
    const i64 usual_activity = sum_type_statistics(ring, index, false).averages.activity;
    const u32 classes = classify_scene_change(type, usual_activity, measures);

    v_content_entry& entry = ring[index];
    // The marks are set even where no new GOP is permitted, so later averages still stop at this
    // picture.
    if (classes != 0) entry.entry_plan_flags |= plan_scene_change;
    if (classes & prediction_failed) entry.entry_plan_flags |= plan_badly_predicted;
    // store_measures chooses its fields by the entry's type, so the type actually coded must be in
    // place first.
    entry.entry_picture_type = type;
    store_measures(entry, measures, classes != 0);

    // Prediction is expected to be poor right after a scene change, and proves no further one.
    const u32 convincing = ring.scene_flag ? classes & activity_changed : classes;
    // If the last reference was a cut, large_errors alone leaves nothing convincing, while
    // activity_jumped together with large_errors still counts.
    if (!permitted || convincing == 0) return false;
    start_gop_at_cut(context.plan, picture.frame, picture.parameters.held_b_count);
    return true;
}

bool store_picture_statistics(const planning_context& context, const planned_picture& picture,
                              bool /*permitted*/) {
    // No scene marks are set and the estimates for the other types stay as they are, since the
    // types already come from the records.
    const auto [activity, error] = measures_of(picture.sums, context.rate.settings.mb_count);
    v_content_entry& entry = context.plan.entry_of(picture.frame);
    entry.entry_stats.activity = truncated(activity);
    entry.entry_measures = {std::trunc(error.intra), std::trunc(error.inter),
                            std::trunc(error.bidir)};
    return false;
}

}  // namespace kovra
