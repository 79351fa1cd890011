// The checking of multi-pass records.
#include "engine/planning/pass_data.h"

#include <algorithm>

namespace kovra {
namespace {

/// Far above the root of any macroblock's error, and above the bits of any macroblock's header.
constexpr u32 largest_statistic = 0xFFFF;

bool has_possible_statistics(const two_pass_record& record) {
    return static_cast<u32>(record.tp_header_bits) <= largest_statistic &&
           std::ranges::max(record.tp_sqrt_stats) <= largest_statistic;
}

}  // namespace

bool record_checker::accepts(const two_pass_record& record) {
    if (!has_possible_statistics(record)) return false;
    const bool can_predict = has_reference_ && !intra_only_;
    switch (static_cast<picture_type>(record.tp_picture_type)) {
        case picture_type::i:
            has_reference_ = true;
            b_pictures_ = 0;
            return true;
        case picture_type::p: b_pictures_ = 0; return can_predict;
        case picture_type::b: return can_predict && ++b_pictures_ <= most_b_pictures_;
        default: return false;
    }
}

}  // namespace kovra
