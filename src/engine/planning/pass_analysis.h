// Between the passes: the first pass's records become the plan of the second.
#pragma once

#include "engine/planning/planner.h"

namespace kovra {

/// Writes the second-pass channel: the first pass's records in display order, each with its bits.
/// False, after a message, when the records are unusable or memory is short. The first-pass channel
/// is only read, and both are left closed.
[[nodiscard]] bool analyse_first_pass(const planning_context& context);

/// Reads through an open second-pass channel that an earlier run has left, and opens it again.
/// False, after a message, when its records are unusable.
[[nodiscard]] bool check_analysed_records(const planning_context& context);

}  // namespace kovra
