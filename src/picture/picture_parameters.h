// What is fixed about one picture before its macroblocks are estimated and coded.
#pragma once

#include <algorithm>
#include <array>

#include "platform/numbers.h"

namespace kovra {

enum class picture_type : int { none = 0, i = 1, p = 2, b = 3 };

/// For tables that hold a value for each of I, P and B.
constexpr int type_index(picture_type type) {
    return static_cast<int>(type) - 1;
}

template <class T>
using per_type = std::array<T, 3>;

/// The references that a picture may use.
enum class prediction : int {
    intra = 1,
    forward_only = 2,
    bidirectional = 3,
    backward_only = 5,  ///< A B picture that leads a closed GOP.
};

/// A B picture can be sent as a plain copy of one of its references.
enum class skip : int { none = 0, copy_forward = 1, copy_backward = 2 };

/// A horizontal and a vertical quantity.
struct xy {
    int x;
    int y;

    friend bool operator==(xy, xy) = default;
    friend constexpr xy operator+(xy a, xy b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr xy operator-(xy a, xy b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr xy operator*(int factor, xy a) { return {factor * a.x, factor * a.y}; }
    friend constexpr xy operator>>(xy a, int bits) { return {a.x >> bits, a.y >> bits}; }
};

/// Marks the f_codes of a direction that the picture does not use.
inline constexpr int unused_f_code = 15;

struct picture_parameters {
    picture_type picture_coding_type;
    prediction prediction_kind;
    skip skip_mode;
    int held_b_count;  ///< B pictures between the two references.
    int b_index;       ///< Which of them this picture is, from 0.

    // By direction. Motion estimation lowers the f_codes to what the picture's vectors need.
    std::array<xy, 2> f_code;
    std::array<xy, 2> vector_limit;  ///< The largest displacement allowed, in whole pixels.
    std::array<xy, 2> search_range;  ///< In whole pixels.

    int temporal_reference;
    int vbv_delay;
    int pic_intra_dc_precision;
    bool top_field_first;
    bool repeat_first_field;
    bool pic_progressive_frame;
    bool frame_pred_frame_dct;
    bool q_scale_type;
    bool intra_vlc_format;
    bool alternate_scan;

    bool reconstruct;  ///< Whether the decoder's picture is rebuilt, for reference or preview.

    friend bool operator==(const picture_parameters&, const picture_parameters&) = default;
};

/// Sets a direction's f_codes, of which MPEG-1 has only one, and the vector limits that they bring.
inline void set_f_code(picture_parameters& picture, int side, xy f_code, bool mpeg1) {
    if (mpeg1) f_code.x = f_code.y = std::max(f_code.x, f_code.y);
    picture.f_code[side] = f_code;
    picture.vector_limit[side] = {(4 << f_code.x) - 1, (4 << f_code.y) - 1};
}

}  // namespace kovra
