// Regular GOPs, and the requests that cut them short.
#include "engine/planning/picture_types.h"

#include "engine/planning/plan_statistics.h"

namespace kovra {
namespace {

/// The GOP flags of a frame on the host's request list.
constexpr u32 listed_gop_request = 3;

// Covers the current frame and those after it: a P distance of 3 and a look-ahead of 5 claim 8
// entries, numbered from `frame` on.
void claim_entries_ahead(const planning_context& context, int frame) {
    v_content& ring = context.plan.ring();
    const int count = context.plan.gop.p_frame_distance + ring.lookahead_len;
    for (int ahead = 0; ahead < count; ++ahead) {
        v_content_entry& entry = ring[ring.head + ahead];
        if (!entry.is(entry_valid)) {
            // Assigned rather than added, so flags left from an earlier use of the entry are gone.
            entry.entry_flags = entry_valid;
        } else if (entry.entry_frame != frame + ahead) {
            context.host.inf_printf("SANITY: Planning queue err, idx=%d, frame =%d (%d)",
                                    (ring.head + ahead) % v_content::capacity, entry.entry_frame,
                                    frame + ahead);
        }
        // Also done after a mismatch was reported: the message does not stop the planning, and the
        // entry takes the expected number.
        entry.entry_frame = frame + ahead;
    }
}

// The list pointer only moves forward, so the frames have to come in rising order, both in the
// list and from call to call. A listed frame replaces the GOP flags and the request that
// plan_look_ahead has just stored.
void apply_request_list(planner& plan, v_content_entry& entry) {
    if (plan.forced_types == nullptr) return;
    const auto frame = static_cast<u32>(entry.entry_frame);
    while (plan.forced_types->frame < frame) ++plan.forced_types;  // The end marker stops this.
    if (plan.forced_types->frame == frame) {
        entry.entry_gop_flags = listed_gop_request;
        entry.entry_request = plan.forced_types->value;
    }
}

/// Makes the next reference an I picture. Returns whether that has to be this very frame.
bool start_requested_gop(planner& plan, const v_content_entry& entry) {
    v_content& ring = plan.ring();
    const u32 request = entry.entry_request;
    // Zero is what lets make_reference plan the types of a new GOP.
    ring.gop_ref_counter = 0;
    if (!(request & request_open_gop) || (request & request_i_picture)) ring.gop_position = 0;
    if (request & request_time_code) {
        // Stores the distance between the two numberings: time code 1000 requested at frame 40
        // gives an offset of 960.
        plan.frame_offset = i64{request >> request_time_code_shift} - entry.entry_frame;
    }
    return (request & request_i_picture) != 0;
}

// Turns the frame `frames_back` before the head into a reference. P is only the starting value: at
// the start of a GOP plan_gop_types runs on the ring, and the type is read from the entry after
// that.
reference_choice make_reference(planner& plan, int frames_back, int leading_b) {
    v_content& ring = plan.ring();
    const int index = ring.head - frames_back;
    v_content_entry& entry = ring[index];
    entry.entry_picture_type = picture_type::p;
    if (ring.gop_ref_counter == 0) {
        ring.gop_state = false;
        ring.closed_gop_flag = plan_gop_types(ring, plan.gop, entry.entry_frame, leading_b);
    }
    return {frames_back, entry.entry_picture_type, index};
}

}  // namespace

void plan_look_ahead(const planning_context& context, int frame, const frame_requests& requests) {
    v_content& ring = context.plan.ring();
    // The head moves before the entries are claimed, since they are counted from it.
    ring.head = (ring.head + 1) % v_content::capacity;
    claim_entries_ahead(context, frame);

    v_content_entry& entry = ring[ring.head];
    entry.entry_gop_flags = requests.gop_flags;
    entry.entry_plan_flags = requests.plan_flags;
    entry.entry_request = requests.request;
    apply_request_list(context.plan, entry);
    fill_default_statistics(ring);
}

std::optional<reference_choice> decide_picture_type(const planning_context& context, int held,
                                                    bool flush) {
    planner& plan = context.plan;
    v_content& ring = plan.ring();
    v_content_entry& entry = ring[ring.head];

    // With a P distance of 3, the frames that find 0 or 1 held become B pictures, and the one that
    // finds 2 held is due as a reference.
    bool is_due = flush || ring.gop_state || held + 1 >= plan.gop.p_frame_distance;
    if (entry.requests_gop()) {
        // The frames still held belong to the old GOP, so the last of them has to end it.
        if (held > 0) return make_reference(plan, 1, held - 1);
        is_due |= start_requested_gop(plan, entry);
    }
    if (is_due) return make_reference(plan, 0, held);
    entry.entry_picture_type = picture_type::b;
    return std::nullopt;
}

void finish_planned_picture(const planning_context& context, const planned_picture& picture) {
    const gop_settings& gop = context.plan.gop;
    v_content& ring = context.plan.ring();
    v_content_entry& entry = context.plan.entry_of(picture.frame);
    entry.entry_flags |= entry_coded;

    const picture_type type = picture.parameters.picture_coding_type;
    // B pictures leave the GOP counters alone; those advance by reference pictures.
    if (type == picture_type::b) return;
    ring.scene_flag = entry.starts_scene();
    if (type == picture_type::i) {
        ring.gop_position =
            (ring.gop_position > 0 ? ring.gop_position : gop.closed_gop_interval) - 1;
        ring.gop_ref_counter = 0;
    }
    ring.gop_ref_counter = (ring.gop_ref_counter + 1) % gop.refs_per_gop;
}

}  // namespace kovra
