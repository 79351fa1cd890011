// Measures a macroblock of the source, for motion estimation and rate control.
#pragma once

#include "kernels/kernel_table.h"
#include "picture/geometry.h"
#include "picture/macroblock.h"
#include "picture/picture_parameters.h"

namespace kovra {

struct analysis_options {
    bool allows_field_dct;
    bool includes_chroma;  ///< As MPEG-1 streams do.
};

/// Chooses frame or field DCT and fills in the variances and `field_sums`. `place` is in pixels.
void analyse_macroblock(mb_info& mb, const kernel_table& kernels, const picture_geometry& geometry,
                        const planes& source, xy place, analysis_options options);

}  // namespace kovra
