// The parts of a picture's coding that its macroblocks go through side by side, on all the threads
// of the pool: estimation and transform before the macroblocks are coded one after the other, and
// reconstruction after that.
#pragma once

#include <algorithm>
#include <optional>

#include "engine/coding/work_pool.h"
#include "motion/bands.h"

namespace kovra {

/// The mean plane of a new reference, which the pictures after it search with.
struct mean_plane_job {
    u8* plane;  ///< Null when there is none to build.
    const u8* luma;

    friend bool operator==(const mean_plane_job&, const mean_plane_job&) = default;
};

/// The window positions of a mean plane, in parts of about equal size.
struct mean_plane_parts {
    int positions;
    int count;

    [[nodiscard]] int first_of(int part) const { return positions * part / count; }
};

inline constexpr int most_rows = 256;  // 4096 lines.

/// Hands out the rows of the bands. A thread that asks gets the next row of the band whose row
/// above it has come furthest, the band with more rows left when two have come as far, so that it
/// seldom waits for the row it follows.
class row_chooser {
public:
    void reset(const band_layout& bands, int rows);

    /// False when every row has been handed out.
    bool take(const std::array<progress_mark, most_rows>& rows_done, int& row);

private:
    std::atomic_flag busy_;
    int count_ = 0;
    std::array<int, most_bands> first_{}, next_{}, end_{};
};

/// A reference picture's reconstruction, made on a few helpers a row behind the coding thread,
/// for the estimate of the first B picture after it, which follows the rows as they are rebuilt.
class trailing_reconstruction {
public:
    /// Rebuilding a row takes longer than coding it: so many helpers take turns to keep pace.
    static constexpr int most_rebuilders = 3;

    void reset(const motion_context& scene, const quantiser_matrices& matrices,
               const picture_parameters& picture, int helpers);

    /// The coding thread's part: the row's levels are in the coefficient store.
    void mark_coded(int row, work_pool& pool) { rows_coded_[row].advance_to(1, pool); }
    /// Once the coding has failed: what is left is not rebuilt.
    void abandon(work_pool& pool);
    /// Returns once every row has been rebuilt.
    void wait_until_rebuilt(work_pool& pool) { wait_for_rows(rows_, pool, 0); }

    /// On helpers 1 to `most_rebuilders`: rebuilds their rows as soon as they are coded.
    void rebuild(work_pool& pool, int thread);
    /// Returns once the lines before `line` are rebuilt.
    void wait_for_lines(int line, work_pool& pool, int thread) {
        wait_for_rows(std::min((line + 15) / 16, rows_), pool, thread);
    }

private:
    void wait_for_rows(int rows, work_pool& pool, int thread);

    const motion_context* scene_ = nullptr;
    const quantiser_matrices* matrices_ = nullptr;
    const picture_parameters* picture_ = nullptr;
    int rows_ = 0;
    int rebuilders_ = 0;
    std::atomic<bool> is_abandoned_ = false;
    std::array<progress_mark, most_rows> rows_coded_{};
    std::array<progress_mark, most_rows> rows_rebuilt_{};
};

/// What the threads that estimate one picture share.
struct ahead_work {
    work_pool* pool = nullptr;
    const motion_state* motion = nullptr;
    const motion_context* scene = nullptr;
    std::optional<picture_search> search;
    bool refines_to_intra = false;
    band_layout bands{};
    mean_plane_job mean_plane{};
    mean_plane_parts mean_parts{};
    ticket_counter mean_tickets;
    row_chooser rows;
    std::array<progress_mark, most_rows> rows_done{};
    std::array<band_results, most_work_threads> results{};
    /// The backward reference's reconstruction, when it is made meanwhile.
    trailing_reconstruction* trailing = nullptr;
    int backward_reach = 0;  ///< The lines beyond a row that its estimate may read of it.

    /// Makes it ready for the picture, to be estimated by the threads of `pool_in`.
    void reset(work_pool& pool_in, const motion_state& motion_in, const motion_context& scene_in,
               const picture_parameters& picture, bool refines, mean_plane_job plane);
    [[nodiscard]] band_results merged(int threads) const;
};

/// Estimates, decides and predicts every macroblock of the picture, and transforms it into the
/// coefficient store; when `refines_to_intra`, refines it as the coder would. Builds `mean_plane`
/// at the same time. The results are those of the bands, whatever the number of threads.
band_results estimate_picture_ahead(work_pool& pool, const motion_state& motion,
                                    const motion_context& scene, const picture_parameters& picture,
                                    bool refines_to_intra, mean_plane_job mean_plane);

/// The estimate of the next picture, made on the helpers while the coding thread codes this one.
/// It has pictures and macroblock arrays of its own, which the next picture takes over when it
/// turns out to be the picture that was estimated.
struct background_estimate {
    bool is_running;
    picture_parameters picture;
    picture_set pictures;
    std::optional<motion_context> scene;
    ahead_work work;
    trailing_reconstruction trailing;
};

/// Starts estimating `picture`, of `pictures`, into `macroblocks`, with what `like` names besides,
/// and building `mean_plane`. With `trailing`, the backward reference is being coded, and is
/// rebuilt meanwhile as well.
void launch_estimate(background_estimate& estimate, work_pool& pool, const motion_state& motion,
                     const motion_context& like, const picture_parameters& picture,
                     const picture_set& pictures, macroblock_arrays& macroblocks,
                     bool refines_to_intra, mean_plane_job mean_plane,
                     trailing_reconstruction* trailing);

/// Has this thread take part in what is left of the estimate, and returns its results.
band_results join_estimate(background_estimate& estimate, work_pool& pool);

/// Builds a mean plane on all the threads.
void build_mean_plane(work_pool& pool, const motion_context& scene, mean_plane_job mean_plane);

/// Turns the levels in the coefficient store into the reconstructed picture, as a decoder will.
void reconstruct_picture(work_pool& pool, const motion_context& scene,
                         const quantiser_matrices& matrices, const picture_parameters& picture);

}  // namespace kovra
