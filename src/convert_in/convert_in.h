// Input conversion: a picture in one of the host's layouts becomes the encoder's planar picture.
#pragma once

#include "picture/planes.h"

namespace kovra {

struct host_picture {
    const u8* source;
    int stride;
    int width;
    int height;
    u32 fourcc;
};

struct input_options {
    u32 cpu_flags;     ///< Only what this processor can run: see runnable_cpu_flags.
    bool progressive;  ///< False resamples chroma within each field.
    bool field_drop;   ///< Keep the even lines and interpolate the odd ones.
};

bool is_input_layout(u32 fourcc);

/// Writes the area that both pictures have, centring a wider source, and nothing outside it.
/// False, with nothing written, when the FourCC is no input layout.
bool convert_input_picture(const planar_picture& target, const host_picture& source,
                           const input_options& options);

}  // namespace kovra
