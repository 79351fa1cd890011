// Pictures crossing between the host's memory and the encoder's.
#include "engine/conversions.h"

#include "convert_out/convert_out.h"

namespace kovra {

bool check_host_picture(const host_services& host, const host_picture& picture) {
    if (!is_input_layout(picture.fourcc)) {
        host.err_printf("Unsupported input picture format (FourCC 0x%08X)", picture.fourcc);
    } else if (picture.width < 0 || picture.height < 0) {
        host.err_printf("Invalid input picture size (%d x %d)", picture.width, picture.height);
    } else if (picture.source == nullptr) {
        host.err_printf("The input picture has no data");
    } else {
        return true;
    }
    return false;
}

void import_picture(const encoder_instance& encoder, const planar_picture& target,
                    const host_picture& source) {
    // Which buffer a frame gets depends on timing, so nothing of its last use may show. The
    // conversions work on groups of pixels and lines, and may leave a part of the last one alone.
    blank_outside(target, source.width & ~15, source.height & ~3);
    convert_input_picture(target, source,
                          {.cpu_flags = encoder.conversion_flags,
                           .progressive = encoder.settings.picture.progressive_frame,
                           .field_drop = encoder.settings.field_drop});
}

void deliver_preview(const encoder_instance& encoder, preview_request& request,
                     const planar_picture& picture) {
    if (request.descriptor() == nullptr) return;
    const chroma_structure structure = encoder.settings.picture.progressive_frame
                                           ? chroma_structure_frame
                                           : chroma_structure_field;
    request.hand_back(convert_output_picture(*request.descriptor(), picture, structure,
                                             encoder.conversion_flags));
}

}  // namespace kovra
