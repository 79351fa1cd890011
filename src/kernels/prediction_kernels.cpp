// The four groups of prediction kernels.
#include "kernels/prediction_kernels.h"

#include "kernels/cpu.h"
#include "kernels/plain/plain_kernels.h"
#include "kernels/simd/halfpel.h"

namespace kovra {
namespace {

// Never defined: it is only a tag that picks the specialisation of `predictor` without registers.
struct plain_level;

template <class Level, bool XHalf, bool YHalf, bool Average>
struct predictor {
    using bytes = simd::bytes<Level>;

    /// One register wide, or half of one.
    template <bool Whole>
    KOVRA_INLINE static void strip(const u8* source, u8* target, int height, int source_stride,
                                   int target_stride) {
        const auto load = [](const u8* from) KOVRA_INLINE_LAMBDA {
            return Whole ? bytes::load(from) : bytes::load_half(from);
        };
        // Source and target advance by their own strides, so the two may belong to pictures of
        // different layout.
        for (int y = 0; y < height; ++y, source += source_stride, target += target_stride) {
            // The loader takes offsets from the current line's start, which lets one body serve
            // whole and half registers alike.
            bytes samples = simd::interpolate<XHalf, YHalf>(
                [&](int offset) KOVRA_INLINE_LAMBDA { return load(source + offset); },
                source_stride);
            // Averaging comes after the interpolation and uses what the target holds, so the other
            // prediction must have been written there first.
            if constexpr (Average) samples = average(samples, load(target));
            Whole ? samples.store(target) : samples.store_half(target);
        }
    }

    static void run(const u8* source, u8* target, int width, int height, int source_stride,
                    int target_stride) {
        // A whole store would write beyond the right edge of a block narrower than the register.
        // With 16-byte registers, a width of 8 goes this way.
        if (width < Level::width) {
            return strip<false>(source, target, height, source_stride, target_stride);
        }
        // Each strip runs the full height before the next begins. The width must be a multiple of
        // the register's, or the last strip would write past the block.
        for (int x = 0; x < width; x += Level::width) {
            strip<true>(source + x, target + x, height, source_stride, target_stride);
        }
    }
};

template <bool XHalf, bool YHalf, bool Average>
struct predictor<plain_level, XHalf, YHalf, Average> {
    static void run(const u8* source, u8* target, int width, int height, int source_stride,
                    int target_stride) {
        for (int y = 0; y < height; ++y, source += source_stride, target += target_stride) {
            for (int x = 0; x < width; ++x) {
                // The source pointer has already moved to the current line, so the offset is just
                // the column. The template's flags serve as the half-pixel steps of 0 or 1.
                const int sample = halfpel_sample({source, XHalf, YHalf}, x, source_stride);
                // The mean rounds up: 10 in the target and a sample of 13 give 12.
                target[x] = static_cast<u8>(Average ? (target[x] + sample + 1) >> 1 : sample);
            }
        }
    }
};

// clang-format off
#define KOVRA_PREDICTION_GROUP(suffix, level)                                           \
    constexpr auto pred_put_full_##suffix = predictor<level, false, false, false>::run; \
    constexpr auto pred_avg_full_##suffix = predictor<level, false, false, true>::run;  \
    constexpr auto pred_put_v_##suffix    = predictor<level, false, true,  false>::run; \
    constexpr auto pred_avg_v_##suffix    = predictor<level, false, true,  true>::run;  \
    constexpr auto pred_put_h_##suffix    = predictor<level, true,  false, false>::run; \
    constexpr auto pred_avg_h_##suffix    = predictor<level, true,  false, true>::run;  \
    constexpr auto pred_put_hv_##suffix   = predictor<level, true,  true,  false>::run; \
    constexpr auto pred_avg_hv_##suffix   = predictor<level, true,  true,  true>::run;  \
    constexpr prediction_group group_##suffix = {                                       \
        pred_put_full_##suffix, pred_avg_full_##suffix, pred_put_v_##suffix,  pred_avg_v_##suffix, \
        pred_put_h_##suffix,    pred_avg_h_##suffix,    pred_put_hv_##suffix, pred_avg_hv_##suffix};

// The group lists its members in the order that prediction_slot computes. A horizontal half step
// with averaging is 4 + 1 = 5, the place of pred_avg_h; changing one side alone would run the
// wrong kernel.
KOVRA_PREDICTION_GROUP(c, plain_level)
KOVRA_PREDICTION_GROUP(mmx, simd::mmx)
KOVRA_PREDICTION_GROUP(3dnow, simd::amd_3dnow)
KOVRA_PREDICTION_GROUP(sse, simd::sse)
// clang-format on

}  // namespace

// select_prediction_group uses these positions as plain numbers, so the order here and the indices
// there have to change together.
const std::array<prediction_group, 4> prediction_kernel_table = {group_c, group_mmx, group_3dnow,
                                                                 group_sse};

// Tests the features from the best group down, so a processor with both 3DNow! and the MMX
// extensions gets the last group. Each call probes the processor again, but the reference stays
// valid, since it points into a table of static lifetime.
const prediction_group& select_prediction_group() {
    const u32 flags = probe_cpu_flags();
    if (flags & (cpu_mmxext | cpu_3dnowext)) return prediction_kernel_table[3];
    if (flags & cpu_3dnow) return prediction_kernel_table[2];
    return prediction_kernel_table[flags & cpu_mmx ? 1 : 0];
}

}  // namespace kovra
