// The settings of a run, in the form that the engine works with. The engine checks none of them.
#pragma once

#include "engine/planning/plan_ring.h"
#include "engine/rate/rate_settings.h"
#include "engine/syntax/sequence_settings.h"
#include "motion/motion.h"

namespace kovra {

/// What each picture starts from.
struct picture_settings {
    std::array<motion_data_entry, 8> motion_data;
    per_type<bool> frame_pred_dct_tab;
    per_type<bool> qscale_tab;
    per_type<bool> intravlc_tab;
    per_type<bool> altscan_tab;
    int intra_dc_precision;
    bool topfirst;
    bool repeatfirst;
    bool progressive_frame;
};

struct encoder_settings {
    sequence_settings sequence;
    picture_settings picture;
    gop_settings gop;
    rate_settings rate;      ///< Start-up adds `mb_count`.
    motion_settings motion;  ///< Start-up adds `cpus_available`.

    u32 option_flags;
    int prefilter_strength;  ///< 0 is off.
    bool field_drop;
    int frame_drop_period;
    int frame_number_offset;
    int stamp_frame_offset;
    bool write_sequence_header;
    bool write_sequence_end_code;

    [[nodiscard]] bool has_option(u32 option) const { return (option_flags & option) != 0; }
};

}  // namespace kovra
