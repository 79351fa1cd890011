// The eight searches: one spiral with early stops, then a few local steps.
#include "motion/block_search.h"

#include "kernels/simd/distortions.h"
#include "motion/halfpel_refine.h"
#include "motion/spiral.h"

namespace kovra {
namespace {

enum class compared { reconstruction, source };
enum class last_step { none, line_or_square, square };

struct search_traits {
    lattice places;
    /// The source shows the true motion; the best place is then measured again as it will be seen.
    compared plane;
    int ring_bias;      ///< What each further turn takes off the SAD to beat.
    int stale_eighths;  ///< Turns without a better place before giving up: so many eighths of
    int stale_turns;    ///< the range, and so many more.
    int floor_eighths;  ///< Of the block's roughness, as the mean filter's floor; 0 for no filter.
    bool diagonal_steps;
    int axial_step;  ///< 0 for none.
    last_step finish;
};

// clang-format off
constexpr search_traits
    quincunx4       = {quincunx_of_4,  compared::reconstruction, 96, 1, 4, 0, true,  2, last_step::line_or_square},
    quincunx2       = {quincunx_of_2,  compared::reconstruction, 48, 3, 2, 3, false, 2, last_step::line_or_square},
    quincunx2_exact = {quincunx_of_2,  compared::source,         48, 3, 2, 3, false, 2, last_step::line_or_square},
    quincunx2_wide  = {quincunx_of_2,  compared::source,         48, 3, 2, 6, false, 2, last_step::square},
    checker         = {checkerboard,   compared::reconstruction, 31, 3, 1, 6, false, 1, last_step::none},
    checker_exact   = {checkerboard,   compared::source,         31, 3, 1, 6, false, 1, last_step::none},
    dense_filtered  = {every_position, compared::source,         31, 3, 1, 6, false, 0, last_step::none},
    dense           = {every_position, compared::source,         31, 3, 1, 0, false, 0, last_step::none};
// clang-format on

/// Spares the SAD of a candidate whose mean is further from the block's than that of any before it,
/// unless it is within a floor that grows with the block's roughness.
template <int Rows>
struct mean_filter {
    const u8* means;
    int stride;
    int wanted;  ///< The mean of a field block; the sum of its two fields' means for a frame block.
    int floor;
    int tolerance = Rows == 16 ? 511 : 255;

    bool passes(int offset) {
        const int difference =
            std::abs(means[offset] + (Rows == 16 ? means[offset + stride] : 0) - wanted);
        if (difference >= tolerance) return false;
        tolerance = std::max(difference, floor);
        return true;
    }
};

/// Measures candidates with the member in the kernel table's slot. Where the slot holds a member
/// that this file can compile as well, `Direct` names it, and each call is compiled into the
/// search.
template <int Rows, limited_sad_kernel Direct>
class candidate_sad {
public:
    candidate_sad(limited_sad_kernel slot, const block_query& query)
        : slot_(slot), request_{query.block, query.stride, Rows, no_sad_limit} {}

    KOVRA_INLINE int operator()(const u8* candidate, int limit) {
        request_.limit = limit;
        if constexpr (Direct != nullptr) return Direct(candidate, request_);
        return slot_(candidate, request_);
    }

private:
    limited_sad_kernel slot_;
    sad_request request_;
};

template <search_traits Traits, int Rows, limited_sad_kernel Direct>
class block_searcher {
public:
    block_searcher(const search_tools& tools, const coded_picture& reference,
                   const block_query& query, limited_sad_kernel sad)
        : tools_(tools),
          query_(query),
          sad_(sad, query),
          reconstruction_(reference.recon_planes.y + query.line_offset),
          plane_(Traits.plane == compared::source ? reference.source_planes.y + query.line_offset
                                                  : reconstruction_),
          filter_{is_filtered ? reference.mean_plane + query.line_offset : nullptr, query.stride,
                  (query.block_sum + 63) >> 7, 0},
          best_(query.window.clamp(query.centre)),
          window_(query.window.around(best_, query.range)) {}

    block_match run() {
        if (is_filtered && flat_block_exit()) return {2 * best_, measure(best_)};
        walk_spiral();
        if constexpr (Traits.plane == compared::source) {
            plane_ = reconstruction_;
            limit_ = no_sad_limit;
            best_sad_ = measure(best_);
        }
        limit_ = best_sad_;
        take_steps();
        return {2 * best_, best_sad_};
    }

private:
    static constexpr bool is_filtered = Traits.floor_eighths != 0;

    /// A flat block matches anywhere. For any other, sets the mean filter's floor.
    bool flat_block_exit() {
        const int mean = (query_.block_sum + 8 * Rows - 1) / (16 * Rows);
        const auto [max_dev, sum_dev] =
            tools_.kernels.block_deviation_16(query_.block, query_.stride, Rows, mean);
        const int mean_prefilter_floor =
            ((Traits.floor_eighths * ((sum_dev + 63) >> 7) + 7) >> 3) + 1;
        filter_.floor = Rows == 16 ? mean_prefilter_floor : (mean_prefilter_floor + 1) >> 1;
        return max_dev < tools_.threshold;
    }

    int measure(xy place) { return sad_(plane_ + place.y * query_.stride + place.x, limit_); }

    /// Whether the place has become the best.
    template <bool Filtered>
    [[gnu::always_inline]] bool offer(xy place) {
        if (Filtered && !filter_.passes(place.y * query_.stride + place.x)) return false;
        const int sad = measure(place);
        if (sad >= limit_) return false;
        best_ = place;
        best_sad_ = limit_ = sad;
        return true;
    }

    void walk_spiral() {
        const int reach = std::max(query_.range.x, query_.range.y);
        const int stale_ring_limit = ((Traits.stale_eighths * reach + 7) >> 3) + Traits.stale_turns;
        const int ring_stop_threshold = tools_.threshold * Rows * 16 + Traits.ring_bias;
        spiral<Traits.places> path(best_, window_);
        int stale_rings = 0;
        for (int turn = 0; turn <= reach; ++turn) {
            path.turn([&](xy place) KOVRA_INLINE_LAMBDA {
                if (offer<is_filtered>(place)) stale_rings = 0;
            });
            if (stale_rings++ > stale_ring_limit || limit_ < ring_stop_threshold) return;
            limit_ -= Traits.ring_bias;
        }
    }

    template <bool Filtered>
    void step_around(const std::array<xy, 4>& steps) {
        const xy origin = best_;
        for (const xy step : steps) {
            if (window_.contains(origin + step)) offer<Filtered>(origin + step);
        }
    }

    void take_steps() {
        constexpr int axial = Traits.axial_step;
        if constexpr (Traits.diagonal_steps) {
            step_around<false>({{{-2, -2}, {-2, 2}, {2, -2}, {2, 2}}});
        }
        const xy before = best_;
        if constexpr (axial != 0) {
            step_around<is_filtered>({{{-axial, 0}, {axial, 0}, {0, -axial}, {0, axial}}});
        }
        if constexpr (Traits.finish == last_step::none) return;

        // After a step, the better place most likely lies on the line of that step.
        const bool is_square = Traits.finish == last_step::square;
        const xy middle = best_;
        const search_window last = window_.around(
            middle,
            {is_square || middle.y == before.y ? 1 : 0, is_square || middle.x == before.x ? 1 : 0});
        const bool is_measured = best_sad_ != no_sad_limit;
        for (int y = last.least.y; y <= last.most.y; ++y) {
            for (int x = last.least.x; x <= last.most.x; ++x) {
                if (!is_measured || xy{x, y} != middle) offer<false>({x, y});
            }
        }
    }

    const search_tools& tools_;
    const block_query& query_;
    candidate_sad<Rows, Direct> sad_;
    int limit_ = no_sad_limit;  ///< The SAD that the next candidate has to beat.
    const u8* reconstruction_;
    const u8* plane_;
    mean_filter<Rows> filter_;
    xy best_;
    int best_sad_ = no_sad_limit;
    search_window window_;
};

template <search_traits Traits, int Rows>
block_match search_rows(const search_tools& tools, const coded_picture& reference,
                        const block_query& query) {
    const limited_sad_kernel sad =
        Rows == 16 ? tools.kernels.sad_16x16_limit : tools.kernels.sad_16x8_limit;
    // On x86-64 every SIMD level has the same member.
    if constexpr (!simd::uses_mmx_registers) {
        constexpr limited_sad_kernel simd_member = simd::limited_sad<simd::sse2, Rows>;
        if (sad == simd_member) {
            return block_searcher<Traits, Rows, simd_member>(tools, reference, query, sad).run();
        }
    }
    return block_searcher<Traits, Rows, nullptr>(tools, reference, query, sad).run();
}

template <search_traits Traits>
block_match whole_pels(const search_tools& tools, const coded_picture& reference,
                       const block_query& query) {
    return query.rows == 16 ? search_rows<Traits, 16>(tools, reference, query)
                            : search_rows<Traits, 8>(tools, reference, query);
}

template <search_traits Traits>
block_match half_pels(const search_tools& tools, const coded_picture& reference,
                      const block_query& query) {
    return halfpel_refine(tools.kernels, reference, query,
                          whole_pels<Traits>(tools, reference, query).position);
}

}  // namespace

constinit const block_search_function search_quincunx4 = whole_pels<quincunx4>;
constinit const block_search_function search_quincunx4_halfpel = half_pels<quincunx4>;
constinit const block_search_function search_quincunx2 = whole_pels<quincunx2>;
constinit const block_search_function search_quincunx2_halfpel = half_pels<quincunx2>;
constinit const block_search_function search_quincunx2_exact = whole_pels<quincunx2_exact>;
constinit const block_search_function search_quincunx2_exact_halfpel = half_pels<quincunx2_exact>;
constinit const block_search_function search_quincunx2_wide = whole_pels<quincunx2_wide>;
constinit const block_search_function search_quincunx2_wide_halfpel = half_pels<quincunx2_wide>;
constinit const block_search_function search_checker = whole_pels<checker>;
constinit const block_search_function search_checker_halfpel = half_pels<checker>;
constinit const block_search_function search_checker_exact = whole_pels<checker_exact>;
constinit const block_search_function search_checker_exact_halfpel = half_pels<checker_exact>;
constinit const block_search_function search_dense_filtered = whole_pels<dense_filtered>;
constinit const block_search_function search_dense_filtered_halfpel = half_pels<dense_filtered>;
constinit const block_search_function search_dense = whole_pels<dense>;
constinit const block_search_function search_dense_halfpel = half_pels<dense>;

}  // namespace kovra
