// The model that links a picture's complexity and bits to the quantiser it will need.
#pragma once

#include "engine/rate/rate_settings.h"
#include "motion/motion.h"

namespace kovra {

/// A picture's error per macroblock, split by the kind of macroblock that it came from.
struct error_parts {
    double intra;
    double inter;
    double bidir;
};

struct model_coefficients {
    double weight;      ///< Bits for the same complexity, against an I picture.
    error_parts parts;  ///< What each part of the error counts.

    [[nodiscard]] double complexity_of(const error_parts& error) const;
};

struct picture_type_model {
    double d;  ///< Learnt correction of the model's quantiser.
    model_coefficients model_coef;
    motion_sums last_sums;  ///< Of the type's latest picture.
    bool has_sums;          ///< Whether a picture of the type has been coded.
};

/// Sets every `model_coef` for the bits that a macroblock gets at present.
void init_rate_model(per_type<picture_type_model>& type_model, const rate_settings& settings,
                     int header_bit_rate);

/// An empirical fit, with one set of constants for pictures up to about CIF and one for larger.
double estimate_quantiser(int mb_count, double bits_per_mb, double complexity);

/// The quantiser that flat areas get when the picture's is `quantiser`: about its square root, but
/// closing in on the quantiser itself beyond `knee`, where bits have run out.
double soften_quantiser(double quantiser, double knee);

}  // namespace kovra
