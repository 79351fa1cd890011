// The three sets of planning methods, and what the two passes add to the single one.
#include "engine/planning/planner.h"

#include <cmath>

#include "engine/planning/bit_targets.h"
#include "engine/planning/pass_analysis.h"
#include "engine/planning/picture_types.h"
#include "engine/planning/scene_check.h"

namespace kovra {
namespace {

// The initialisers are positional, so their order must follow the members of planning_methods. The
// three tables differ only in the steps that a pass replaces.
constexpr planning_methods planning_one_pass = {
    plan_look_ahead,     decide_picture_type,    get_gop_flags,       detect_scene_change_after_me,
    bit_target_one_pass, finish_planned_picture, retire_coded_entries};

// The first pass

void write_first_pass_record(const planning_context& context, const planned_picture& picture) {
    // Runs in place of finish_planned_picture and calls it at the end, so the first pass codes
    // exactly as a single pass would and merely leaves a record behind. It needs the header bits
    // of the picture just coded, so it cannot run before coding.
    planner& plan = context.plan;
    const v_content_entry& entry = plan.entry_of(picture.frame);
    const picture_type type = picture.parameters.picture_coding_type;
    // Errors are stored as whole square roots, which keeps them small: 13456 becomes 116. The
    // allocator squares them again and so gets back a slightly lower value whenever the root was
    // not whole.
    const auto root = [](double value) { return truncated<u32>(std::sqrt(value)); };

    const two_pass_record record = {
        .tp_picture_type = static_cast<i32>(type),
        .tp_closed_gop = type == picture_type::i && plan.ring().closed_gop_flag ? 1 : 0,
        .tp_gop_flags = entry.entry_gop_flags,
        .tp_plan_flags = entry.entry_plan_flags,
        .tp_frame = static_cast<i32>(entry.entry_frame + plan.frame_offset),
        .tp_value = truncated(entry.entry_complexity),
        .tp_header_bits =
            static_cast<i32>(context.rate.picture.header_bits / context.rate.settings.mb_count),
        .tp_sqrt_stats = {root(static_cast<double>(entry.entry_stats.activity)),
                          root(entry.entry_measures.intra), root(entry.entry_measures.inter),
                          root(entry.entry_measures.bidir)},
        .tp_target_bits = 0};
    // The write comes first in the condition, so it is tried for every picture even after a
    // failure. The flag only limits the warning to one.
    if (!plan.channel(first_pass_channel).write(record) && !plan.lost_records) {
        context.host.wrn_printf("Cannot write the first-pass data (frame %d)", picture.frame);
        plan.lost_records = true;
    }
    finish_planned_picture(context, picture);
}

constexpr planning_methods planning_first_pass = {
    plan_look_ahead,     decide_picture_type,     get_gop_flags,       detect_scene_change_after_me,
    bit_target_one_pass, write_first_pass_record, retire_coded_entries};

// The second pass

void go_on_without_records(const planning_context& context, int frame) {
    planner& plan = context.plan;
    context.host.wrn_printf("No first-pass data from frame %d on: coding the rest in one pass",
                            frame);
    // Swapping the table redirects all later calls, so no record is read for the frames that
    // follow.
    plan.methods = &planning_one_pass;
    // Records had supplied types one frame at a time, whereas one-pass planning looks at the types
    // ahead. With M = 3 the newest entry and the next become B pictures and the one after them a
    // reference.
    plan_continued_types(plan.ring(), plan.gop, plan.ring().head);
    context.rate.vbv.budget = context.rate.vbv.refill;
}

void plan_look_ahead_second_pass(const planning_context& context, int frame,
                                 const frame_requests& requests) {
    planner& plan = context.plan;
    // This comes first because it makes the ring's head the entry for this frame. The record then
    // overwrites that entry, and if there is no usable record, one-pass coding still finds the
    // frame planned.
    plan_look_ahead(context, frame, requests);
    // One record is consumed per input frame, in input order, so this method must be called
    // exactly once for each frame.
    const auto record = plan.channel(second_pass_channel).read();
    if (!record || !plan.records.accepts(*record)) return go_on_without_records(context, frame);

    v_content_entry& entry = plan.ring()[plan.ring().head];
    entry.entry_picture_type = static_cast<picture_type>(record->tp_picture_type);
    entry.entry_closed_gop = record->tp_closed_gop != 0;
    entry.entry_gop_flags = record->tp_gop_flags;
    entry.entry_plan_flags = record->tp_plan_flags;
    entry.entry_complexity = record->tp_value;
    entry.entry_header_bits = record->tp_header_bits;
    entry.entry_target_bits = record->tp_target_bits;
    const auto [activity, intra, inter, bidir] = record->tp_sqrt_stats;
    entry.entry_stats.activity = activity;
    entry.entry_measures = {static_cast<double>(intra), static_cast<double>(inter),
                            static_cast<double>(bidir)};
    // The first pass may have restarted the time code here.
    if (entry.requests_gop()) plan.frame_offset = i64{record->tp_frame} - frame;
}

std::optional<reference_choice> take_picture_type_second_pass(const planning_context& context,
                                                              int /*held*/, bool flush) {
    v_content& ring = context.plan.ring();
    v_content_entry& entry = ring[ring.head];
    if (entry.is_b()) {
        // A B picture waits for the reference recorded after it. On a flush no later reference
        // will come, so the newest frame becomes a P picture, and its entry is changed too so that
        // later lookups agree.
        if (!flush) return std::nullopt;
        entry.entry_picture_type = picture_type::p;
    }
    // The first pass already decided whether this GOP is closed. Its choice replaces the result
    // that plan_gop_types would give.
    if (entry.entry_picture_type == picture_type::i) ring.closed_gop_flag = entry.entry_closed_gop;
    ring.gop_state = false;
    // The reference is the newest frame itself, so zero frames back: the recorded types already
    // say where each run of B pictures ends.
    return reference_choice{0, entry.entry_picture_type, ring.head};
}

constexpr planning_methods planning_second_pass = {
    plan_look_ahead_second_pass, take_picture_type_second_pass, get_gop_flags,
    store_picture_statistics,    bit_target_second_pass,        finish_planned_picture,
    retire_coded_entries};

}  // namespace

bool install_planning_methods(const planning_context& context, std::optional<int> start_frame) {
    planner& plan = context.plan;
    reset_plan_ring(plan.ring(), plan.gop, start_frame.value_or(0));
    plan.methods = &planning_one_pass;
    if (plan.multipass_mode == pass_mode::single) return true;

    plan.records = record_checker(plan.gop, start_frame.has_value());
    const pass_channel first = plan.channel(first_pass_channel);
    // Opening for reading serves as the test for whether first-pass data exists. The channel is
    // closed again before the analysis, which opens it for itself.
    const bool has_first_pass = first.open_for_reading();
    if (has_first_pass) {
        first.close();
        if (!analyse_first_pass(context)) return false;
    }

    // This must follow the analysis, whose output is what gets opened here. Records that were
    // already present without a first pass are checked instead. Either way their presence selects
    // the second pass, whatever mode was asked for.
    if (plan.channel(second_pass_channel).open_for_reading()) {
        if (!has_first_pass && !check_analysed_records(context)) return false;
        plan.multipass_mode = pass_mode::second;
        plan.methods = &planning_second_pass;
    } else if (has_first_pass) {
        // The first pass was analysed, yet its result cannot be opened, so there is nothing to
        // code from.
        context.host.err_printf("Cannot write the second-pass data");
        return false;
    } else if (plan.multipass_mode == pass_mode::first) {
        // Reached only when neither channel holds data, so an existing first pass is not
        // overwritten by a new one.
        first.open_for_writing();
        plan.methods = &planning_first_pass;
    }
    return true;
}

void close_pass_channels(const planner& plan) {
    // A single pass has opened neither channel, so the stream is left untouched.
    if (plan.multipass_mode == pass_mode::single) return;
    plan.channel(first_pass_channel).close();
    plan.channel(second_pass_channel).close();
}

}  // namespace kovra
