// What motion estimation does once for each picture: field distances, f_codes, and repeat pictures.
#include <bit>

#include "motion/bands.h"
#include "motion/motion.h"

namespace kovra {
namespace {

/// The least f_code whose vectors reach a magnitude in half pels.
int f_code_for_range(int magnitude) {
    return 1 + static_cast<int>(std::bit_width(static_cast<u32>(magnitude) / 16));
}

/// 256 is 1.0.
int ratio(int numerator, int denominator) {
    return (256 * numerator + denominator / 2) / denominator;
}

/// Distances count fields: the other parity of a reference is one nearer, or one further.
void set_field_scales(motion_state& motion, const picture_parameters& picture) {
    const bool is_b = picture.picture_coding_type == picture_type::b;
    const int past = 2 * (is_b ? picture.b_index + 1 : picture.held_b_count + 1);
    const int future = 2 * (picture.held_b_count - picture.b_index);
    const int lead = motion.settings.topfirst ? 1 : -1;
    motion.neighbour_field_scale = {ratio(past, past - lead), ratio(past, past + lead)};
    motion.field_search_scale[forward] = {ratio(past - lead, past), ratio(past + lead, past)};
    if (is_b) {
        motion.field_search_scale[backward] = {ratio(future + lead, future),
                                               ratio(future - lead, future)};
    }
}

/// No vector may exceed the f_code that the header is going to carry.
void set_f_codes(picture_parameters& picture, const std::array<xy, 2>& largest, bool mpeg1) {
    const int directions = type_index(picture.picture_coding_type);
    for (int side = 0; side < directions; ++side) {
        set_f_code(picture, side,
                   {f_code_for_range(largest[side].x), f_code_for_range(largest[side].y)}, mpeg1);
    }
}

/// An interlaced picture is repeated as a still: both fields show the reference's field that is
/// nearest in time, the one of the other parity shifted by half a line where the picture has room.
mb_info repeat_macroblock(const picture_parameters& picture, bool topfirst, bool is_first_row,
                          bool is_last_row) {
    const direction side = picture.skip_mode == skip::copy_forward ? forward : backward;
    mb_info mb{};
    mb.macroblock_type = direction_bit(side);
    mb.motion_type = picture.frame_pred_frame_dct ? frame_motion::frame : frame_motion::field;
    if (picture.frame_pred_frame_dct) return mb;

    const bool from_bottom = (side == forward) == topfirst;
    for (auto& selects : mb.motion_vertical_field_select) selects.fill(from_bottom ? 1 : 0);
    if (from_bottom && !is_first_row) mb.mv[0][side].y = -1;
    if (!from_bottom && !is_last_row) mb.mv[1][side].y = 3;
    return mb;
}

void estimate_repeat_picture(motion_state& motion, const motion_context& context,
                             picture_parameters& picture) {
    const picture_geometry& geometry = context.geometry;
    for (int row = 0; row < geometry.mb_height; ++row) {
        std::fill_n(&context.macroblocks.mb_info_array[row * geometry.mb_width], geometry.mb_width,
                    repeat_macroblock(picture, motion.settings.topfirst, row == 0,
                                      row == geometry.mb_height - 1));
    }
    motion.sums = {motion.sums.activity_sum, 0, 0, 0};
    set_f_codes(picture, {}, motion.settings.mpeg1);
}

}  // namespace

bool start_picture_motion(motion_state& motion, const motion_context& context,
                          picture_parameters& picture) {
    if (picture.skip_mode != skip::none) {
        estimate_repeat_picture(motion, context, picture);
        return false;
    }
    set_field_scales(motion, picture);
    if (motion.settings.me_ahead) return true;
    // Vectors are found while the picture is coded, within the ranges of the search.
    finish_picture_motion(
        motion, picture,
        {{}, {2 * picture.search_range[forward], 2 * picture.search_range[backward]}});
    return false;
}

void finish_picture_motion(motion_state& motion, picture_parameters& picture,
                           const band_results& results) {
    motion.sums = results.sums;
    set_f_codes(picture, results.largest, motion.settings.mpeg1);
}

}  // namespace kovra
