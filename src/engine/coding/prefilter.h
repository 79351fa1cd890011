// Filters that work in place on a source picture before it is coded.
#pragma once

#include "picture/planes.h"

namespace kovra {

/// Smooths what is nearly flat and leaves edges alone; the larger `strength`, the more counts as
/// flat. An interlaced picture is filtered field by field. Pictures wider than 1920 stay as they
/// are.
void reduce_noise(const planar_picture& picture, int strength, bool progressive);

/// A mild horizontal low-pass over every line.
void smooth_lines(const planar_picture& picture);

}  // namespace kovra
