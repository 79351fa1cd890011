// Planar 4:2:0 input: a copy, or a vertical up-sampling of chroma to 4:2:2.
#pragma once

#include "convert_in/convert_in.h"

namespace kovra {

/// Fills `target`, which is no larger than the source less the `crop_x` pixels skipped at its left.
/// The caller clears the MMX state.
void convert_planar(const planar_picture& target, const host_picture& source, int crop_x,
                    bool progressive);

}  // namespace kovra
