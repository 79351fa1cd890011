// The walks over the two channels. Records are only ever read in order, so a host may keep them
// anywhere, and memory holds no more than a few numbers for each picture.
#include "engine/planning/pass_analysis.h"

#include <algorithm>
#include <cstdlib>

#include "engine/planning/sequence_allocation.h"

namespace kovra {
namespace {

bool is_reference(const two_pass_record& record) {
    const auto type = static_cast<picture_type>(record.tp_picture_type);
    return type == picture_type::i || type == picture_type::p;
}

// Returns false so that a caller can report and fail in one expression.
bool report_unusable_records(const host_services& host) {
    host.err_printf("The first-pass data is damaged, or was made with other settings");
    return false;
}

/// Copies the first-pass channel to the second in display order, in which each reference follows
/// the B pictures coded after it. The records take their bits from `list`, which is in coding
/// order.
bool copy_in_display_order(const planner& plan, std::span<const allocation_entry> list) {
    const pass_channel from = plan.channel(first_pass_channel);
    const pass_channel to = plan.channel(second_pass_channel);
    from.open_for_reading();
    to.open_for_writing();

    // A copy, so that each walk starts from the plan's initial state and leaves that state
    // unchanged.
    record_checker checker = plan.records;
    bool usable = true;
    // After the first refused record nothing more is written, though the reading runs on to the
    // end.
    const auto pass_on = [&](const std::optional<two_pass_record>& record) {
        if (!record || !usable) return;
        usable = checker.accepts(*record);
        if (usable) to.write(*record);
    };
    std::optional<two_pass_record> held;
    for (std::size_t index = 0; auto record = from.read(); ++index) {
        // Has to come before the swap, while `index` still belongs to this record's place in
        // coding order. With an empty list the records keep the bits they came with.
        if (index < list.size()) record->tp_target_bits = static_cast<i32>(list[index].ae_bits);
        // A reference is kept back and the one before it released. I P B B in coding order leaves
        // as I B B P: P releases I, both B pass straight through, and the call after the loop
        // releases P.
        if (is_reference(*record)) std::swap(record, held);
        pass_on(record);
    }
    pass_on(held);

    to.close();
    from.close();
    return usable;
}

// The allocator has to be given the records of the whole sequence before allocate_in_display_order
// weighs them, hence a separate walk.
void survey_records(const pass_channel& channel, sequence_allocator& allocator) {
    channel.open_for_reading();
    while (const auto record = channel.read()) allocator.add(*record);
    channel.close();
}

void allocate_in_display_order(const pass_channel& channel, sequence_allocator& allocator,
                               const rate_settings& settings, std::span<allocation_entry> list) {
    allocator.weigh();
    channel.open_for_reading();
    for (allocation_entry& entry : list) {
        // Should the channel end early, the entry still gets a usable value: the average bits of a
        // picture, and a place as a reference.
        const auto record = channel.read();
        entry.ae_is_reference = !record || is_reference(*record);
        entry.ae_bits = record ? allocator.take_share(*record)
                               : whole_bits(settings.per_picture(settings.target_bit_rate));
    }
    channel.close();
}

// Undoes the display order: each reference moves in front of the run of B pictures before it, so I
// B B P becomes I P B B. For P at index 3 the run starts at 1; the rotation puts P there and the
// next run starts at 4. B pictures after the last reference stay in place.
void reorder_for_coding(std::span<allocation_entry> list) {
    auto run = list.begin();
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (!entry->ae_is_reference) continue;
        std::rotate(run, entry, entry + 1);
        run = entry + 1;
    }
}

}  // namespace

bool analyse_first_pass(const planning_context& context) {
    const planner& plan = context.plan;
    rate_control& rate = context.rate;
    const rate_settings& settings = rate.settings;
    // The empty list makes this a pure check and reordering, which gives the walks below a channel
    // in display order.
    if (!copy_in_display_order(plan, {})) return report_unusable_records(context.host);
    // No bits are allocated at a fixed quantiser, but the second channel has been written by now.
    if (settings.bit_rate_mode == rate_mode::fixed_quantiser) return true;

    init_rate_model(rate.type_model, settings, rate.vbv.header_bit_rate);
    sequence_allocator allocator(settings, rate.type_model);
    survey_records(plan.channel(second_pass_channel), allocator);
    const auto count = static_cast<std::size_t>(allocator.picture_count());
    if (count == 0) return true;

    const host_ptr<allocation_entry[]> memory(
        static_cast<allocation_entry*>(std::calloc(count, sizeof(allocation_entry))), {std::free});
    if (!memory) {
        context.host.err_printf("V000:Cannot allocate memory for the first-pass analysis");
        return false;
    }
    const std::span list(memory.get(), count);
    allocate_in_display_order(plan.channel(second_pass_channel), allocator, settings, list);

    const allocation_buffer buffer = {
        .start_level = rate.vbv.vbv_fullness,
        .size = rate.vbv.vbv_limit,
        .refill = whole_bits(settings.per_picture(settings.max_bit_rate))};
    // The buffer level depends on the order of the pictures, so the correction is repeated once
    // the list is in coding order.
    vbv_correct_allocation(list, buffer);
    reorder_for_coding(list);
    vbv_correct_allocation(list, buffer);
    // Reads the first channel again and writes the second anew. The list must be in coding order
    // by now, because its entries are matched to the first-pass records by index.
    return copy_in_display_order(plan, list) || report_unusable_records(context.host);
}

bool check_analysed_records(const planning_context& context) {
    const pass_channel channel = context.plan.channel(second_pass_channel);
    record_checker checker = context.plan.records;
    auto record = channel.read();
    while (record && checker.accepts(*record)) record = channel.read();
    // A record left over here is one the checker refused; at the normal end of the channel it is
    // empty.
    if (record) return report_unusable_records(context.host);
    channel.close();
    // The check has used up the records, so opening the channel again lets the next reader begin
    // at the first one.
    channel.open_for_reading();
    return true;
}

}  // namespace kovra
