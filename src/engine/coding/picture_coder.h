// Codes one picture, from its header to its last macroblock.
#pragma once

#include "engine/coding/picture_stages.h"
#include "engine/rate/rate_control.h"
#include "engine/syntax/headers.h"
#include "motion/motion.h"

namespace kovra {

struct coding_context {
    const motion_context& scene;  ///< The host, the geometry, the kernels and the pictures.
    const sequence_settings& sequence;
    const quantiser_tables& quantisers;
    motion_state& motion;
    rate_control& rate;
    bit_writer& writer;
    stream_marks& marks;
    work_pool& workers;
    /// Whether every macroblock has been estimated and transformed into the coefficient store.
    bool transformed_ahead;
    /// Where a helper rebuilds the picture behind its coding; null for it to be rebuilt after.
    trailing_reconstruction* trailing = nullptr;
};

inline constexpr const char* picture_data_failure =
    "V007:Unable to write picture data to the output file";

/// Writes the picture and, where `picture.reconstruct` asks for it, rebuilds it. Motion estimation
/// has run and the bit target is set. False, after a message, when the output has failed.
[[nodiscard]] bool encode_picture(const coding_context& context, const picture_parameters& picture);

}  // namespace kovra
