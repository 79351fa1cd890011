// The work on each macroblock, and its sharing out between threads. No band touches another's rows.
#include "motion/bands.h"

#include "picture/analysis.h"
#include "platform/threads.h"

namespace kovra {
namespace {

constexpr int most_bands = 8;

picture_search search_for(const motion_state& motion, const motion_context& context,
                          const picture_parameters& picture) {
    // Beyond this, a threshold is above or below every error already.
    constexpr int wildest_threshold = 1 << 16;
    const int threshold =
        std::clamp(motion.settings.search_threshold, -wildest_threshold, wildest_threshold);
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
    analyse_macroblock(*mb, context.kernels, geometry,
                       context.pictures.current_picture.source_planes, place,
                       {.allows_field_dct = !picture.frame_pred_frame_dct,
                        .includes_chroma = motion.settings.mpeg1});
    sums.activity_sum += me_ahead ? mb->var : mb->act;
    motion.macroblock_estimator({search, place, *mb, column > 0 ? mb - 1 : nullptr,
                                 sees_above ? mb - geometry.mb_width : nullptr, co_located});
    (mb->is_intra()          ? sums.intra_error_sum
     : mb->is_interpolated() ? sums.bidir_error_sum
                             : sums.inter_error_sum) += mb->act;

    if (!mb->is_intra()) {
        const planes target = prediction_planes(context.macroblocks.prediction_store,
                                                geometry.block_count, me_ahead ? index : 0);
        predict_macroblock(motion.predictor, target, context.pictures, picture, *mb, place);
    }
    remember_for_b_pictures(co_located, *mb, picture.picture_coding_type);
    return *mb;
}

void raise_to(xy& largest, xy other) {
    largest = {std::max(largest.x, other.x), std::max(largest.y, other.y)};
}

struct me_band {
    const motion_state* motion;
    const motion_context* context;
    const picture_search* search;
    int first_row;
    int end_row;
    band_results results;
    thread worker;
};

[[gnu::noinline]] void estimate_band(me_band& band) {
    const auto magnitude = [](int component) { return component < 0 ? ~component : component; };
    band_results results{};  // Not in the band's record, which shares cache lines with others.
    for (int row = band.first_row; row < band.end_row; ++row) {
        for (int column = 0; column < band.context->geometry.mb_width; ++column) {
            const mb_info& mb =
                estimate_macroblock(*band.motion, *band.context, *band.search, column, row,
                                    row > band.first_row, results.sums);
            if (mb.is_intra()) continue;
            for (const auto& vectors : mb.mv) {  // Those not in use are zero.
                for (const direction side : {forward, backward}) {
                    raise_to(results.largest[side],
                             {magnitude(vectors[side].x), magnitude(vectors[side].y)});
                }
            }
        }
    }
    empty_mmx_state();
    band.results = results;
}

template <int Depth>
void band_thread(void* band) {
    call_at_stack_depth<Depth>([band] { estimate_band(*static_cast<me_band*>(band)); });
}

constexpr thread::routine band_thread_20k = band_thread<20508>;
constexpr thread::routine band_thread_24k = band_thread<24604>;
constexpr thread::routine band_thread_28k = band_thread<28700>;
constexpr thread::routine band_thread_32k = band_thread<32796>;
constexpr std::array band_threads = {band_thread_20k, band_thread_24k, band_thread_28k,
                                     band_thread_32k};

}  // namespace

band_results estimate_picture_bands(const motion_state& motion, const motion_context& context,
                                    const picture_parameters& picture) {
    const picture_search search = search_for(motion, context, picture);
    const int count = std::min(motion.settings.cpus_available, most_bands);
    const int rows = context.geometry.mb_height / count;
    std::array<me_band, most_bands> all_bands;
    const std::span bands(all_bands.data(), count);

    // The last band takes the remainder, and so is started first.
    for (int index = count - 1; index >= 0; --index) {
        me_band& band = bands[index];
        band.motion = &motion;
        band.context = &context;
        band.search = &search;
        band.first_row = index * rows;
        band.end_row = index == count - 1 ? context.geometry.mb_height : band.first_row + rows;
        const thread::routine routine = band_threads[index % band_threads.size()];
        // With fewer rows than bands the last band has them all, and there is nothing to share.
        if (index == 0 || rows == 0 || !band.worker.start(routine, &band, thread::stack::modest)) {
            routine(&band);
        }
    }

    band_results merged{};
    for (me_band& band : bands) {
        band.worker.join();
        merged.sums.add(band.results.sums);
        for (const direction side : {forward, backward}) {
            raise_to(merged.largest[side], band.results.largest[side]);
        }
    }
    return merged;
}

void estimate_macroblock_motion(motion_state& motion, const motion_context& context,
                                const picture_parameters& picture, int column, int row) {
    estimate_macroblock(motion, context, search_for(motion, context, picture), column, row, row > 0,
                        motion.sums);
}

}  // namespace kovra
