// The bit-target methods.
#include "engine/planning/bit_targets.h"

#include <algorithm>

#include "engine/planning/gop_allocation.h"
#include "engine/planning/plan_statistics.h"

namespace kovra {
namespace {

constexpr i64 sixteenths(int count, i64 bits) {
    // Multiplies before it shifts, so that only the final result is rounded down: 13 sixteenths of
    // 1000 are 13000 >> 4 = 812.
    return bits * count >> 4;
}

/// A picture not yet measured keeps the estimate of its own type that it got when it was planned.
void refresh_statistics(v_content_entry& entry, const frame_statistics& neighbours) {
    frame_statistics& stats = entry.entry_stats;
    // Header bits are renewed even for a measured picture; the rest below is only for those not
    // yet measured.
    stats.p_header_bits = neighbours.p_header_bits;
    stats.b_header_bits = neighbours.b_header_bits;
    if (entry.is(entry_measured)) return;

    stats.activity = neighbours.activity;
    if (entry.entry_picture_type != picture_type::p) {
        stats.p_intra = neighbours.p_intra;
        stats.p_inter = neighbours.p_inter;
    }
    if (!entry.is_b()) {
        stats.b_intra = neighbours.b_intra;
        stats.b_inter = neighbours.b_inter;
        stats.b_bidir = neighbours.b_bidir;
    }
}

// Picks from the statistics the values that the model of the entry's type works on. It has to run
// after `refresh_statistics`, and before the complexity is computed.
void take_measures_of_type(v_content_entry& entry, const host_services& host) {
    const auto take = [&entry](i64 intra, i64 inter, i64 bidir, i64 header_bits) {
        entry.entry_measures = {static_cast<double>(intra), static_cast<double>(inter),
                                static_cast<double>(bidir)};
        entry.entry_header_bits = static_cast<double>(header_bits);
    };
    const frame_statistics& stats = entry.entry_stats;
    switch (entry.entry_picture_type) {
        case picture_type::i: return take(stats.activity, 0, 0, 0);
        case picture_type::p: return take(stats.p_intra, stats.p_inter, 0, stats.p_header_bits);
        // A picture without a type is reported and then treated as a B picture, so that its
        // measures are still set.
        case picture_type::none: host.err_printf("V900: Program Error"); [[fallthrough]];
        case picture_type::b:
            return take(stats.b_intra, stats.b_inter, stats.b_bidir, stats.b_header_bits);
    }
}

/// Sets the complexity of every picture and returns their average.
double estimate_complexities(const planning_context& context, look_ahead pictures, int index) {
    // `pictures` must not be empty: its first entry is read here, and the average divides by its
    // size.
    auto [neighbours, i_picture_error] =
        sum_type_statistics(context.plan.ring(), index, pictures[0]->is(entry_measured));
    // The mean of the two, with halves rounded up: 100 and 201 give 302 >> 1 = 151.
    if (i_picture_error) neighbours.activity = (*i_picture_error + neighbours.activity + 1) >> 1;

    rate_control& rate = context.rate;
    // Uses the bit rate from before this picture's plan, as `plan_look_ahead_bits` sets the new
    // one only afterwards.
    init_rate_model(rate.type_model, rate.settings, rate.vbv.header_bit_rate);
    double sum = 0;
    for (v_content_entry* entry : pictures) {
        refresh_statistics(*entry, neighbours);
        take_measures_of_type(*entry, context.host);
        entry->entry_complexity =
            rate.type_model[type_index_of(*entry)].model_coef.complexity_of(entry->entry_measures);
        sum += entry->entry_complexity;
    }
    return sum / static_cast<double>(pictures.size());
}

/// The bit rate to aim at for now: more for a scene harder than the recent average and less for an
/// easier one, as far as the bit balance agrees.
double compute_picture_target(planner& plan, const rate_control& rate, double complexity) {
    const rate_settings& settings = rate.settings;
    // The first call gives the new complexity the full weight, so the average starts there and not
    // at zero. Later calls weigh it by one part in `rc_window`. Each call moves the average on, so
    // call this once per picture.
    const double newest_share = plan.target_avg_den == 0 ? 1.0 : 1.0 / settings.rc_window;
    plan.target_avg_num = newest_share * complexity + (1 - newest_share) * plan.target_avg_num;
    plan.target_avg_den = newest_share + (1 - newest_share) * plan.target_avg_den;
    const double average = plan.target_avg_num / plan.target_avg_den;

    // 1 for an average scene, and between 1/8 and 8 for any other. A complexity of 2000 against an
    // average of 1000 gives 17001 / 10001, about 1.7.
    const double hardness = (8 * complexity + average + 1) / (complexity + 8 * average + 1);
    // The bit balance as a share of what the window may spend. With 100 pictures at 25 per second
    // and 4,000,000 bits per second, a balance of 1,600,000 gives 0.1.
    const double savings = static_cast<double>(rate.vbv.bit_balance) * settings.frame_rate /
                           (static_cast<double>(settings.rc_window) * settings.target_bit_rate);
    double bit_rate = hardness * settings.target_bit_rate;
    // Applies only where the two pull in opposite directions: a hard scene on an overdrawn balance
    // gets less, an easy one with bits in hand gets more. Hardness 1.5 with savings of -0.1 gives
    // 1.35 times the target rate.
    if ((hardness - 1) * savings <= 0) bit_rate *= 1 + savings;
    return std::max<double>(std::min<double>(bit_rate, settings.max_bit_rate),
                            settings.min_bit_rate);
}

struct bounded_target {
    i64 bits;
    bool limited;  ///< The buffer, not the bit rate, keeps the picture small.
};

/// A picture is never planned to empty the buffer: the more it wants, the more of it it gets.
bounded_target bound_by_buffer(i64 target, picture_type type, const vbv_model& vbv) {
    // The rungs run from the highest threshold down and the first one exceeded decides, so their
    // order matters.
    struct rung {
        int above;  ///< In sixteenths of the occupancy, as is `granted`.
        int granted;
        bool limited;
    };
    static constexpr rung i_ladder[] = {
        {35, 15, false}, {20, 14, false}, {16, 13, false}, {14, 12, true}, {12, 11, true}};
    static constexpr rung predicted_ladder[] = {{35, 15, false}, {29, 14, false}, {20, 13, false},
                                                {17, 12, false}, {15, 11, false}, {13, 10, true},
                                                {9, 9, true}};

    const i64 occupancy = vbv.vbv_fullness;
    const i64 most = vbv.vbv_limit - vbv.budget.bits_per_picture;
    const i64 wanted = std::min(target, most);
    // Up to 9/16 of the occupancy is granted whole; it counts as limited only if `most` has cut
    // it.
    if (wanted <= sixteenths(9, occupancy)) return {wanted, target > most};

    using ladder = std::span<const rung>;
    for (const rung& step : type == picture_type::i ? ladder(i_ladder) : ladder(predicted_ladder)) {
        if (wanted > sixteenths(step.above, occupancy)) {
            return {sixteenths(step.granted, occupancy), step.limited};
        }
    }
    return {wanted, false};
}

/// When even flat areas would be coarse, fewer pictures with more bits each look better.
void request_copies(planner& plan, const picture_parameters& picture, double quantiser) {
    // The thresholds are 50, 60 and 70 with `q_scale_type` set, otherwise 45, 50 and 55. At 65 on
    // the first scale with three B pictures held, the code becomes `copy_outer_bs` and two copies
    // are requested.
    const double flat_quantiser = soften_quantiser(quantiser, 50);
    const double first = picture.q_scale_type ? 50 : 45;
    const double step = picture.q_scale_type ? 10 : 5;
    if (flat_quantiser <= first) return;

    const int held = picture.held_b_count;
    int code = copy_first_b;
    int requested = held > 1 ? 1 : 0;
    if (flat_quantiser > first + 2 * step) {
        code = copy_all_bs;
        requested = held;
    } else if (flat_quantiser > first + step) {
        code = copy_outer_bs;
        if (held > 2) requested = 2;
    }
    // A stronger code that is already set stays, while the requests add up over the pictures.
    plan.frame_code = std::max(plan.frame_code, code);
    plan.rc_requested += requested;
}

// `copy_all_bs` is tested first because the clamp stops at two. A code below `copy_first_b` gives
// no copies, and the result never exceeds the number of B pictures held.
int copied_b_pictures(int frame_code, int held_b_count) {
    if (frame_code == copy_all_bs) return held_b_count;
    return std::clamp(frame_code - copy_first_b + 1, 0, std::min(held_b_count, 2));
}

/// Decides on copies for the B pictures behind a reference, which inherits most of their bits.
i64 target_with_copies(const planning_context& context, const picture_parameters& picture,
                       look_ahead pictures, const bounded_target& target) {
    const int mb_count = context.rate.settings.mb_count;
    const double complexity = pictures[0]->entry_complexity;
    const i64 bits_per_mb = target.bits / mb_count;
    const double quantiser =
        context.rate.model_of(picture.picture_coding_type).d *
        estimate_quantiser(mb_count, static_cast<double>(bits_per_mb), complexity);
    // A picture kept small by the buffer makes no new request, but a code set earlier still takes
    // effect below.
    if (!target.limited) request_copies(context.plan, picture, quantiser);

    const int copies = copied_b_pictures(context.plan.frame_code, picture.held_b_count);
    if (copies == 0) return target.bits;
    context.host.inf_printf("%c:local_skipped = %d, base_min=%d, enc_comp=%d, T= %d",
                            picture.picture_coding_type == picture_type::i ? 'I' : 'P', copies,
                            truncated(quantiser), truncated(complexity),
                            static_cast<int>(target.bits));
    i64 bits = target.bits;
    // The entries follow in coding order, so the B pictures held by this reference come right
    // after it. Their targets must have been allocated by now.
    for (const v_content_entry* copy : pictures.subspan(1, copies)) {
        // With a target of 400,000 and two copies planned at 100,000 each, the reference gets
        // 540,000, unless 14/16 of the occupancy is less.
        bits += whole_bits(0.7 * static_cast<double>(copy->entry_target_bits));
    }
    return std::min(bits, sixteenths(14, context.rate.vbv.vbv_fullness));
}

// Settles the bit rate, shares out the budget and then fits the shares to the buffer. The result
// is left in each entry's `entry_target_bits`, which the caller reads next.
void plan_look_ahead_bits(const planning_context& context, look_ahead pictures, double complexity) {
    rate_control& rate = context.rate;
    const bool constant = rate.settings.bit_rate_mode == rate_mode::constant;
    const double bit_rate = constant ? rate.settings.target_bit_rate
                                     : compute_picture_target(context.plan, rate, complexity);
    rate.vbv.header_bit_rate = truncated(bit_rate);

    const double budget =
        rate.settings.per_picture(static_cast<double>(pictures.size()) * bit_rate);
    // Half of the balance that the GOP started with is spread over the look-ahead; outside
    // constant bit rate that balance is zero.
    allocate_gop_bits(pictures, rate, budget + static_cast<double>(rate.vbv.gop_bit_balance >> 1));
    fit_to_buffer(pictures,
                  {.occupancy = rate.vbv.vbv_fullness,
                   .limit = rate.vbv.vbv_limit,
                   .refill = whole_bits(rate.settings.per_picture(bit_rate)),
                   .can_overflow = constant},
                  context.host);
}

}  // namespace

// The order is fixed: complexities first, then the shares made from them, then the buffer's bound,
// and last the copies, which draw on the shares of the B pictures.
i64 bit_target_one_pass(const planning_context& context, const planned_picture& picture) {
    rate_control& rate = context.rate;
    const picture_type type = picture.parameters.picture_coding_type;
    // 8.5 bits per macroblock: 1620 macroblocks give 13,770.
    const i64 least_bits = 17 * rate.settings.mb_count / 2;
    const int index = find_plan_entry(context.plan.ring(), picture.frame);
    const entry_list list = build_coding_order_list(context.plan.ring(), index);
    // A view into `list`, which has to live as long as this is used. Its first entry is the
    // picture to be coded.
    const look_ahead pictures = list.entries();

    const double average_complexity = estimate_complexities(context, pictures, index);
    rate.plan_complexity = truncated(pictures[0]->entry_complexity);
    // A fixed quantiser has no budget to share, and no reason to give up pictures for one.
    if (rate.settings.bit_rate_mode == rate_mode::fixed_quantiser) return least_bits;

    plan_look_ahead_bits(context, pictures, average_complexity);
    bounded_target target = bound_by_buffer(pictures[0]->entry_target_bits, type, rate.vbv);
    target.bits = std::max(target.bits, least_bits);
    if (type == picture_type::b) return target.bits;
    // The floor is applied again, as the cap inside `target_with_copies` can go below it.
    return std::max(target_with_copies(context, picture.parameters, pictures, target), least_bits);
}

// Starts from the allocation already in the plan entry and only corrects it for how the coding has
// gone so far; no look-ahead is built and no copies are requested.
i64 bit_target_second_pass(const planning_context& context, const planned_picture& picture) {
    rate_control& rate = context.rate;
    vbv_model& vbv = rate.vbv;
    const v_content_entry& entry = context.plan.entry_of(picture.frame);
    init_rate_model(rate.type_model, rate.settings, vbv.header_bit_rate);
    rate.plan_complexity = truncated(rate.model_of(picture.parameters.picture_coding_type)
                                         .model_coef.complexity_of(entry.entry_measures));

    const i64 allocation = entry.entry_target_bits;
    vbv.budget = {allocation, 0, 0};
    // Pays back about 1/32 of the balance per picture, by at most 1/8 of the occupancy upwards and
    // half the allocation downwards. For an allocation of 100,000, a balance of 320,000 adds
    // 10,000, while one of -3,200,000 would take 100,000 and is held to 50,000.
    const i64 correction =
        std::max(std::min((vbv.bit_balance + 15) >> 5, vbv.vbv_fullness >> 3), -(allocation >> 1));
    const i64 target = std::min(allocation + correction, sixteenths(13, vbv.vbv_fullness));
    // The floor of 7 bits per macroblock comes last, so it wins over the buffer's 13/16.
    return std::max<i64>(target, 7 * rate.settings.mb_count);
}

}  // namespace kovra
