// What planning learns from a picture's motion estimation: its statistics, and whether it is a cut.
#pragma once

#include "engine/planning/planner.h"

namespace kovra {

/// Stores the statistics and classifies the picture. Where `permitted`, a cut starts a new GOP.
bool detect_scene_change_after_me(const planning_context& context, const planned_picture& picture,
                                  bool permitted);

/// For a second pass, whose types are settled: only stores the statistics.
bool store_picture_statistics(const planning_context& context, const planned_picture& picture,
                              bool permitted);

}  // namespace kovra
