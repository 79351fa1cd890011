// The two picture conversions, as an instance's settings call for them.
#pragma once

#include "convert_in/convert_in.h"
#include "engine/instance.h"

namespace kovra {

/// False, after a message, when a picture that the host describes cannot be converted.
[[nodiscard]] bool check_host_picture(const host_services& host, const host_picture& picture);

/// Converts a checked picture. What it does not cover is black, whatever the planes held before.
void import_picture(const encoder_instance& encoder, const planar_picture& target,
                    const host_picture& source);

/// Writes the picture into the descriptor, if there is one, and hands that back.
void deliver_preview(const encoder_instance& encoder, preview_request& request,
                     const planar_picture& picture);

}  // namespace kovra
