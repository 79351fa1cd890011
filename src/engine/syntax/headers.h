// The headers of the stream, from the sequence down to the slice.
#pragma once

#include <span>

#include "engine/syntax/bit_writer.h"
#include "engine/syntax/sequence_settings.h"
#include "picture/picture_parameters.h"

namespace kovra {

/// Where the current picture's parts lie in the stream, in bytes, for its picture_end_record.
struct stream_marks {
    i64 record_base_pos;    ///< The end of the previous picture.
    i64 picture_start_pos;  ///< The picture start code.
    i64 data_start_pos;     ///< The end of the picture header and its extension.
    u16 header_flags;
};

/// In bits a second.
struct sequence_rates {
    bool constant;
    int header_bit_rate;
    int max_bit_rate;
};

/// With the extensions that follow it in MPEG-2.
void put_sequence_header(bit_writer& writer, stream_marks& marks, const sequence_settings& sequence,
                         const sequence_rates& rates);

/// `frame` is the number of the GOP's first picture in display order.
void put_gop_header(bit_writer& writer, stream_marks& marks, const sequence_settings& sequence,
                    i64 frame, bool closed_gop);

/// With MPEG-2's coding extension, and the scan information of SuperVCD I pictures.
void put_picture_header(bit_writer& writer, stream_marks& marks, const sequence_settings& sequence,
                        const picture_parameters& picture);

void put_slice_header(bit_writer& writer, int row, int quantiser, bool q_scale_type);

}  // namespace kovra
