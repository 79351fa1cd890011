// How many bits the picture about to be coded may use.
#pragma once

#include "engine/planning/planner.h"

namespace kovra {

/// Plans the whole look-ahead afresh. May raise `frame_code` to have held B pictures copied.
i64 bit_target_one_pass(const planning_context& context, const planned_picture& picture);

/// The analysed allocation, corrected by the bit balance and bounded by the buffer.
i64 bit_target_second_pass(const planning_context& context, const planned_picture& picture);

}  // namespace kovra
