// The settings that describe the whole stream: what its sequence header and extensions say.
#pragma once

#include "engine/syntax/standard_tables.h"
#include "kernels/quantiser_tables.h"
#include "picture/planes.h"

namespace kovra {

/// The order in which 3:2 pulldown gives film frames two and three fields.
enum class pulldown : int { none = 0, two_three = 1, three_two = 2 };

struct display_settings {
    int video_format;
    int colour_primaries;
    int transfer_characteristics;
    int matrix_coefficients;
    int display_horizontal_size;
    int display_vertical_size;
};

struct sequence_settings {
    int mpeg_type;
    int horizontal_size;
    int vertical_size;
    int aspect_ratio_information;
    int frame_rate_code;
    double frame_rate;  ///< Coded pictures a second, which pulldown does not raise.
    pulldown pulldown_flag;
    bool drop_frame_flag;
    int vbv_buffer_size;  ///< In units of 16384 bits.
    bool fixed_vbv_delay;
    bool constrained_parameters_flag;
    int profile;
    int level;
    bool progressive_sequence;
    chroma_sampling chroma_format;

    bool load_intra_quantiser_matrix;
    bool load_non_intra_quantiser_matrix;
    quantiser_matrices matrices;

    bool write_display_extension;
    display_settings display;

    [[nodiscard]] bool is_mpeg1() const { return mpeg_type < video_type_mpeg2; }
    [[nodiscard]] bool has_pulldown() const { return pulldown_flag != pulldown::none; }
    [[nodiscard]] i64 vbv_buffer_bits() const { return i64{vbv_buffer_size} * 16384; }
    /// 24 for 23.976, 30 for 29.97, 60 for 59.94.
    [[nodiscard]] int whole_frame_rate() const { return truncated(frame_rate + 0.5); }
};

}  // namespace kovra
