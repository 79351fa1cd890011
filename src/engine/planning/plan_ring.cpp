// Lookups and the GOP layout of the planning ring.
#include "engine/planning/plan_ring.h"

namespace kovra {
namespace {

constexpr int initial_span = 16;

/// Types `count` entries from `index` on: `leading_b` B pictures and a reference, then further
/// references M apart. `ref_counter` is the first reference's place in its GOP.
void lay_out(v_content& ring, const gop_settings& gop, int index, int count, int leading_b,
             int ref_counter) {
    int until_reference = leading_b;
    for (const int end = index + count; index < end; ++index) {
        picture_type& type = ring[index].entry_picture_type;
        if (until_reference-- > 0) {
            type = picture_type::b;
        } else {
            type = ref_counter++ % gop.refs_per_gop == 0 ? picture_type::i : picture_type::p;
            until_reference = gop.p_frame_distance - 1;
        }
    }
}

/// A position that no GOP has leaves nothing to continue: the next reference starts a new one.
int references_before(const gop_settings& gop, int start_frame) {
    const i64 remaining = (i64{gop.i_frame_distance} - start_frame) / gop.p_frame_distance;
    const bool within_gop = remaining > 0 && remaining < gop.refs_per_gop;
    return within_gop ? gop.refs_per_gop - static_cast<int>(remaining) : 0;
}

}  // namespace

void reset_plan_ring(v_content& ring, const gop_settings& gop, int start_frame) {
    ring.history_len = ring.lookahead_len = initial_span;
    ring.head = v_content::capacity - 1;
    ring.closed_gop_flag = ring.gop_state = start_frame == 0;
    ring.gop_ref_counter = references_before(gop, start_frame);

    // A made-up past, so that there is always a coded entry behind the newest.
    for (int age = 0; age < ring.history_len; ++age) {
        ring[ring.head - age].entry_flags = entry_valid | entry_coded;
        ring[ring.head - age].entry_stats = start_statistics;
    }
    if (start_frame != 0) plan_continued_types(ring, gop, ring.head + 1);
}

int find_plan_entry(v_content& ring, i64 frame) {
    for (int index = ring.head; index >= ring.head - ring.history_len; --index) {
        if (ring[index].entry_frame == frame) return index;
    }
    return ring.head;
}

bool plan_gop_types(v_content& ring, const gop_settings& gop, int i_frame, int leading_b) {
    ring.history_len = leading_b + ring.lookahead_len;
    ring.lookahead_len = leading_b + 1 + gop.i_frame_distance - gop.p_frame_distance;
    lay_out(ring, gop, find_plan_entry(ring, i_frame - leading_b),
            ring.lookahead_len + gop.i_frame_distance, leading_b, 0);
    return ring.gop_position == 0 || leading_b == 0;
}

void plan_continued_types(v_content& ring, const gop_settings& gop, int index) {
    const int count = gop.i_frame_distance + ring.lookahead_len + 2 * gop.p_frame_distance;
    lay_out(ring, gop, index, count, gop.p_frame_distance - 1, ring.gop_ref_counter);
}

entry_list build_coding_order_list(v_content& ring, int index) {
    entry_list list;
    const auto add = [&](int added) {
        if (list.size() < ring.lookahead_len) list.add(ring[added]);
    };

    // The reference that ends the run of a B picture has been coded already.
    if (ring[index].is_b()) {
        while (ring[index].is_b()) add(index++);
        ++index;
    } else {
        while (ring[index - 1].is_b()) --index;
    }
    while (list.size() < ring.lookahead_len) {
        int reference = index;
        while (ring[reference].is_b()) ++reference;
        add(reference);
        while (index < reference) add(index++);
        ++index;
    }
    return list;
}

void retire_coded_entries(v_content& ring, int index) {
    for (index -= ring.history_len + 1; ring[index].entry_flags != 0; --index) ring[index] = {};
}

}  // namespace kovra
