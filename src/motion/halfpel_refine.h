// The step from whole to half pixels.
#pragma once

#include "motion/block_search.h"

namespace kovra {

/// The best of `position` and those of its eight half-pel neighbours that the window allows,
/// measured on the reference's reconstruction.
block_match halfpel_refine(const kernel_table& kernels, const coded_picture& reference,
                           const block_query& query, xy position);

}  // namespace kovra
