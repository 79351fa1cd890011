// Shares the bits of a whole sequence between its pictures, from what the first pass has measured.
#pragma once

#include <array>
#include <span>

#include "engine/rate/rate_model.h"

namespace kovra {

/// The pictures that are still to be served, kept as histograms so that their number plays no part.
class sequence_allocator {
public:
    sequence_allocator(const rate_settings& settings, const per_type<picture_type_model>& models);

    /// First every picture is added, ...
    void add(const two_pass_record& record);
    [[nodiscard]] int picture_count() const { return picture_count_; }

    /// ... then the types and complexities are weighed against each other, once, ...
    void weigh();

    /// ... and each picture takes its share of the bits that are left.
    i64 take_share(const two_pass_record& record);

private:
    static constexpr int bins = 1024;

    struct type_totals {
        int count;
        double complexity_sum;
        std::array<int, bins> complexity_hist;
        std::array<double, bins> weight_table;  ///< Bits per macroblock, by complexity.

        [[nodiscard]] double average() const { return count == 0 ? 0 : complexity_sum / count; }
        void fill_weights(double average_bits);
    };

    static int bin_of(double value);
    [[nodiscard]] double complexity_of(const two_pass_record& record) const;
    [[nodiscard]] per_type<double> texture_bits_by_type(double available) const;
    [[nodiscard]] double remaining_weight() const;

    const rate_settings& settings_;
    per_type<model_coefficients> models_;
    per_type<type_totals> types_{};
    std::array<int, bins> header_hist_{};
    double header_sum_ = 0;
    double header_scale_ = 1;
    int picture_count_ = 0;
    double remaining_bits_ = 0;
};

struct allocation_entry {
    bool ae_is_reference;
    bool ae_marked;  ///< Part of a run of pictures that drains the buffer.
    i64 ae_bits;
    i64 ae_level;  ///< Of the buffer, before the picture.
};

/// In bits.
struct allocation_buffer {
    i64 start_level;
    i64 size;
    i64 refill;
};

/// Moves bits from the stretches that would drain the buffer to all other pictures.
void vbv_correct_allocation(std::span<allocation_entry> list, const allocation_buffer& buffer);

}  // namespace kovra
