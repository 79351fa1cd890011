// The header syntax of ISO/IEC 13818-2, 6.2, which without its extensions is that of 11172-2.
#include "engine/syntax/headers.h"

#include <algorithm>

#include "engine/syntax/scans.h"
#include "engine/syntax/time_code.h"
#include "kernels/quantiser_scale.h"

namespace kovra {
namespace {

enum extension_id : u32 {
    sequence_extension_id = 1,
    sequence_display_extension_id = 2,
    picture_coding_extension_id = 8,
};

// The identifier leaves the stream four bits into a byte; the fields that follow carry on from
// there.
void start_extension(bit_writer& writer, extension_id id) {
    host_start_code(writer, notice_extension);
    putbits(writer, id, 4);
}

// A one between long fields breaks up runs of zeros that could otherwise look like a start code.
void put_marker_bit(bit_writer& writer) {
    put_flag(writer, true);
}

/// In units of 400 bits a second, rounded up.
u32 bit_rate_code(const sequence_settings& sequence, const sequence_rates& rates) {
    constexpr u32 mpeg1_variable_rate = 0x3FFFF;
    // MPEG-1 marks a variable rate by setting all 18 bits of the field. MPEG-2 states the maximum
    // rate instead.
    if (!rates.constant && sequence.is_mpeg1()) return mpeg1_variable_rate;
    const u32 rate = rates.constant ? rates.header_bit_rate : rates.max_bit_rate;
    // Adding 399 rounds up, so the header never promises less than the stream may use: 1,000,100
    // bits a second gives 2501, not 2500.
    return (rate + 399) / 400;
}

/// With pulldown the header carries the rate of the display, not that of the film.
int displayed_frame_rate_code(const sequence_settings& sequence) {
    // Codes up to that of 24 frames a second count as film. With pulldown 24 becomes 30, and the
    // codes below it become 29.97; faster material keeps its own code.
    const bool is_film = sequence.frame_rate_code <= frame_rate_24;
    if (!sequence.has_pulldown() || !is_film) return sequence.frame_rate_code;
    return sequence.frame_rate_code == frame_rate_24 ? frame_rate_30 : frame_rate_29_97;
}

/// The later profiles have escape values (13818-2, Table 8-4).
u32 profile_and_level_indication(int profile, int level) {
    if (profile == profile_422) return level == level_high ? 0x82 : 0x85;
    // The ordinary profiles put the profile above the four bits of the level: profile 4 at level 8
    // gives 0x48.
    if (profile != profile_multiview) return profile << 4 | level;
    switch (level) {
        case level_high: return 0x8A;
        case level_high_1440: return 0x8B;
        case level_main: return 0x8D;
        default: return 0x8E;
    }
}

void put_matrix_if(bit_writer& writer, bool load, const quantiser_matrix& matrix) {
    put_flag(writer, load);
    if (!load) return;
    // The matrix is sent in zigzag order whatever scan the pictures use, one byte an entry.
    // Looking up each index turns the scan order back into positions in the stored matrix.
    for (const u8 index : scan_zigzag.index_at) putbits(writer, matrix[index], 8);
}

// Supplies the high bits of the fields that the sequence header cuts short, so both must be given
// the same settings and the same rate_code. The fields after the start code add up to 48 bits,
// which leaves the stream aligned.
void put_sequence_extension(bit_writer& writer, const sequence_settings& sequence, u32 rate_code) {
    start_extension(writer, sequence_extension_id);
    putbits(writer, profile_and_level_indication(sequence.profile, sequence.level), 8);
    put_flag(writer, sequence.progressive_sequence);
    putbits(writer, static_cast<u32>(sequence.chroma_format), 2);
    putbits(writer, sequence.horizontal_size >> 12, 2);
    putbits(writer, sequence.vertical_size >> 12, 2);
    // The header took the low 18 bits. A rate code of 300,000 is split into 37,856 there and 1
    // here.
    putbits(writer, rate_code >> 18, 12);
    put_marker_bit(writer);
    // The header holds the low ten bits: a size of 1194 becomes 170 there and 1 here, while 112
    // fits there whole and leaves 0.
    putbits(writer, sequence.vbv_buffer_size >> 10, 8);
    put_flag(writer, false);  // low_delay
    // The decoder multiplies the header's frame rate by (n + 1) / (d + 1), so two zeros leave it
    // as it is.
    putbits(writer, 0, 2);    // frame_rate_extension_n
    putbits(writer, 0, 5);    // frame_rate_extension_d
}

// These fields take 61 bits after the start code. The three bits of padding come from the align in
// the next host_start_code.
void put_sequence_display_extension(bit_writer& writer, const display_settings& display) {
    start_extension(writer, sequence_display_extension_id);
    putbits(writer, display.video_format, 3);
    put_flag(writer, true);  // colour_description
    putbits(writer, display.colour_primaries, 8);
    putbits(writer, display.transfer_characteristics, 8);
    putbits(writer, display.matrix_coefficients, 8);
    putbits(writer, display.display_horizontal_size, 14);
    put_marker_bit(writer);
    putbits(writer, display.display_vertical_size, 14);
}

void put_picture_coding_extension(bit_writer& writer, const sequence_settings& sequence,
                                  const picture_parameters& picture) {
    constexpr u32 frame_picture = 3;

    start_extension(writer, picture_coding_extension_id);
    // Every f_code is written whatever the picture type, so the caller must have set those of
    // unused directions too.
    for (const xy f_code : picture.f_code) {
        putbits(writer, f_code.x, 4);
        putbits(writer, f_code.y, 4);
    }
    putbits(writer, picture.pic_intra_dc_precision, 2);
    putbits(writer, frame_picture, 2);  // picture_structure
    put_flag(writer, picture.top_field_first);
    put_flag(writer, picture.frame_pred_frame_dct);
    put_flag(writer, false);  // concealment_motion_vectors
    put_flag(writer, picture.q_scale_type);
    put_flag(writer, picture.intra_vlc_format);
    put_flag(writer, picture.alternate_scan);
    put_flag(writer, picture.repeat_first_field);
    // This flag has to repeat progressive_frame in 4:2:0 and be zero in the other chroma formats.
    put_flag(writer, picture.pic_progressive_frame &&  // chroma_420_type
                         sequence.chroma_format == chroma_sampling::yuv420);
    put_flag(writer, picture.pic_progressive_frame);
    put_flag(writer, false);  // composite_display_flag
}

/// Data that would emulate a start code is not written.
void put_user_data(bit_writer& writer, std::span<u8> data) {
    constexpr std::array<u8, 3> start_code_prefix = {0, 0, 1};
    const auto prefix =
        std::search(data.begin(), data.end(), start_code_prefix.begin(), start_code_prefix.end());
    // The test comes before the start code is written, so rejected data leaves no trace in the
    // stream, not even an empty user data section.
    if (data.empty() || prefix != data.end()) return;
    host_start_code(writer, notice_user_data, data.data());
    put_bytes(writer, data);
}

/// A tag, the length, and four sector offsets for the disc's author to fill in.
void put_scan_information(bit_writer& writer, stream_marks& marks) {
    std::array<u8, 14> data = {0x10, 0x0E, 0x00, 0x80, 0x80, 0x00, 0x80,
                               0x80, 0x00, 0x80, 0x80, 0x00, 0x80, 0x80};
    put_user_data(writer, data);
    // The fixed bytes hold no start code prefix, so put_user_data does write them and the flag is
    // true without a check.
    marks.header_flags |= header_scan_information;
}

}  // namespace

// Without matrices the fields after the start code come to 64 bits, and each matrix adds 512, so
// the header ends on a byte boundary in every case.
void put_sequence_header(bit_writer& writer, stream_marks& marks, const sequence_settings& sequence,
                         const sequence_rates& rates) {
    sequence_start_info info = {.mpeg_type = static_cast<u32>(sequence.mpeg_type),
                                .frame_rate_code = static_cast<u32>(sequence.frame_rate_code),
                                .bit_rate = static_cast<u32>(rates.header_bit_rate),
                                .max_bit_rate = static_cast<u32>(rates.max_bit_rate),
                                .pulldown_flag = static_cast<u32>(sequence.pulldown_flag),
                                .vbv_buffer_size = static_cast<u32>(sequence.vbv_buffer_size)};
    // The record is a local, so the pointer the host receives is good only during the call.
    host_start_code(writer, notice_sequence_header, &info);
    marks.header_flags |= header_sequence;

    // Worked out once, because its low 18 bits go into this header and the 12 above them into the
    // extension.
    const u32 rate_code = bit_rate_code(sequence, rates);
    // putbits keeps only the lowest 12 bits, so larger sizes need no masking here; the extension
    // carries the rest.
    putbits(writer, sequence.horizontal_size, 12);
    putbits(writer, sequence.vertical_size, 12);
    putbits(writer, sequence.aspect_ratio_information, 4);
    putbits(writer, displayed_frame_rate_code(sequence), 4);
    putbits(writer, rate_code, 18);
    put_marker_bit(writer);
    putbits(writer, sequence.vbv_buffer_size, 10);
    put_flag(writer, sequence.constrained_parameters_flag);
    put_matrix_if(writer, sequence.load_intra_quantiser_matrix,
                  sequence.matrices.intra_quantiser_matrix);
    put_matrix_if(writer, sequence.load_non_intra_quantiser_matrix,
                  sequence.matrices.non_intra_quantiser_matrix);
    if (sequence.is_mpeg1()) return;

    put_sequence_extension(writer, sequence, rate_code);
    if (sequence.write_display_extension) put_sequence_display_extension(writer, sequence.display);
}

// The time code and the two flags take 27 bits, so the next start code adds five bits of padding.
void put_gop_header(bit_writer& writer, stream_marks& marks, const sequence_settings& sequence,
                    i64 frame, bool closed_gop) {
    host_start_code(writer, notice_gop_header);
    marks.header_flags |= header_gop;
    putbits(writer, time_code_of(sequence, frame), 25);
    put_flag(writer, closed_gop);
    put_flag(writer, false);  // broken_link
}

void put_picture_header(bit_writer& writer, stream_marks& marks, const sequence_settings& sequence,
                        const picture_parameters& picture) {
    constexpr int unspecified_vbv_delay = 0xFFFF;
    constexpr int f_code_in_extension = 7;
    const picture_type type = picture.picture_coding_type;

    picture_start_info info = {.picture_coding_type = static_cast<u32>(type),
                               .temporal_reference = static_cast<u32>(picture.temporal_reference),
                               .repeat_first_field = picture.repeat_first_field ? 1U : 0U};
    host_start_code(writer, notice_picture_start, &info);
    // The four bytes of the start code have just been counted, so stepping back over them gives
    // its first byte: a count of 1000 puts it at 996.
    marks.picture_start_pos = writer.byte_count() - 4;

    putbits(writer, picture.temporal_reference, 10);
    putbits(writer, static_cast<u32>(type), 3);
    // With fixed_vbv_delay the field is all ones, which tells a decoder not to derive the buffer's
    // timing from it.
    putbits(writer, sequence.fixed_vbv_delay ? unspecified_vbv_delay : picture.vbv_delay, 16);
    const int directions = type_index(type);  // I pictures have none, P one and B two.
    for (int side = 0; side < directions; ++side) {
        put_flag(writer, false);  // full_pel_vector
        // MPEG-1 has one f_code per direction for both vector components, so x serves for y as
        // well. MPEG-2 puts 7 here and the real values in the extension.
        putbits(writer, sequence.is_mpeg1() ? picture.f_code[side].x : f_code_in_extension, 3);
    }
    put_flag(writer, false);  // extra_bit_picture
    if (!sequence.is_mpeg1()) put_picture_coding_extension(writer, sequence, picture);
    // byte_count rounds down, so the mark below is exact only on a byte boundary. The coding
    // extension, for one, ends after 34 bits and needs six of padding.
    align(writer);
    marks.data_start_pos = writer.byte_count();

    // Written after data_start_pos is taken, so the scan information counts as part of the
    // picture's data and not of its header.
    if (sequence.mpeg_type == video_type_svcd && type == picture_type::i) {
        put_scan_information(writer, marks);
    }
}

// No level allows the 2800 lines beyond which a slice would need a vertical position extension.
void put_slice_header(bit_writer& writer, int row, int quantiser, bool q_scale_type) {
    host_start_code(writer, notice_first_slice + row, &row);
    putbits(writer, quantiser_scale_code(quantiser, q_scale_type), 5);
    put_flag(writer, false);  // extra_bit_slice
}

}  // namespace kovra
