// Estimation of a whole picture ahead of its coding, in horizontal bands of macroblock rows. The
// engine decides which thread estimates which macroblock, and when.
#pragma once

#include "motion/macroblock_site.h"
#include "motion/motion.h"

namespace kovra {

inline constexpr int most_bands = 8;

struct band_results {
    motion_sums sums;
    /// By direction: the largest vector components, a negative v counting as -v - 1.
    std::array<xy, 2> largest;

    void add(const band_results& more);
};

/// A band's first row has no neighbour above, so the results depend on the number of bands; they
/// do not depend on which thread estimates a macroblock, or when.
struct band_layout {
    int count;
    int rows;  ///< Of each band but the last, which takes the rest; 0 when all are in the last.

    /// The first row of the band that holds `row`.
    [[nodiscard]] int first_row_of(int row) const {
        return rows == 0 ? 0 : std::min(row / rows, count - 1) * rows;
    }
};

[[nodiscard]] band_layout bands_of(const motion_settings& settings,
                                   const picture_geometry& geometry);

/// What the estimation of every macroblock of the picture shares.
[[nodiscard]] picture_search search_for(const motion_state& motion, const motion_context& context,
                                        const picture_parameters& picture);

/// Analyses, decides and predicts one macroblock, into its own slot of the prediction store, and
/// adds it to `results`. The macroblock to its left has been estimated, and so has the one above
/// when `sees_above`, which is whether the row does not start a band.
const mb_info& estimate_band_macroblock(const motion_state& motion, const motion_context& context,
                                        const picture_search& search, int column, int row,
                                        bool sees_above, band_results& results);

}  // namespace kovra
