// Shares a budget of bits between the pictures of the look-ahead, within what the buffer allows.
#pragma once

#include <span>

#include "engine/planning/plan_ring.h"
#include "engine/rate/rate_control.h"

namespace kovra {

/// Planned pictures in coding order, the current one first.
using look_ahead = std::span<v_content_entry* const>;

/// An entry that is neither I nor P counts as a B picture.
inline int type_index_of(const v_content_entry& entry) {
    return type_index(entry.entry_picture_type == picture_type::none ? picture_type::b
                                                                     : entry.entry_picture_type);
}

/// Sets every `entry_target_bits` by complexity, keeping the three types' quantisers in proportion.
void allocate_gop_bits(look_ahead pictures, const rate_control& rate, double budget);

/// The buffer as the look-ahead finds it, in bits.
struct buffer_outlook {
    i64 occupancy;
    i64 limit;
    i64 refill;  ///< For each picture.
    bool can_overflow;
};

/// Corrects the targets so that the buffer neither runs dry nor, at a constant rate, runs over.
void fit_to_buffer(look_ahead pictures, const buffer_outlook& buffer, const host_services& host);

}  // namespace kovra
