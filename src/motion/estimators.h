// The macroblock estimators: find a macroblock's motion and decide how it is predicted.
#pragma once

#include "motion/macroblock_site.h"

namespace kovra {

/// The macroblock has been analysed. Writes the decision into its record, and the error of that
/// prediction into `act`.
using estimator_function = void (*)(const macroblock_site& site);

/// Chooses among the references as they are, by SAD.
void estimate_mb_zero_motion(const macroblock_site& site);
/// Searches frames from the left neighbour's motion, and decides by SAD.
void estimate_mb_left_sad(const macroblock_site& site);
/// Also searches fields, and decides by squared error.
void estimate_mb_left_ssd(const macroblock_site& site);
/// Also listens to the neighbour above, and counts what vectors cost.
void estimate_mb_blend_ssd(const macroblock_site& site);

}  // namespace kovra
