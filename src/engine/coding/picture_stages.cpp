// Shares out the rows of a picture. A row that does not start a band follows the row above it
// across the picture, a macroblock behind, since each estimate reads the one above; so every
// thread can take part in the longest band, and no estimate changes.
#include "engine/coding/picture_stages.h"

#include <algorithm>
#include <limits>

#include "engine/coding/macroblock_blocks.h"

namespace kovra {
namespace {

constexpr int most_rows = 256;  // 4096 lines.

/// Hands out the rows of the bands. A thread that asks gets the next row of the band whose row
/// above it has come furthest, the band with more rows left when two have come as far, so that it
/// seldom waits for the row it follows.
class row_chooser {
public:
    row_chooser(const band_layout& bands, int rows) : count_(bands.count) {
        for (int band = 0; band < count_; ++band) {
            next_[band] = first_[band] = band * bands.rows;
            end_[band] = band == count_ - 1 ? rows : first_[band] + bands.rows;
        }
    }

    /// False when every row has been handed out.
    bool take(const std::array<progress_mark, most_rows>& rows_done, int& row) {
        while (busy_.test_and_set(std::memory_order_acquire)) relax_while_spinning();
        int chosen = -1;
        int best_progress = -1;
        for (int band = 0; band < count_; ++band) {
            if (next_[band] == end_[band]) continue;
            const bool is_first = next_[band] == first_[band];
            const int progress =
                is_first ? std::numeric_limits<int>::max() : rows_done[next_[band] - 1].reached();
            if (progress > best_progress ||
                (progress == best_progress &&
                 end_[band] - next_[band] > end_[chosen] - next_[chosen])) {
                chosen = band;
                best_progress = progress;
            }
        }
        if (chosen >= 0) row = next_[chosen]++;
        busy_.clear(std::memory_order_release);
        return chosen >= 0;
    }

private:
    std::atomic_flag busy_;
    int count_;
    std::array<int, most_bands> first_{}, next_{}, end_{};
};

/// The window positions of a mean plane, in parts of about equal size.
struct mean_plane_parts {
    int positions;
    int count;

    [[nodiscard]] int first_of(int part) const { return positions * part / count; }
};

void build_mean_plane_part(const motion_context& scene, const mean_plane_job& job,
                           const mean_plane_parts& parts, int part) {
    build_mean_plane_rows(job.plane, job.luma, scene.geometry, scene.kernels, parts.first_of(part),
                          parts.first_of(part + 1));
}

mean_plane_parts parts_of(const work_pool& pool, const motion_context& scene,
                          const mean_plane_job& job) {
    if (job.plane == nullptr) return {0, 0};
    const int positions = mean_plane_rows(scene.geometry);
    return {positions, std::min(pool.threads(), positions)};
}

struct ahead_work {
    const motion_state& motion;
    const motion_context& scene;
    const picture_search search;
    bool refines_to_intra;
    band_layout bands;
    mean_plane_job mean_plane;
    mean_plane_parts mean_parts;
    ticket_counter mean_tickets;
    row_chooser rows;
    std::array<progress_mark, most_rows> rows_done{};
    std::array<band_results, most_work_threads> results{};
};

void estimate_row(ahead_work& work, int row, band_results& results) {
    const motion_context& scene = work.scene;
    const picture_geometry& geometry = scene.geometry;
    const bool follows = row > work.bands.first_row_of(row);
    for (int column = 0; column < geometry.mb_width; ++column) {
        if (follows) work.rows_done[row - 1].wait_for(column + 1);
        const int index = row * geometry.mb_width + column;
        const mb_info& mb =
            estimate_band_macroblock(work.motion, scene, work.search, column, row, results);
        // The decision stays as it is until the macroblock is coded: its neighbours are estimated
        // from it.
        scene.macroblocks.quantised[index].made_intra = transform_for_coding(
            blocks_of(scene.macroblocks.coefficient_store, geometry.block_count, index),
            scene.kernels, mb,
            place_of(geometry, scene.pictures.current_picture, scene.macroblocks.prediction_store,
                     column, row),
            work.refines_to_intra);
        work.rows_done[row].advance_to(column + 1);
    }
    empty_mmx_state();
}

void work_ahead(void* context, int thread) {
    auto& work = *static_cast<ahead_work*>(context);
    band_results results{};
    for (int part = 0; work.mean_tickets.take(part);) {
        build_mean_plane_part(work.scene, work.mean_plane, work.mean_parts, part);
    }
    for (int row = 0; work.rows.take(work.rows_done, row);) estimate_row(work, row, results);
    work.results[thread] = results;
}

struct mean_plane_work {
    const motion_context& scene;
    mean_plane_job job;
    mean_plane_parts parts;
    ticket_counter tickets;
};

struct reconstruction_work {
    const motion_context& scene;
    const quantiser_matrices& matrices;
    const picture_parameters& picture;
    ticket_counter tickets;
};

void reconstruct_row(const reconstruction_work& work, int row) {
    const motion_context& scene = work.scene;
    const picture_geometry& geometry = scene.geometry;
    const macroblock_arrays& macroblocks = scene.macroblocks;
    for (int column = 0; column < geometry.mb_width; ++column) {
        const int index = row * geometry.mb_width + column;
        const mb_info& mb = macroblocks.mb_info_array[index];
        const quantised_macroblock& levels = macroblocks.quantised[index];
        reconstruct_macroblock(
            blocks_of(macroblocks.coefficient_store, geometry.block_count, index), scene.kernels,
            mb,
            place_of(geometry, scene.pictures.current_picture, macroblocks.prediction_store, column,
                     row),
            work.matrices,
            {.quantiser = levels.quantiser,
             .intra = mb.is_intra(),
             .intra_dc_precision = work.picture.pic_intra_dc_precision},
            levels.coded_block_pattern);
    }
    empty_mmx_state();
}

}  // namespace

band_results estimate_picture_ahead(work_pool& pool, const motion_state& motion,
                                    const motion_context& scene, const picture_parameters& picture,
                                    bool refines_to_intra, mean_plane_job mean_plane) {
    const band_layout bands = bands_of(motion.settings, scene.geometry);
    const mean_plane_parts mean_parts = parts_of(pool, scene, mean_plane);
    ahead_work work = {.motion = motion,
                       .scene = scene,
                       .search = search_for(motion, scene, picture),
                       .refines_to_intra = refines_to_intra,
                       .bands = bands,
                       .mean_plane = mean_plane,
                       .mean_parts = mean_parts,
                       .mean_tickets = ticket_counter(mean_parts.count),
                       .rows = row_chooser(bands, scene.geometry.mb_height)};
    pool.run(work_ahead, &work);

    band_results merged{};
    for (const band_results& results : std::span(work.results.data(), pool.threads())) {
        merged.add(results);
    }
    return merged;
}

void build_mean_plane(work_pool& pool, const motion_context& scene, mean_plane_job mean_plane) {
    if (mean_plane.plane == nullptr) return;
    const mean_plane_parts parts = parts_of(pool, scene, mean_plane);
    mean_plane_work work = {scene, mean_plane, parts, ticket_counter(parts.count)};
    pool.run(
        [](void* context, int /*thread*/) {
            auto& shared = *static_cast<mean_plane_work*>(context);
            for (int part = 0; shared.tickets.take(part);) {
                build_mean_plane_part(shared.scene, shared.job, shared.parts, part);
            }
        },
        &work);
}

void reconstruct_picture(work_pool& pool, const motion_context& scene,
                         const quantiser_matrices& matrices, const picture_parameters& picture) {
    reconstruction_work work = {scene, matrices, picture, ticket_counter(scene.geometry.mb_height)};
    pool.run(
        [](void* context, int /*thread*/) {
            auto& shared = *static_cast<reconstruction_work*>(context);
            for (int row = 0; shared.tickets.take(row);) reconstruct_row(shared, row);
        },
        &work);
}

}  // namespace kovra
