// The binary layout of the host's records, which no change to the public header may disturb.
#include <cstddef>

#include "kovrenc/kovrenc.h"

namespace {

/// An offset or size on a 32-bit and on a 64-bit target.
constexpr std::size_t by_target(std::size_t narrow, std::size_t wide) {
    // A 4-byte pointer selects the first number, any other size the second, so by_target(52, 104)
    // is 52 on a 32-bit target and 104 on a 64-bit one. The asserts below run while compiling, so
    // a layout that moves stops the build.
    return sizeof(void*) == 4 ? narrow : wide;
}

// A record's size is a multiple of its alignment, so an odd 877 holds only while the record is
// packed to one byte. The one number for both targets also means that no field may grow with the
// pointer.
static_assert(sizeof(tarsk_settings) == 877);
static_assert(sizeof(motion_data_entry) == 32);
static_assert(offsetof(tarsk_settings, mpeg_type) == 0x000);
static_assert(offsetof(tarsk_settings, pulldown) == 0x004);
static_assert(offsetof(tarsk_settings, constrained_parameters_flag) == 0x008);
static_assert(offsetof(tarsk_settings, i_frame_distance) == 0x00C);
static_assert(offsetof(tarsk_settings, p_frame_distance) == 0x010);
static_assert(offsetof(tarsk_settings, drop_frame_flag) == 0x014);
static_assert(offsetof(tarsk_settings, frame_number_offset) == 0x018);
static_assert(offsetof(tarsk_settings, closed_gop_interval) == 0x01C);
static_assert(offsetof(tarsk_settings, field_drop) == 0x020);
static_assert(offsetof(tarsk_settings, frame_drop_period) == 0x024);
static_assert(offsetof(tarsk_settings, encoder_options) == 0x028);
static_assert(offsetof(tarsk_settings, fieldpic) == 0x02C);
static_assert(offsetof(tarsk_settings, aspect_ratio_information) == 0x030);
static_assert(offsetof(tarsk_settings, frame_rate_code) == 0x034);
// The three rates at 0x038, 0x040 and 0x048 stand eight bytes apart, the room of a double.
static_assert(offsetof(tarsk_settings, frame_rate) == 0x038);
static_assert(offsetof(tarsk_settings, bit_rate) == 0x040);
// The next checked offset is 12 bytes on, four more than a double takes, so the gap at 0x050 is
// part of the layout and must not be closed up.
static_assert(offsetof(tarsk_settings, maximum_bit_rate) == 0x048);
static_assert(offsetof(tarsk_settings, vbv_buffer_size) == 0x054);
static_assert(offsetof(tarsk_settings, constant_bitrate) == 0x058);
static_assert(offsetof(tarsk_settings, vbr_quant) == 0x05C);
static_assert(offsetof(tarsk_settings, write_sequence_header) == 0x060);
static_assert(offsetof(tarsk_settings, write_sequence_end_code) == 0x064);
static_assert(offsetof(tarsk_settings, profile) == 0x068);
static_assert(offsetof(tarsk_settings, level) == 0x06C);
static_assert(offsetof(tarsk_settings, progressive_sequence) == 0x070);
static_assert(offsetof(tarsk_settings, chroma_format) == 0x074);
// set_search_ranges writes up to eight entries of 32 bytes. They run from 0x07C to 0x17C and so
// end before video_format at 0x188.
static_assert(offsetof(tarsk_settings, motion_data) == 0x07C);
static_assert(offsetof(tarsk_settings, video_format) == 0x188);
static_assert(offsetof(tarsk_settings, colour_primaries) == 0x18C);
static_assert(offsetof(tarsk_settings, transfer_characteristics) == 0x190);
static_assert(offsetof(tarsk_settings, matrix_coefficients) == 0x194);
static_assert(offsetof(tarsk_settings, display_horizontal_size) == 0x198);
static_assert(offsetof(tarsk_settings, display_vertical_size) == 0x19C);
static_assert(offsetof(tarsk_settings, write_sequence_display_extension) == 0x1A0);
static_assert(offsetof(tarsk_settings, load_intra_quantiser_matrix) == 0x1AC);
static_assert(offsetof(tarsk_settings, load_non_intra_quantiser_matrix) == 0x1B0);
static_assert(offsetof(tarsk_settings, intra_dc_precision) == 0x1B4);
static_assert(offsetof(tarsk_settings, topfirst) == 0x1B8);
// This table and the four after it take 12 bytes apiece, room for three 4-byte entries, which is
// why set_syntax_family counts its types from 0 to 2.
static_assert(offsetof(tarsk_settings, frame_pred_dct_tab) == 0x1BC);
static_assert(offsetof(tarsk_settings, concealment_motion_vectors_tab) == 0x1C8);
static_assert(offsetof(tarsk_settings, qscale_tab) == 0x1D4);
static_assert(offsetof(tarsk_settings, intravlc_tab) == 0x1E0);
static_assert(offsetof(tarsk_settings, altscan_tab) == 0x1EC);
static_assert(offsetof(tarsk_settings, repeatfirst) == 0x1F8);
static_assert(offsetof(tarsk_settings, progressive_frame) == 0x1FC);
static_assert(offsetof(tarsk_settings, reserved_200) == 0x200);
static_assert(offsetof(tarsk_settings, r) == 0x20C);
static_assert(offsetof(tarsk_settings, d0i) == 0x210);
static_assert(offsetof(tarsk_settings, d0p) == 0x214);
static_assert(offsetof(tarsk_settings, d0b) == 0x218);
static_assert(offsetof(tarsk_settings, avg_act) == 0x21C);
static_assert(offsetof(tarsk_settings, fixed_vbv_delay) == 0x220);
static_assert(offsetof(tarsk_settings, vbv_initial_space) == 0x224);
static_assert(offsetof(tarsk_settings, min_picture_percent) == 0x228);
// The two matrices start 64 bytes apart, which leaves one byte for each of the 64 coefficients
// that set_common_values copies in.
static_assert(offsetof(tarsk_settings, intra_quantiser_matrix) == 0x22C);
static_assert(offsetof(tarsk_settings, non_intra_quantiser_matrix) == 0x26C);
static_assert(offsetof(tarsk_settings, motion_search_flags) == 0x32C);
// From here to the end the offsets are odd, so wider fields are unaligned. Code must copy such a
// field's value rather than bind a reference or a plain pointer to it.
static_assert(offsetof(tarsk_settings, embed_svcd_user_blocks) == 0x331);
static_assert(offsetof(tarsk_settings, average_bit_rate) == 0x335);
static_assert(offsetof(tarsk_settings, minimum_bit_rate) == 0x33D);
static_assert(offsetof(tarsk_settings, me_ahead) == 0x34D);
static_assert(offsetof(tarsk_settings, search_threshold) == 0x351);
static_assert(offsetof(tarsk_settings, use_frame_centre_offsets) == 0x359);
static_assert(offsetof(tarsk_settings, frame_centre_horizontal_offset) == 0x35D);
static_assert(offsetof(tarsk_settings, frame_centre_vertical_offset) == 0x361);
static_assert(offsetof(tarsk_settings, horizontal_size) == 0x365);
// The last field starts at 873, and its four bytes end the record at exactly 877, with no padding
// after it.
static_assert(offsetof(tarsk_settings, vertical_size) == 0x369);

// The odd size again requires one-byte packing. From the marker at 1025, 12 bytes remain to the
// end at 1037.
static_assert(sizeof(dialog_buffer) == 1037);
static_assert(offsetof(dialog_buffer, marker) == 1025);

// Thirteen pointer-sized slots: 13 * 4 = 52 and 13 * 8 = 104. The offsets below are slots 1, 2, 4,
// 5, 7 and 8. Swapping two members would leave the size unchanged and yet make a call land on the
// wrong function, so positions are checked as well as the size.
static_assert(sizeof(host_stream) == by_target(52, 104));
static_assert(offsetof(host_stream, get_buffer) == by_target(0x04, 0x08));
static_assert(offsetof(host_stream, commit) == by_target(0x08, 0x10));
static_assert(offsetof(host_stream, buffer_size) == by_target(0x10, 0x20));
static_assert(offsetof(host_stream, control) == by_target(0x14, 0x28));
static_assert(offsetof(host_stream, close_stream) == by_target(0x1C, 0x38));
static_assert(offsetof(host_stream, destroy) == by_target(0x20, 0x40));

// These three records have one size on both targets, so a pointer member would break the assert on
// one of them.
static_assert(sizeof(sequence_start_info) == 24);
static_assert(sizeof(picture_start_info) == 12);
static_assert(sizeof(gop_start_record) == 16);

// The two time stamps fill the second half, eight bytes each: dts from 16 to 24 and pts from 24 to
// 32.
static_assert(sizeof(picture_end_record) == 32);
static_assert(offsetof(picture_end_record, header_flags) == 0x06);
static_assert(offsetof(picture_end_record, start_code_offset) == 0x0A);
static_assert(offsetof(picture_end_record, i_picture_offset) == 0x0C);
static_assert(offsetof(picture_end_record, dts) == 0x10);
static_assert(offsetof(picture_end_record, pts) == 0x18);

static_assert(sizeof(two_pass_record) == 48);
static_assert(offsetof(two_pass_record, tp_frame) == 0x10);
static_assert(offsetof(two_pass_record, tp_sqrt_stats) == 0x1C);
static_assert(offsetof(two_pass_record, tp_target_bits) == 0x2C);

// From plane to stride there are 16 bytes on a 32-bit target and 32 on a 64-bit one, the room of
// four pointers. That accounts for the whole growth from 48 to 64.
static_assert(sizeof(frame_descriptor) == by_target(48, 64));
static_assert(offsetof(frame_descriptor, flags) == 0x0C);
static_assert(offsetof(frame_descriptor, plane) == 0x10);
static_assert(offsetof(frame_descriptor, stride) == by_target(0x20, 0x30));

// Beyond info_callback, the checked offsets differ between the targets by a steady 8 bytes, so the
// pointer-sized growth lies wholly ahead of info_scene_cut.
static_assert(sizeof(frame_info_record) == by_target(48, 56));
static_assert(offsetof(frame_info_record, info_callback) == by_target(0x04, 0x08));
static_assert(offsetof(frame_info_record, info_scene_cut) == by_target(0x10, 0x18));
static_assert(offsetof(frame_info_record, info_request) == by_target(0x20, 0x28));
static_assert(offsetof(frame_info_record, info_scene_confidence) == by_target(0x2C, 0x34));

// The source pointer in front shifts the middle fields by 4 bytes on a 64-bit target, and the
// callback at the end adds 4 more: 0x1C + 4 = 32 and 0x20 + 8 = 40.
static_assert(sizeof(put_frame_record) == by_target(32, 40));
static_assert(offsetof(put_frame_record, stride) == by_target(0x04, 0x08));
static_assert(offsetof(put_frame_record, frame_flags) == by_target(0x14, 0x18));
static_assert(offsetof(put_frame_record, done_callback) == by_target(0x1C, 0x20));

// What follows 0x20 is exactly as large as a frame_descriptor: 32 + 48 = 80 and 32 + 64 = 96. A
// change to that record's size therefore shows up here too.
static_assert(sizeof(start_picture_record) == by_target(80, 96));
static_assert(offsetof(start_picture_record, start_frame) == 0x08);
static_assert(offsetof(start_picture_record, picture) == 0x20);

}  // namespace
