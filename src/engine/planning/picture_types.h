// The planning methods that decide picture types without a first pass to go by.
#pragma once

#include "engine/planning/planner.h"

namespace kovra {

void plan_look_ahead(const planning_context& context, int frame, const frame_requests& requests);

std::optional<reference_choice> decide_picture_type(const planning_context& context, int held,
                                                    bool flush);

/// Marks the picture as coded and moves the GOP counters on.
void finish_planned_picture(const planning_context& context, const planned_picture& picture);

}  // namespace kovra
