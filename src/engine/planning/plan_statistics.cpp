// Averaging the statistics of the planning ring.
#include "engine/planning/plan_statistics.h"

namespace kovra {
namespace {

/// A mean, rounded to the nearest.
struct mean {
    i64 sum = 0;
    int count = 0;

    void add(i64 value) {
        // Each call adds one to the count even when the value is zero. fill_default_statistics
        // relies on this when it uses the activity count to tell how many entries it has taken.
        sum += value;
        ++count;
    }
    [[nodiscard]] i64 value_or(i64 fallback) const {
        // Half the count is added before the division, so a sum of 7 over 2 values gives (7 + 1) /
        // 2 = 4 instead of 3. With no values the fallback is returned and nothing is divided by
        // zero.
        return count == 0 ? fallback : (sum + count / 2) / count;
    }
};

/// Every picture tells of the activity, but only of its own type's errors.
struct statistic_means {
    mean activity, i_error;
    mean p_intra, p_inter, p_header_bits;
    mean b_intra, b_inter, b_bidir, b_header_bits;

    void add(const v_content_entry& entry) {
        const frame_statistics& stats = entry.entry_stats;
        activity.add(stats.activity);
        if (entry.entry_picture_type == picture_type::i) {
            i_error.add(truncated<i64>(entry.entry_measures.intra));
        } else if (entry.entry_picture_type == picture_type::p) {
            p_intra.add(stats.p_intra);
            p_inter.add(stats.p_inter);
            p_header_bits.add(stats.p_header_bits);
        } else if (entry.is_b()) {
            b_intra.add(stats.b_intra);
            b_inter.add(stats.b_inter);
            b_bidir.add(stats.b_bidir);
            b_header_bits.add(stats.b_header_bits);
        }
    }

    [[nodiscard]] frame_statistics values_or(const frame_statistics& fallback) const {
        return {.activity = activity.value_or(fallback.activity),
                .p_intra = p_intra.value_or(fallback.p_intra),
                .p_inter = p_inter.value_or(fallback.p_inter),
                .p_header_bits = p_header_bits.value_or(fallback.p_header_bits),
                .b_intra = b_intra.value_or(fallback.b_intra),
                .b_inter = b_inter.value_or(fallback.b_inter),
                .b_bidir = b_bidir.value_or(fallback.b_bidir),
                .b_header_bits = b_header_bits.value_or(fallback.b_header_bits)};
    }
};

/// `history_len` entries: the current one if asked for, the coded reference ahead of a B picture,
/// then coded ones backward. A ring with too few of those yields them again on the next lap.
entry_list gather_plan_entries(v_content& ring, int index, bool include_current) {
    entry_list list;
    if (include_current) list.add(ring[index]);
    // In coding order a reference comes before the B pictures that lead up to it, so a B picture
    // finds its next reference already coded further on. The first coded entry ends the search.
    for (int ahead = 1; ahead < ring.lookahead_len && list.size() < ring.history_len; ++ahead) {
        if (ring[index + ahead].is(entry_coded)) {
            list.add(ring[index + ahead]);
            break;
        }
    }
    // This loop ends only if the ring holds at least one coded entry, which the made-up past from
    // reset_plan_ring provides. Stepping before the test keeps the current entry out of the first
    // lap.
    while (list.size() < ring.history_len) {
        if (ring[--index].is(entry_coded)) list.add(ring[index]);
    }
    return list;
}

}  // namespace

void guess_errors_from_activity(frame_statistics& statistics) {
    // An activity of 1000 gives P errors of 100 and 400, and B errors of 50, 100 and 200. Header
    // bits keep whatever value they had.
    const i64 activity = statistics.activity;
    statistics.p_intra = activity / 10;
    statistics.p_inter = activity * 2 / 5;
    statistics.b_intra = activity / 20;
    statistics.b_inter = activity / 10;
    statistics.b_bidir = activity / 5;
}

neighbour_statistics sum_type_statistics(v_content& ring, int index, bool include_current) {
    statistic_means means;
    const entry_list neighbours = gather_plan_entries(ring, index, include_current);
    for (const v_content_entry* entry : neighbours.entries()) {
        // The made-up past is coded but not measured, so its start values stay out of the
        // averages.
        if (!entry->is(entry_measured)) continue;
        means.add(*entry);
        // The picture that opens a scene still counts, but the entries listed after it belong to
        // the scene before and would distort the averages.
        if (entry->starts_scene()) break;
    }

    // Types without a measured picture get errors derived from the neighbours' mean activity,
    // while their header bits stay at the start values. If nothing was measured, the start
    // statistics are used whole.
    frame_statistics fallback = start_statistics;
    if (means.activity.count != 0) {
        fallback.activity = means.activity.value_or(0);
        guess_errors_from_activity(fallback);
    }
    neighbour_statistics result = {means.values_or(fallback), std::nullopt};
    if (means.i_error.count != 0) result.i_picture_error = means.i_error.value_or(0);
    return result;
}

void fill_default_statistics(v_content& ring) {
    statistic_means means;
    for (int index = ring.head; means.activity.count < ring.history_len; --index) {
        const v_content_entry& entry = ring[index];
        if (entry.is(entry_coded) || entry.is(entry_measured)) means.add(entry);
        // The test also applies to entries that were not added. If the newest frame itself opens a
        // scene and has no data yet, the loop stops with nothing gathered and the start statistics
        // are handed out.
        if (entry.starts_scene()) break;
    }

    const frame_statistics averages = means.values_or(start_statistics);
    for (int ahead = 0; ahead < 2 * ring.lookahead_len; ++ahead) {
        v_content_entry& entry = ring[ring.head + ahead];
        // Slots that hold no planned frame are left alone, so that they do not look filled.
        if (entry.is(entry_valid)) entry.entry_stats = averages;
    }
}

}  // namespace kovra
