// Shares out the rows of a picture. A row that does not start a band follows the row above it
// across the picture, a macroblock behind, since each estimate reads the one above; so every
// thread can take part in the longest band, and no estimate changes.
#include "engine/coding/picture_stages.h"

#include <algorithm>
#include <limits>

#include "engine/coding/macroblock_blocks.h"

namespace kovra {
namespace {

// Runs the estimation, transform and reconstruction of a picture's rows on a work pool.
// estimate_picture_ahead does the estimate in one call; launch_estimate and join_estimate split
// it, so that the calling thread can code another picture in between. The threads share one
// ahead_work: tickets and the row chooser hand out the work, and the progress marks hold a row
// back until the one above is far enough. With a trailing reconstruction, helpers first rebuild
// the reference, and each row waits for the reference lines it may read. Shared state has to be
// reset before the pool starts on it.
void build_mean_plane_part(const motion_context& scene, const mean_plane_job& job,
                           const mean_plane_parts& parts, int part) {
    build_mean_plane_rows(job.plane, job.luma, scene.geometry, scene.kernels, parts.first_of(part),
                          parts.first_of(part + 1));
}

// Without a plane there are no parts, so the tickets give out nothing and first_of never divides
// by the zero count. There are no more parts than positions, so none is empty: 10 positions on 4
// threads start at 0, 2, 5 and 7.
mean_plane_parts parts_of(int threads, const motion_context& scene, const mean_plane_job& job) {
    if (job.plane == nullptr) return {0, 0};
    const int positions = mean_plane_rows(scene.geometry);
    return {positions, std::min(threads, positions)};
}

// One thread takes the row from left to right, estimating and transforming each macroblock before
// it goes on to the next.
void estimate_row(ahead_work& work, int row, int thread, band_results& results) {
    const motion_context& scene = *work.scene;
    const picture_geometry& geometry = scene.geometry;
    const bool follows = row > work.bands.first_row_of(row);
    if (work.trailing != nullptr) {
        // One wait covers the whole row. With a reach of 40, row 2 needs the lines before 16 * 3 +
        // 40 = 88, which are the first 6 rows of the reference; near the bottom the wait is capped
        // at the picture's last row.
        work.trailing->wait_for_lines(16 * (row + 1) + work.backward_reach, *work.pool, thread);
    }
    for (int column = 0; column < geometry.mb_width; ++column) {
        // The mark counts finished macroblocks, so column 5 waits for 6: the macroblock straight
        // above must be done.
        if (follows) work.rows_done[row - 1].wait_for(column + 1, *work.pool, thread);
        const int index = row * geometry.mb_width + column;
        const mb_info& mb = estimate_band_macroblock(*work.motion, scene, *work.search, column, row,
                                                     follows, results);
        // The decision stays as it is until the macroblock is coded: its neighbours are estimated
        // from it.
        transform_for_coding(
            blocks_of(scene.macroblocks.coefficient_store, geometry.block_count, index),
            scene.kernels, mb,
            place_of(geometry, scene.pictures.current_picture, scene.macroblocks.prediction_store,
                     column, row),
            work.refines_to_intra, scene.macroblocks.quantised[index]);
        // Announced only now, because the row below reads this macroblock's decision as soon as
        // the mark moves.
        work.rows_done[row].advance_to(column + 1, *work.pool);
    }
    // MMX shares its registers with the x87 unit, so they must be released before later
    // floating-point code on this thread.
    empty_mmx_state();
}

/// Builds the parts of a mean plane that are still to be had.
void build_mean_plane_parts(const motion_context& scene, const mean_plane_job& job,
                            const mean_plane_parts& parts, ticket_counter& tickets) {
    for (int part = 0; tickets.take(part);) build_mean_plane_part(scene, job, parts, part);
}

void work_ahead(void* context, int thread) {
    auto& work = *static_cast<ahead_work*>(context);
    // Thread 0 codes the reference whose rows the helpers wait for, so it rebuilds none. Helpers
    // that rebuild finish all their rows before estimating; as rebuilding never waits for an
    // estimate, the two cannot block each other.
    if (work.trailing != nullptr && thread > 0) work.trailing->rebuild(*work.pool, thread);
    band_results results{};
    build_mean_plane_parts(*work.scene, work.mean_plane, work.mean_parts, work.mean_tickets);
    for (int row = 0; work.rows.take(work.rows_done, row);) {
        estimate_row(work, row, thread, results);
    }
    // Stored even by a thread that got no row: reset leaves this array alone, so the figures of an
    // earlier picture would otherwise be added in by merged.
    work.results[thread] = results;
}

// Lives on the stack of build_mean_plane, which relies on run returning only after the threads
// have finished with it.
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

// Rows may be rebuilt in any order and at the same time, but a row's levels must be complete
// first. The quantiser and the block pattern come from what was stored for each macroblock, since
// both can change within a row.
void reconstruct_row(const motion_context& scene, const quantiser_matrices& matrices,
                     const picture_parameters& picture, int row) {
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
            matrices,
            {.quantiser = levels.quantiser,
             .intra = mb.is_intra(),
             .intra_dc_precision = picture.pic_intra_dc_precision},
            levels.coded_block_pattern);
    }
    empty_mmx_state();
}

}  // namespace

// Must run before the helpers start, as it clears the marks they wait on. Only pointers are kept,
// so the scene, matrices and picture have to outlive the rebuilding.
void trailing_reconstruction::reset(const motion_context& scene, const quantiser_matrices& matrices,
                                    const picture_parameters& picture, int helpers) {
    scene_ = &scene;
    matrices_ = &matrices;
    picture_ = &picture;
    rows_ = scene.geometry.mb_height;
    rebuilders_ = std::min(helpers, most_rebuilders);
    is_abandoned_.store(false, std::memory_order_relaxed);
    for (int row = 0; row < rows_; ++row) {
        rows_coded_[row].reset();
        rows_rebuilt_[row].reset();
    }
}

void trailing_reconstruction::abandon(work_pool& pool) {
    // Set before the marks move, because a helper reads the flag once its wait ends; in the other
    // order it could rebuild a row whose levels were never written.
    is_abandoned_.store(true, std::memory_order_relaxed);
    for (progress_mark& mark : std::span(rows_coded_.data(), rows_)) mark.advance_to(1, pool);
    wait_until_rebuilt(pool);
}

void trailing_reconstruction::rebuild(work_pool& pool, int thread) {
    if (thread > rebuilders_) return;
    // The rows are dealt out in turn: with 3 rebuilders, thread 2 takes rows 1, 4, 7 and so on.
    for (int row = thread - 1; row < rows_; row += rebuilders_) {
        rows_coded_[row].wait_for(1, pool, thread);
        if (!is_abandoned_.load(std::memory_order_relaxed)) {
            reconstruct_row(*scene_, *matrices_, *picture_, row);
        }
        // Moves on even when the row was left out, or the threads waiting for it would never go
        // on.
        rows_rebuilt_[row].advance_to(1, pool);
    }
}

void trailing_reconstruction::wait_for_rows(int rows, work_pool& pool, int thread) {
    // Different helpers finish rows out of order, so the last row's mark says nothing about those
    // before it and each is waited for.
    for (int row = 0; row < rows; ++row) rows_rebuilt_[row].wait_for(1, pool, thread);
}

// The last band takes the rows left over: 3 bands of 10 rows in a picture of 32 end at 10, 20 and
// 32.
void row_chooser::reset(const band_layout& bands, int rows) {
    count_ = bands.count;
    for (int band = 0; band < count_; ++band) {
        next_[band] = first_[band] = band * bands.rows;
        end_[band] = band == count_ - 1 ? rows : first_[band] + bands.rows;
    }
}

bool row_chooser::take(const std::array<progress_mark, most_rows>& rows_done, int& row) {
    // The flag serves as a lock: choosing a row and stepping past it must be one action, or two
    // threads could get the same row.
    for (int spins = 0; busy_.test_and_set(std::memory_order_acquire); ++spins) {
        if (spins < 64) {
            relax_while_spinning();
        } else {
            yield_processor();  // Its holder may have lost its processor.
        }
    }
    int chosen = -1;
    int best_progress = -1;
    for (int band = 0; band < count_; ++band) {
        if (next_[band] == end_[band]) continue;
        // The first row of a band waits for no row above, so it ranks before any row that follows
        // another.
        const bool is_first = next_[band] == first_[band];
        const int progress =
            is_first ? std::numeric_limits<int>::max() : rows_done[next_[band] - 1].reached();
        // The first band with rows left always beats the initial -1, so the tie test never indexes
        // with an unset choice. Bands equal in both respects go to the lower index.
        if (progress > best_progress || (progress == best_progress &&
                                         end_[band] - next_[band] > end_[chosen] - next_[chosen])) {
            chosen = band;
            best_progress = progress;
        }
    }
    if (chosen >= 0) row = next_[chosen]++;
    busy_.clear(std::memory_order_release);
    return chosen >= 0;
}

// Keeps pointers to its arguments, which must outlive the work. It does not touch trailing,
// backward_reach or results; the first two are the caller's to set.
void ahead_work::reset(work_pool& pool_in, const motion_state& motion_in,
                       const motion_context& scene_in, const picture_parameters& picture,
                       bool refines, mean_plane_job plane) {
    pool = &pool_in;
    const int threads = pool_in.threads();
    motion = &motion_in;
    scene = &scene_in;
    search.emplace(search_for(motion_in, scene_in, picture));
    refines_to_intra = refines;
    bands = bands_of(motion_in.settings, scene_in.geometry);
    mean_plane = plane;
    mean_parts = parts_of(threads, scene_in, plane);
    mean_tickets.reset(mean_parts.count);
    rows.reset(bands, scene_in.geometry.mb_height);
    // Marks left from the previous picture would let a row run ahead of the one above it.
    for (progress_mark& mark : std::span(rows_done.data(), scene_in.geometry.mb_height)) {
        mark.reset();
    }
}

// To be called only when the pool has finished, since each thread stores its results as its last
// step.
band_results ahead_work::merged(int threads) const {
    band_results all{};
    for (const band_results& part : std::span(results.data(), threads)) all.add(part);
    return all;
}

band_results estimate_picture_ahead(work_pool& pool, const motion_state& motion,
                                    const motion_context& scene, const picture_parameters& picture,
                                    bool refines_to_intra, mean_plane_job mean_plane) {
    ahead_work work;
    work.reset(pool, motion, scene, picture, refines_to_intra, mean_plane);
    pool.run(work_ahead, &work);
    return work.merged(pool.threads());
}

// The picture and its picture set are copied into the estimate first, and the work then points
// into the estimate, so the estimate must stay where it is until it is joined.
void launch_estimate(background_estimate& estimate, work_pool& pool, const motion_state& motion,
                     const motion_context& like, const picture_parameters& picture,
                     const picture_set& pictures, macroblock_arrays& macroblocks,
                     bool refines_to_intra, mean_plane_job mean_plane,
                     trailing_reconstruction* trailing) {
    estimate.picture = picture;
    estimate.pictures = pictures;
    estimate.scene.emplace(
        motion_context{like.host, like.geometry, like.kernels, estimate.pictures, macroblocks});
    estimate.work.reset(pool, motion, *estimate.scene, estimate.picture, refines_to_intra,
                        mean_plane);
    // Without helpers nobody would rebuild the rows and the estimate would wait for ever. It is
    // assigned at every launch, so no pointer stays from an earlier one.
    estimate.work.trailing = pool.threads() > 1 ? trailing : nullptr;
    // Every vector keeps within the limit, a field vector within its half in field lines. Beyond
    // that: the other field's line, and the lines that half pels interpolate from, with room.
    estimate.work.backward_reach = picture.vector_limit[backward].y + 8;
    estimate.is_running = true;
    pool.launch(work_ahead, &estimate.work);
}

band_results join_estimate(background_estimate& estimate, work_pool& pool) {
    // The results are complete only after this, so merging has to follow it.
    pool.join();
    estimate.is_running = false;
    return estimate.work.merged(pool.threads());
}

void build_mean_plane(work_pool& pool, const motion_context& scene, mean_plane_job mean_plane) {
    if (mean_plane.plane == nullptr) return;
    const mean_plane_parts parts = parts_of(pool.threads(), scene, mean_plane);
    mean_plane_work work = {scene, mean_plane, parts, ticket_counter(parts.count)};
    pool.run(
        [](void* context, int /*thread*/) {
            auto& shared = *static_cast<mean_plane_work*>(context);
            build_mean_plane_parts(shared.scene, shared.job, shared.parts, shared.tickets);
        },
        &work);
}

// One ticket stands for one row, so a thread that finishes early simply takes another. The levels
// of the whole picture must be in place beforehand.
void reconstruct_picture(work_pool& pool, const motion_context& scene,
                         const quantiser_matrices& matrices, const picture_parameters& picture) {
    reconstruction_work work = {scene, matrices, picture, ticket_counter(scene.geometry.mb_height)};
    pool.run(
        [](void* context, int /*thread*/) {
            auto& shared = *static_cast<reconstruction_work*>(context);
            for (int row = 0; shared.tickets.take(row);) {
                reconstruct_row(shared.scene, shared.matrices, shared.picture, row);
            }
        },
        &work);
}

}  // namespace kovra
