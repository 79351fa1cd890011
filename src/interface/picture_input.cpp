// The exported functions that hand pictures to a started encoder.
#include "engine/engine.h"

using namespace kovra;

int32_t kovraVideoPutFrame(encoder_instance* encoder, const uint8_t* source, int32_t stride,
                           int32_t width, int32_t height, uint32_t fourcc, uint32_t frame_flags,
                           const uintptr_t* extra) {
    return queue_input_frame(*encoder, {source, stride, width, height, fourcc}, frame_flags, extra);
}

int32_t kovraVideoPutFrameV(encoder_instance* encoder, put_frame_record* record) {
    // The result is saved before the callback runs, and the record is not touched afterwards, so
    // the callback may reuse it. It runs whether or not queueing succeeded.
    const int result = queue_input_frame(
        *encoder, {record->source, record->stride, record->width, record->height, record->fourcc},
        record->frame_flags, nullptr);
    if (record->done_callback != nullptr) record->done_callback(record);
    return result;
}

// The bare pointer carries no format, so the rows are taken as four bytes a pixel and as wide as
// width16: a width16 of 720 means 2880 bytes from row to row.
int32_t kovraVideoPut(encoder_instance* encoder, const uint8_t* picture) {
    const sequence_settings& sequence = encoder->settings.sequence;
    return queue_input_frame(*encoder,
                             {picture, 4 * encoder->geometry.width16, sequence.horizontal_size,
                              sequence.vertical_size, fourcc_bgr4},
                             0, nullptr);
}

// Ignores its arguments and reports a plain failure, whereas the three entry points below report
// that they are unsupported.
int32_t kovraVideoPutSeqUD(encoder_instance* /*encoder*/, ...) {
    return kovra_failed;
}

int32_t kovraVideoPut_UD(encoder_instance* /*encoder*/, ...) {
    return kovra_unsupported;
}

int32_t kovraVideoPutFrame_UD(encoder_instance* /*encoder*/, ...) {
    return kovra_unsupported;
}

int32_t kovraVideoPutFrameV_UD(encoder_instance* /*encoder*/, ...) {
    return kovra_unsupported;
}
