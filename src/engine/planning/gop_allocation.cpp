// The bit allocation of a single pass, and its buffer simulations.
#include "engine/planning/gop_allocation.h"

#include <algorithm>

namespace kovra {
namespace {

/// The expected average quantiser of each type; 0 for a type without pictures.
using type_quantisers = per_type<double>;

// Gives each picture the part of `budget` that its weighted complexity has in the sum, so weighted
// complexities of 300 and 100 split 1000 bits into 750 and 250. The targets are written into the
// entries; the returned averages tell adjust_weights whether that split is in proportion.
type_quantisers share_by_weight(look_ahead pictures, const rate_control& rate, double budget,
                                const per_type<double>& weights) {
    const int mb_count = rate.settings.mb_count;
    i64 total = 0;
    for (const v_content_entry* entry : pictures) {
        total += whole_bits(weights[type_index_of(*entry)] * entry->entry_complexity);
    }
    // At least 1, so the division below stays defined when the weighted complexities add up to
    // zero.
    const auto divisor = static_cast<double>(std::max<i64>(total, 1));

    type_quantisers quantisers{};
    per_type<int> counts{};
    for (v_content_entry* entry : pictures) {
        const int type = type_index_of(*entry);
        entry->entry_target_bits =
            whole_bits(budget * weights[type] * entry->entry_complexity / divisor);
        // An integer division, so the fraction of a bit per macroblock is dropped before the
        // quantiser is estimated.
        const i64 bits_per_mb = entry->entry_target_bits / mb_count;
        quantisers[type] +=
            rate.type_model[type].d *
            estimate_quantiser(mb_count, static_cast<double>(bits_per_mb), entry->entry_complexity);
        ++counts[type];
    }
    for (std::size_t type = 0; type < counts.size(); ++type) {
        // A type without pictures keeps its 0, which adjust_weights reads as nothing to compare.
        if (counts[type] != 0) quantisers[type] /= counts[type];
    }
    return quantisers;
}

/// Moves one weight toward qP / 1.5 <= qI <= 0.85 qP and qP / 0.85 <= qB <= 1.6 qP. False when the
/// quantisers are in proportion, or too fine or too coarse for it to matter.
bool adjust_weights(per_type<double>& weights, const type_quantisers& quantisers) {
    // Bound by reference, so a change here reaches the caller's weights and the next round of
    // share_by_weight.
    auto& [i_weight, p_weight, b_weight] = weights;
    const auto [i, p, b] = quantisers;
    // P is the yardstick for both other types; without P pictures no ratio can be formed.
    if (p == 0) return false;

    if (i != 0 && i > 0.85 * p && i > 4) {
        i_weight *= std::min(i / (0.85 * p), 1.2);
    } else if (i != 0 && p > 1.5 * i && i < 18) {
        i_weight /= std::min(p / (1.5 * i), 1.15);
    } else if (b != 0 && p > 0.85 * b && p > 10) {
        b_weight /= std::min(p / (0.85 * b), 1.2);
    } else if (b != 0 && b > 1.6 * p && p < 22) {
        b_weight *= std::min(b / (1.6 * p), 1.15);
    } else {
        return false;
    }
    return true;
}

/// No picture can be larger than `cap`; what is taken from those goes to the others.
void cap_targets(look_ahead pictures, i64 cap) {
    // With a cap of 100, targets of 160, 50 and 60 leave an excess of 60 for two others, so the
    // result is 100, 80 and 90. The division remainder, and what would lift a picture over the cap
    // again, is not handed out.
    i64 excess = 0;
    int others = 0;
    for (const v_content_entry* entry : pictures) {
        excess += std::max<i64>(entry->entry_target_bits - cap, 0);
        others += entry->entry_target_bits <= cap ? 1 : 0;
    }
    const i64 share = others == 0 ? 0 : excess / others;
    for (v_content_entry* entry : pictures) {
        entry->entry_target_bits = std::min(entry->entry_target_bits + share, cap);
    }
}

// The deficit is the sum of the shortfalls, each counted from an empty buffer.
struct underflow {
    i64 deficit;
    std::size_t picture_count;  ///< Up to the last one that does not fit.
};

// With 100 bits in the buffer, a refill of 50 and targets of 150 and 80, the first picture lacks
// 50 and the second 30, which gives a deficit of 80 and a count of 2.
underflow simulate_underflow(look_ahead pictures, const buffer_outlook& buffer) {
    underflow found{};
    i64 level = buffer.occupancy;
    for (std::size_t position = 0; position < pictures.size(); ++position) {
        level -= pictures[position]->entry_target_bits;
        if (level < 0) found = {found.deficit - level, position + 1};
        // A shortfall already counted is not carried on: the level restarts from zero, is
        // refilled, and stops at the limit.
        level = std::min(std::max<i64>(level, 0) + buffer.refill, buffer.limit);
    }
    return found;
}

/// Takes `deficit` bits from B pictures alone if they can bear it, else also from P, else from all.
/// False when the pictures do not have that many.
bool recover_deficit(look_ahead pictures, double deficit) {
    per_type<double> bits{};
    per_type<int> counts{};
    for (const v_content_entry* entry : pictures) {
        bits[type_index_of(*entry)] += static_cast<double>(entry->entry_target_bits);
        ++counts[type_index_of(*entry)];
    }
    const auto [i_bits, p_bits, b_bits] = bits;
    // Past this check a positive deficit implies a positive sum of bits, so `total` below cannot
    // be zero.
    if (i_bits + p_bits + b_bits < deficit) return false;

    per_type<double> weights = {1.0, 1.2, 1.8};
    // B pictures bear it alone only while it stays under 40 percent of their bits: 300 B bits
    // cover a deficit of 100, since 120 is more, but not one of 130.
    if (0.4 * b_bits > deficit) {
        weights = {0.0, 0.0, 1.0};
    } else if (0.5 * b_bits + 0.3 * p_bits > deficit) {
        weights = {0.0, 1.0, 1.6};
    }
    const double total = i_bits * weights[0] + p_bits * weights[1] + b_bits * weights[2];
    for (v_content_entry* entry : pictures) {
        const int type = type_index_of(*entry);
        // The type's part of the deficit is split evenly over its pictures, whatever their size.
        // The count is at least 1, since this picture is in it.
        const double loss = bits[type] * weights[type] / total * deficit / counts[type];
        entry->entry_target_bits = whole_bits(static_cast<double>(entry->entry_target_bits) - loss);
    }
    return true;
}

// What would rise above the brim over the look-ahead, and the sum of the targets it was found
// with.
struct overflow {
    i64 excess;
    i64 total_bits;
};

overflow simulate_overflow(look_ahead pictures, const buffer_outlook& buffer) {
    // The brim lies a thirty-second below the limit: 3100 for a limit of 3200.
    const i64 brim = 31 * buffer.limit / 32;
    overflow found{};
    i64 level = buffer.occupancy;
    for (const v_content_entry* entry : pictures) {
        level += buffer.refill - entry->entry_target_bits;
        found.total_bits += entry->entry_target_bits;
        found.excess += std::max<i64>(level - brim, 0);
        // Cutting back to the brim counts the same surplus once instead of again at each later
        // picture.
        level = std::min(level, brim);
    }
    return found;
}

/// Bits that would end as stuffing are better spent on the pictures.
void spend_overflow(look_ahead pictures, const buffer_outlook& buffer) {
    i64& current = pictures[0]->entry_target_bits;
    // Changed targets shift the later buffer levels, so the excess is simulated anew in each
    // round.
    for (int round = 0; round < 8; ++round) {
        const auto [excess, total_bits] = simulate_overflow(pictures, buffer);
        const i64 share = excess / std::ssize(pictures);
        const auto total = static_cast<double>(total_bits);
        // Shrinks as the current picture's part of the total grows: with 400 of 1000 bits and a
        // share of 50 it is 30. Below one bit the rounds end.
        const i64 gain =
            whole_bits((1 - static_cast<double>(current) / total) * static_cast<double>(share));
        if (gain < 1) return;
        // The current picture may not use more than the buffer holds now, so it takes just that
        // and the other targets stay as they are.
        if (buffer.occupancy < current + gain) {
            current = buffer.occupancy;
            return;
        }
        for (v_content_entry* entry : pictures) {
            const auto target = static_cast<double>(entry->entry_target_bits);
            entry->entry_target_bits =
                whole_bits(target + static_cast<double>(share) - target / total);
        }
    }
}

}  // namespace

void allocate_gop_bits(look_ahead pictures, const rate_control& rate, double budget) {
    const int mb_count = rate.settings.mb_count;
    double header_bits = 0;
    for (const v_content_entry* entry : pictures) {
        header_bits += mb_count * entry->entry_header_bits;
    }
    // Headers are set aside first, so that only the rest is shared by complexity. If they would
    // use up the whole budget, it is shared undivided.
    const double texture_bits = header_bits < budget ? budget - header_bits : budget;

    per_type<double> weights{};
    std::ranges::transform(rate.type_model, weights.begin(),
                           [](const picture_type_model& model) { return model.model_coef.weight; });
    // Each round computes the targets anew from the weights, so those of the last round stand. The
    // limit of five ends the search even if the quantisers do not settle.
    for (int round = 0; round < 5; ++round) {
        if (!adjust_weights(weights, share_by_weight(pictures, rate, texture_bits, weights))) break;
    }

    if (header_bits >= texture_bits) return;
    for (v_content_entry* entry : pictures) {
        entry->entry_target_bits += whole_bits(mb_count * entry->entry_header_bits);
    }
}

// Needs at least one picture, as the first is taken as the current one. The cap comes first
// because the simulation has to see the capped targets.
void fit_to_buffer(look_ahead pictures, const buffer_outlook& buffer, const host_services& host) {
    v_content_entry& current = *pictures[0];
    cap_targets(pictures, buffer.limit - buffer.refill);

    const auto [deficit, picture_count] = simulate_underflow(pictures, buffer);
    if (deficit > 0) {
        // Only the pictures up to the last shortfall give up bits; savings made after it would
        // come too late to prevent it.
        if (recover_deficit(pictures.first(picture_count), static_cast<double>(deficit))) return;
        current.entry_target_bits = 0;
        host.inf_printf("can't maintain vbv-integrity on frame: %d", current.entry_frame);
    } else if (buffer.occupancy < current.entry_target_bits) {
        host.inf_printf("vbv-saturated on frame: %d", current.entry_frame);
        current.entry_target_bits = buffer.occupancy;
    } else if (buffer.can_overflow) {
        spend_overflow(pictures, buffer);
    }
}

}  // namespace kovra
