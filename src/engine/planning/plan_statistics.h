// Estimates for pictures not yet seen, from the pictures around them in the same scene.
#pragma once

#include <optional>

#include "engine/planning/plan_ring.h"

namespace kovra {

struct neighbour_statistics {
    frame_statistics averages;
    std::optional<i64> i_picture_error;  ///< When there is an I picture among the neighbours.
};

/// Averages over the measured pictures near entry `index`. A type that is not among them gets a
/// guess from their activity.
neighbour_statistics sum_type_statistics(v_content& ring, int index, bool include_current);

/// Gives the newest entry and all planned beyond it the averages of the recent past.
void fill_default_statistics(v_content& ring);

/// Sets the P and B errors to what is typical for a new scene of this activity.
void guess_errors_from_activity(frame_statistics& statistics);

}  // namespace kovra
