// Frame, field and dual-prime prediction.
#include "picture/prediction.h"

namespace kovra {
namespace {

// Forms a macroblock's prediction from rebuilt reference planes, as one or more rectangular reads
// that land in a 16-sample-wide target. predict_macroblock chooses references and motion type,
// reference_predictor describes each frame or field read as a prediction_part, and predict_planes
// turns a part into one luma and two chroma kernel calls. Later reads for the same lines average
// with what earlier ones stored, so the first must run with `average` false. select_mb_predictor
// has to supply the kernels, the chroma variant and the stride beforehand.
template <bool HalfHeightChroma>
void predict_planes(const prediction_group& kernels, const planes& target, const planes& source,
                    const prediction_part& part) {
    const auto [x, y] = part.place;
    const auto [dx, dy] = part.vector;
    // Vectors count half samples. The shift rounds down, so the odd bit left over is a half step
    // right or down even for negative vectors: dx = -3 starts 2 samples left and adds a half,
    // which is -1.5.
    const int luma = part.source_offset + (y + (dy >> 1)) * part.source_stride + x + (dx >> 1);
    kernels[prediction_slot(dx, dy, part.average)](source.y + luma, target.y + part.target_offset,
                                                   16, part.lines, part.source_stride,
                                                   part.target_stride);

    // Chroma vectors are halved toward zero (13818-2, 7.6.3.7).
    constexpr int divisor = HalfHeightChroma ? 2 : 1;
    // Division differs from a shift for odd negative values: dx = -3 gives cx = -1, half a chroma
    // sample left, where a shift would give -2, a whole one. At full chroma height the divisor 1
    // leaves dy as it is.
    const int cx = dx / 2;
    const int cy = dy / divisor;
    const int stride = part.source_stride / 2;
    // A bottom field's offset is one luma stride, and half of it is exactly one chroma stride, so
    // the same part serves all three planes.
    const int chroma =
        (part.source_offset + x) / 2 + (cx >> 1) + (y / divisor + (cy >> 1)) * stride;
    const prediction_kernel kernel = kernels[prediction_slot(cx, cy, part.average)];
    for (u8* planes::*plane : {&planes::cb, &planes::cr}) {
        kernel(source.*plane + chroma, target.*plane + part.target_offset / 2, 8,
               part.lines / divisor, stride, part.target_stride / 2);
    }
}

constexpr auto predict_mb_420 = predict_planes<true>;
constexpr auto predict_mb_422 = predict_planes<false>;

/// The vectors with which the top and the bottom field see the other parity (13818-2, 7.6.3.6).
std::array<xy, 2> dual_prime_vectors(xy vector, motion_vector dmvector, bool top_field_first) {
    // The transmitted vector spans two field periods, so it is scaled by fields / 2 with halves
    // rounded away from zero: for 3 fields, 5 becomes 8 and -5 becomes -8. A bottom line lies half
    // a field line below the top line of the same number, which `parity_shift` makes up for.
    const auto derived = [&](int fields, int parity_shift) {
        const auto scaled = [fields](int part) {
            return (fields * part + (part > 0 ? 1 : 0)) >> 1;
        };
        return xy{scaled(vector.x) + dmvector.x, scaled(vector.y) + dmvector.y + parity_shift};
    };
    // The field shown first is one period from the opposite parity of the reference, the other
    // field three.
    return {derived(top_field_first ? 1 : 3, -1), derived(top_field_first ? 3 : 1, +1)};
}

/// The predictions of one macroblock from one reference.
struct reference_predictor {
    const macroblock_predictor& predictor;
    const planes& target;
    const planes& reference;
    xy place;

    void frame(motion_vector vector, bool average) const {
        // The braces fill prediction_part by position, so its member order must not change without
        // these two lists.
        predictor.predict_macroblock_planes(*predictor.active_prediction_group, target, reference,
                                            {0,
                                             prediction_luma_stride,
                                             0,
                                             predictor.luma_stride,
                                             16,
                                             place,
                                             {vector.x, vector.y},
                                             average});
    }

    /// `vector` is in field lines.
    void field(int target_field, int source_field, xy vector, bool average) const {
        predictor.predict_macroblock_planes(*predictor.active_prediction_group, target, reference,
                                            {target_field * prediction_luma_stride,
                                             2 * prediction_luma_stride,
                                             source_field * predictor.luma_stride,
                                             2 * predictor.luma_stride,
                                             8,
                                             {place.x, place.y / 2},
                                             vector,
                                             average});
    }

    void fields(const mb_info& mb, direction side, bool average) const {
        for (int parity = 0; parity < 2; ++parity) {
            // The stored vertical component is on the frame's scale, so it is halved for field
            // lines: 6 becomes 3.
            const motion_vector vector = mb.mv[parity][side];
            field(parity, mb.motion_vertical_field_select[parity][side], {vector.x, vector.y >> 1},
                  average);
        }
    }

    void dual_prime(const mb_info& mb, bool top_field_first) const {
        const xy vector = {mb.mv[0][forward].x, mb.mv[0][forward].y >> 1};
        const auto opposite = dual_prime_vectors(vector, mb.dmvector, top_field_first);
        // Each target field is stored from the same parity first, then averaged with the opposite
        // one.
        for (int parity = 0; parity < 2; ++parity) {
            field(parity, parity, vector, false);
            field(parity, 1 - parity, opposite[parity], true);
        }
    }
};

}  // namespace

macroblock_predictor select_mb_predictor(const picture_geometry& geometry,
                                         const host_services& host) {
    // The stride taken here is the macroblock-aligned width, so the reference planes must be laid
    // out with it.
    return {&select_prediction_group(),
            geometry.chroma_format == chroma_sampling::yuv420 ? predict_mb_420 : predict_mb_422,
            geometry.width16, host.wrn_printf};
}

void predict_macroblock(const macroblock_predictor& predictor, const planes& target,
                        const picture_set& pictures, const picture_parameters& picture,
                        const mb_info& mb, xy place) {
    // A P macroblock without motion compensation holds a zero frame vector.
    const bool looks_forward =
        mb.predicts(forward) || picture.picture_coding_type == picture_type::p;
    if (looks_forward) {
        const reference_predictor past = {predictor, target, pictures.forward_picture.recon_planes,
                                          place};
        switch (mb.motion_type) {
            case frame_motion::frame: past.frame(mb.mv[0][forward], false); break;
            case frame_motion::field: past.fields(mb, forward, false); break;
            case frame_motion::dual_prime: past.dual_prime(mb, picture.top_field_first); break;
            default: predictor.wrn_printf("V021:Invalid motion_type");
        }
    }
    // After an unknown motion type the forward part has written nothing, yet a backward prediction
    // would still be averaged.
    if (!mb.predicts(backward)) return;
    const reference_predictor future = {predictor, target, pictures.backward_picture.recon_planes,
                                        place};
    if (mb.motion_type == frame_motion::frame) {
        // Averaging is right only when a forward prediction already fills the target; a purely
        // backward macroblock must overwrite what is there.
        future.frame(mb.mv[0][backward], looks_forward);
    } else {
        future.fields(mb, backward, looks_forward);
    }
}

}  // namespace kovra
