// The macroblock header and its motion vectors. MPEG-1 is the case with frame_pred_frame_dct set.
#include "engine/syntax/macroblock_header.h"

#include <cstdlib>

#include "engine/syntax/macroblock_codes.h"
#include "kernels/quantiser_scale.h"

namespace kovra {
namespace {

/// motion_code and motion_residual of one component (13818-2, 7.6.3.1).
vlc motion_code_vlc(int difference, int f_code) {
    // An f_code of 1 leaves r_size at 0, so no residual bits follow; each step up doubles the
    // reach and adds one bit.
    const int r_size = f_code - 1;
    const int half_range = 16 << r_size;
    // Differences wrap modulo twice half_range, a power of two, so the mask also suits negative
    // sums. With f_code 2, half_range is 32 and a difference of 35 becomes -29.
    const int wrapped = ((difference + half_range) & (2 * half_range - 1)) - half_range;
    if (wrapped == 0) return motion_code_table[0];

    // Taking one off the magnitude makes the groups of 1 << r_size values start at 1. For -29 and
    // r_size 1, steps is 28: table entry 15, sign bit 1, residual 0.
    const int steps = std::abs(wrapped) - 1;
    return motion_code_table[(steps >> r_size) + 1]
        .then(wrapped < 0 ? 1 : 0, 1)
        .then(steps & ((1 << r_size) - 1), r_size);
}

vlc dmvector_vlc(int component) {
    if (component == 0) return "0"_vlc;
    return component > 0 ? "10"_vlc : "11"_vlc;
}

/// Field vectors and their predictors are kept in frame lines, but coded in field lines.
vlc field_vertical_vlc(motion_vector vector, motion_vector predictor, int f_code) {
    // Each value is halved before the subtraction, since halving the difference can round
    // otherwise: 4 against 1 gives 2 - 0 = 2, not 3 >> 1 = 1.
    return motion_code_vlc((vector.y >> 1) - (predictor.y >> 1), f_code);
}

[[gnu::always_inline]] inline void append_motion_vectors(bit_packer& packer, const mb_info& mb,
                                                         direction side, xy f_code,
                                                         vector_predictors& pmv) {
    if (mb.motion_type == frame_motion::field) {
        for (int field = 0; field < 2; ++field) {
            const motion_vector vector = mb.mv[field][side];
            const vlc select = {mb.motion_vertical_field_select[field][side], 1};
            packer.put(select.then(motion_code_vlc(vector.x - pmv[field][side].x, f_code.x)),
                       field_vertical_vlc(vector, pmv[field][side], f_code.y));
            // The predictor may change only after both components have been coded against it.
            pmv[field][side] = vector;
        }
        return;
    }

    const motion_vector vector = mb.mv[0][side];
    const vlc x = motion_code_vlc(vector.x - pmv[0][side].x, f_code.x);
    if (mb.motion_type == frame_motion::dual_prime) {
        const vlc y = field_vertical_vlc(vector, pmv[0][side], f_code.y);
        packer.put(x.then(dmvector_vlc(mb.dmvector.x)), y.then(dmvector_vlc(mb.dmvector.y)));
    } else {
        packer.put(x, motion_code_vlc(vector.y - pmv[0][side].y, f_code.y));
    }
    // Both predictors take the one vector, so that a field macroblock coming next finds its second
    // predictor up to date.
    pmv[0][side] = pmv[1][side] = vector;
}

/// The blocks beyond the sixth are sent as plain bits.
vlc pattern_vlc(const macroblock_coding& coding) {
    // block_count must be at least 6. With 8 blocks and pattern 10110001, the table is indexed by
    // 101100 and the bits 01 follow.
    const int extra = coding.block_count - 6;
    return cbp_vlc[coding.coded_block_pattern >> extra].then(
        coding.coded_block_pattern & ((1U << extra) - 1), extra);
}

/// macroblock_modes and the quantiser, as one code.
vlc modes_vlc(const picture_parameters& picture, const mb_info& mb,
              const macroblock_coding& coding) {
    vlc bits = mb_type_vlc[type_index(picture.picture_coding_type)][mb.macroblock_type];
    if (!picture.frame_pred_frame_dct) {
        if (mb.macroblock_type & mb_interpolated) {
            bits = bits.then(static_cast<u32>(mb.motion_type), 2);
        }
        // dct_type is sent only when some block is coded; an intra pattern has all its bits set
        // and so qualifies.
        if (coding.coded_block_pattern != 0) bits = bits.then(mb.dct_type ? 1 : 0, 1);
    }
    if (mb.macroblock_type & mb_quant) {
        bits = bits.then(quantiser_scale_code(coding.quantiser, picture.q_scale_type), 5);
    }
    return bits;
}

}  // namespace

void put_macroblock_header(bit_writer& writer, const picture_parameters& picture, const mb_info& mb,
                           const macroblock_coding& coding, vector_predictors& pmv) {
    constexpr int largest_increment = addrinc_vlc.size();

    bit_packer packer(writer);
    int increment = coding.address_increment;
    // An increment equal to the table's size still has its own code, hence the strict comparison.
    // With 33 entries, 70 takes two escapes and then the code for 4. The increment must be at
    // least 1, or the index below turns negative.
    for (; increment > largest_increment; increment -= largest_increment) {
        packer.put(macroblock_escape);
    }
    packer.put(addrinc_vlc[increment - 1], modes_vlc(picture, mb, coding));
    for (const direction side : {forward, backward}) {
        if (mb.predicts(side)) append_motion_vectors(packer, mb, side, picture.f_code[side], pmv);
    }
    if (mb.macroblock_type & mb_pattern) packer.put(pattern_vlc(coding));
}

}  // namespace kovra
