// Estimation of a whole picture ahead of its coding, in horizontal bands on several threads.
#pragma once

#include "motion/motion.h"

namespace kovra {

struct band_results {
    motion_sums sums;
    /// By direction: the largest vector components, a negative v counting as -v - 1.
    std::array<xy, 2> largest;
};

/// A band's first row has no neighbour above, so the results depend on the number of bands; they
/// do not depend on which thread runs a band, or when.
band_results estimate_picture_bands(const motion_state& motion, const motion_context& context,
                                    const picture_parameters& picture);

}  // namespace kovra
