// The allocation of a second pass.
#include "engine/planning/sequence_allocation.h"

#include <algorithm>
#include <cmath>

namespace kovra {
namespace {

int type_index_of(const two_pass_record& record) {
    const auto type = static_cast<picture_type>(record.tp_picture_type);
    return type_index(type == picture_type::i || type == picture_type::p ? type : picture_type::b);
}

/// Marks the pictures that lead from a well-filled buffer to one below `low`; never the first.
void mark_draining_runs(std::span<allocation_entry> list, const allocation_buffer& buffer,
                        i64 low) {
    const i64 high = 3 * buffer.size / 4;
    i64 level = buffer.start_level;
    for (std::size_t index = 0; index < list.size(); ++index) {
        list[index].ae_level = level;
        list[index].ae_marked = false;
        level -= list[index].ae_bits;
        if (level < low) {
            // The level continues from the limit, as if this run had already been scaled, so that
            // later pictures are judged on their own draining.
            level = low;
            // With size 800, low 100, refill 100 and start 700, pictures of 100, 400 and 350 bits
            // begin at levels 700, 700 and 400. The third would leave 50, so it is marked. The
            // second began above the high mark of 600 and ends the walk.
            for (std::size_t back = index;
                 back > 0 && list[back].ae_level <= high && !list[back].ae_marked; --back) {
                list[back].ae_marked = true;
            }
        }
        level = std::min(level + buffer.refill, buffer.size);
    }
}

/// Scales a run to end at the level `low`, and returns the bits that it gives up.
i64 scale_run(std::span<allocation_entry> run, i64 refill, i64 low) {
    // What the run may spend is its starting level above the limit plus the refills between its
    // pictures. One picture that starts at 400 with a limit of 100 may use 300, so 350 bits shrink
    // to 300 and 50 are given up.
    const auto affordable =
        static_cast<double>((std::ssize(run) - 1) * refill + run[0].ae_level - low);
    i64 before = 0;
    for (const allocation_entry& entry : run) before += entry.ae_bits;
    i64 after = 0;
    for (allocation_entry& entry : run) {
        entry.ae_bits = truncated(static_cast<double>(entry.ae_bits) * affordable /
                                  static_cast<double>(before));
        // Summing the truncated sizes means that bits lost to rounding are also returned for
        // redistribution.
        after += entry.ae_bits;
    }
    return before - after;
}

/// A run that reaches the end of the sequence may leave the buffer low.
i64 scale_marked_runs(std::span<allocation_entry> list, i64 refill, i64 low) {
    i64 removed = 0;
    std::size_t first = 0;
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index].ae_marked) continue;
        // Only an unmarked entry closes a run. A run still open when the list ends is therefore
        // never scaled.
        if (first < index) removed += scale_run(list.subspan(first, index - first), refill, low);
        first = index + 1;
    }
    return removed;
}

bool underflows(std::span<const allocation_entry> list, const allocation_buffer& buffer) {
    i64 level = buffer.start_level;
    for (const allocation_entry& entry : list) {
        // This tests for a truly empty buffer, not for the low mark, and a picture that uses up
        // the level exactly still fits.
        if (level < entry.ae_bits) return true;
        level = std::min(level - entry.ae_bits + buffer.refill, buffer.size);
    }
    return false;
}

}  // namespace

sequence_allocator::sequence_allocator(const rate_settings& settings,
                                       const per_type<picture_type_model>& models)
    : settings_(settings) {
    const auto& [i, p, b] = models;
    const error_parts& b_parts = b.model_coef.parts;
    // The P picture's part weights are fixed, with none for bidirectional error. B pictures use
    // their inter weight for bidirectional error as well.
    models_ = {i.model_coef,
               {p.model_coef.weight, {1.0, 0.8, 0.0}},
               {b.model_coef.weight, {b_parts.intra, b_parts.inter, b_parts.inter}}};
}

int sequence_allocator::bin_of(double value) {
    // Values beyond the last bin share it, and 7.9 falls into bin 7. add and take_share must bin
    // alike, or the histograms would not empty as shares are taken.
    return std::clamp(truncated(value), 0, bins - 1);
}

double sequence_allocator::complexity_of(const two_pass_record& record) const {
    const auto square = [&record](int index) {
        return static_cast<double>(record.tp_sqrt_stats[index]) * record.tp_sqrt_stats[index];
    };
    // Squaring undoes the roots in the record. Index 0 holds the activity, which plays no part in
    // the complexity.
    return models_[type_index_of(record)].complexity_of({square(1), square(2), square(3)});
}

// Every record has to be added before weigh is called, and take_share is then called once for each
// of them. The sums keep exact complexities for the averages, while the histograms keep only bins.
void sequence_allocator::add(const two_pass_record& record) {
    const double complexity = complexity_of(record);
    type_totals& type = types_[type_index_of(record)];
    ++type.count;
    type.complexity_sum += complexity;
    ++type.complexity_hist[bin_of(complexity)];
    ++header_hist_[bin_of(record.tp_header_bits)];
    header_sum_ += record.tp_header_bits;
    ++picture_count_;
}

/// Bits per macroblock for an average picture of each type, when all get `available` on average.
per_type<double> sequence_allocator::texture_bits_by_type(double available) const {
    const auto& [i, p, b] = types_;
    const auto quantiser = [this](double bits, const type_totals& type) {
        return estimate_quantiser(settings_.mb_count, bits, type.average());
    };
    const double total = available * picture_count_;
    const double predicted_sum = p.complexity_sum + b.complexity_sum;
    // At this rate, bits in proportion to complexity use up the total exactly.
    double per_complexity = total / (i.complexity_sum + predicted_sum);

    // A coarse I picture spoils its whole GOP, so it gets more than its share, up to a point.
    double i_bits = per_complexity * i.average();
    double i_quantiser = quantiser(i_bits, i);
    const double most_i_bits = total * i.average() / (i.complexity_sum + 0.5 * predicted_sum);
    for (int round = 0; round < 3; ++round) {
        const double tolerated = round == 0 ? 15 : 35;
        const double damping = round == 0 ? 3.0 : 1.5;
        if (i_quantiser <= tolerated) break;
        // At the tolerated quantiser the factor is exactly 1, and it grows with the excess. In the
        // first round a quantiser of 30 gives (4 * 30 - 15) / (3 * 30), about 1.17.
        i_bits =
            std::min(i_bits * ((damping + 1) * i_quantiser - tolerated) / (damping * i_quantiser),
                     most_i_bits);
        i_quantiser = quantiser(i_bits, i);
        per_complexity = total / (i.count * i_bits / per_complexity + predicted_sum);
    }

    // P pictures should be nearer in quality to I pictures than to B pictures.
    double p_bits = per_complexity * p.average();
    double b_bits = per_complexity * b.average();
    const double p_quantiser = quantiser(p_bits, p);
    const double wanted = std::trunc((3 * i_quantiser + quantiser(b_bits, b)) * 0.25);
    if (p.count > 0 && b.count > 0 && wanted < p_quantiser) {
        const double both = p.count * p_bits + b.count * b_bits;
        // A P quantiser of 16 with 12 wanted raises the P bits by (32 - 12) / 16 = 1.25. The cap
        // on what both types have together keeps the B bits from going negative.
        p_bits = std::min(both / p.count, p_bits * (2 * p_quantiser - wanted) / p_quantiser);
        b_bits = (both - p.count * p_bits) / b.count;
    }
    return {i_bits, p_bits, b_bits};
}

/// A power law in the complexity, the steeper the scarcer bits are, scaled to `average_bits`. It is
/// formed relative to the highest bin in use, so that no exponent can overflow.
void sequence_allocator::type_totals::fill_weights(double average_bits) {
    // The negated comparison also turns away a budget that is not a number.
    if (count == 0 || !(average_bits > 0)) return;
    // The count is not zero here, so some bin is occupied and the search downward stops in time.
    int highest = bins - 1;
    while (complexity_hist[highest] == 0) --highest;

    const double scarcity = average() / average_bits;
    const double exponent = 0.57 * std::sqrt(scarcity);
    double sum = 0;
    for (int bin = 0; bin <= highest; ++bin) {
        // The highest bin gets 1 and the others less. With a scarcity of 1 and a highest bin of
        // 92, bin 42 gets 0.5 to the power 0.57, about 0.67.
        weight_table[bin] = std::pow((8 * scarcity + bin) / (8 * scarcity + highest), exponent);
        sum += complexity_hist[bin] * weight_table[bin];
    }
    // After scaling, the weights of all pictures of this type add up to their count times the
    // average bits.
    for (double& weight : weight_table) weight *= count * average_bits / sum;
}

void sequence_allocator::weigh() {
    const double average_bits = settings_.per_macroblock(settings_.target_bit_rate);
    const double header_bits = header_sum_ / picture_count_;
    // Headers are counted at no more than a third of the budget.
    if (3 * header_bits > average_bits) header_scale_ = average_bits / (3 * header_bits);

    // With 90 bits on average and 45 of headers, the scale is 90 / 135, so headers count as 30 and
    // 60 remain for texture.
    const per_type<double> bits = texture_bits_by_type(average_bits - header_bits * header_scale_);
    for (std::size_t type = 0; type < types_.size(); ++type) types_[type].fill_weights(bits[type]);
    remaining_bits_ =
        settings_.per_picture(static_cast<double>(picture_count_) * settings_.target_bit_rate);
}

// Sums the weights of the pictures still in the histograms, which are those that have not taken
// their share yet.
double sequence_allocator::remaining_weight() const {
    double sum = 0;
    for (int bin = 0; bin < bins; ++bin) {
        double of_bin = bin * header_scale_ * header_hist_[bin];
        for (const type_totals& type : types_) {
            of_bin += type.complexity_hist[bin] * type.weight_table[bin];
        }
        sum += of_bin;
    }
    return sum;
}

i64 sequence_allocator::take_share(const two_pass_record& record) {
    type_totals& type = types_[type_index_of(record)];
    const int bin = bin_of(complexity_of(record));
    const int header_bin = bin_of(record.tp_header_bits);
    const double weight =
        std::trunc(std::trunc(type.weight_table[bin]) + header_bin * header_scale_);
    // The remaining weight still includes this picture, so its counts may only be removed
    // afterward. A weight of 50 out of 200 takes 2500 of 10000 bits, which leaves 7500 for 150,
    // the same rate. Rounding leftovers pass to later pictures.
    const i32 bits = truncated(weight * remaining_bits_ / remaining_weight());

    --type.complexity_hist[bin];
    --header_hist_[header_bin];
    remaining_bits_ -= bits;
    return bits;
}

void vbv_correct_allocation(std::span<allocation_entry> list, const allocation_buffer& buffer) {
    const i64 low = buffer.size / 8;
    for (int pass = 0; pass < 11; ++pass) {
        // Marks are renewed in every pass, because the bits handed out below can make other
        // pictures drain the buffer.
        mark_draining_runs(list, buffer, low);
        const i64 removed = scale_marked_runs(list, buffer.refill, low);
        // The first entry is never marked, so the divisor is at least 1 for a list that is not
        // empty. The remainder is dropped: 50 bits over 3 pictures give 16 each.
        const i64 share = removed / std::ranges::count(list, false, &allocation_entry::ae_marked);
        for (allocation_entry& entry : list) {
            if (!entry.ae_marked) {
                entry.ae_bits = truncated(static_cast<double>(entry.ae_bits + share));
            }
        }
        // Stops at the first allocation that no longer empties the buffer, even if it still dips
        // below the low mark. After the last pass the list stays as it is.
        if (!underflows(list, buffer)) return;
    }
}

}  // namespace kovra
