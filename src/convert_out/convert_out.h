// Output conversion: a planar picture is written into a host's descriptor, in a display layout.
#pragma once

#include "picture/planes.h"

namespace kovra {

/// How the chroma rows of a 4:2:0 picture belong to its luma rows.
enum chroma_structure {
    chroma_structure_frame = 0,
    chroma_structure_field = 1,
    chroma_structure_deinterlace = 2
};

/// Writes the area that both pictures have and nothing else; `target.flags` is the caller's. False,
/// with nothing written, when the FourCC is no output layout. `cpu_flags` holds only what this
/// processor can run: see runnable_cpu_flags.
bool convert_output_picture(const frame_descriptor& target, const planar_picture& source,
                            chroma_structure structure, u32 cpu_flags);

}  // namespace kovra
