// The sixteen search modes, and the mean planes that some of them keep.
#include <utility>

#include "motion/motion.h"

namespace kovra {
namespace {

/// The lines of a window of the mean map.
constexpr int block_mean_map_rows = 8;

// One row of the table. The two search columns hold the addresses of function pointers, so the
// table stores where each pointer lives and setup_motion_search reads it out.
struct search_mode {
    estimator_function macroblock_estimator;
    const block_search_function* whole_pels;
    const block_search_function* half_pels;
    int search_skip_factor;
    bool keeps_mean_planes;
    bool estimates_sads;
};

// clang-format off
constexpr search_mode search_mode_table[16] = {
    {estimate_mb_zero_motion, nullptr,                 nullptr,                         64, false, true},
    {estimate_mb_zero_motion, nullptr,                 nullptr,                         64, false, false},
    {estimate_mb_left_sad,    &search_quincunx4,       &search_quincunx4_halfpel,       64, false, true},
    {estimate_mb_left_sad,    &search_quincunx4,       &search_quincunx4_halfpel,       64, false, false},
    {estimate_mb_left_ssd,    &search_quincunx4,       &search_quincunx4_halfpel,       64, false, false},
    {estimate_mb_left_ssd,    &search_quincunx2,       &search_quincunx2_halfpel,       64, true,  false},
    {estimate_mb_blend_ssd,   &search_quincunx2,       &search_quincunx2_halfpel,       64, true,  false},
    {estimate_mb_blend_ssd,   &search_quincunx2_exact, &search_quincunx2_exact_halfpel, 64, true,  false},
    {estimate_mb_blend_ssd,   &search_quincunx2_wide,  &search_quincunx2_wide_halfpel,  64, true,  false},
    {estimate_mb_blend_ssd,   &search_checker,         &search_checker_halfpel,          8, true,  false},
    {estimate_mb_blend_ssd,   &search_checker_exact,   &search_checker_exact_halfpel,    8, true,  false},
    {estimate_mb_blend_ssd,   &search_checker_exact,   &search_checker_exact_halfpel,    8, true,  false},
    {estimate_mb_blend_ssd,   &search_dense_filtered,  &search_dense_filtered_halfpel,   8, true,  false},
    {estimate_mb_blend_ssd,   &search_dense_filtered,  &search_dense_filtered_halfpel,   8, true,  false},
    {estimate_mb_blend_ssd,   &search_dense,           &search_dense_halfpel,            8, false, false},
    {estimate_mb_blend_ssd,   &search_dense,           &search_dense_halfpel,            8, false, false},
};
// clang-format on

}  // namespace

bool setup_motion_search(motion_state& motion, const motion_settings& settings,
                         const picture_geometry& geometry, kernel_table& kernels,
                         const host_services& host) {
    // The flags are masked with 0x1E and shifted right by one, so the index is always 0 to 15 and
    // needs no range check. Flags of 0x0D give mode 6 with the half pel bit set, and so
    // search_quincunx2_halfpel.
    const search_mode& mode = search_mode_table[settings.search_mode()];
    const block_search_function* const search =
        settings.halfpel_bit() ? mode.half_pels : mode.whole_pels;
    motion.settings = settings;
    motion.macroblock_estimator = mode.macroblock_estimator;
    // Modes 0 and 1 have null in both columns, so the address must be tested before it is
    // followed.
    motion.block_search = search ? *search : nullptr;
    motion.search_skip_factor = mode.search_skip_factor;
    motion.predictor = select_mb_predictor(geometry, host);
    // This overwrites the caller's table in place: everything that later calls through these three
    // entries gets the estimates too.
    if (mode.estimates_sads) {
        kernels.sad_16x8_limit = kernels.sad_16x8_estimate;
        kernels.sad_16x16_limit = kernels.sad_16x16_estimate;
        kernels.sad_triple = kernels.sad_triple_estimate;
    }
    // The buffers are left as they were, so they read as null in these modes only if they were
    // null on entry.
    if (!mode.keeps_mean_planes) return true;
    for (host_ptr<u8[]>& plane : motion.mean_plane_buffers) {
        // One byte for each luma pixel, because the means of both fields are interleaved line by
        // line at the luma stride.
        plane = host_new_array<u8>(host,
                                   static_cast<std::size_t>(geometry.width16) * geometry.height16);
        if (!plane) return false;
    }
    return true;
}

u8* next_mean_plane(motion_state& motion) {
    auto& [older, newer] = motion.mean_plane_buffers;
    // Only the pointers change places. The buffer handed out still holds the older reference's
    // means until it is rebuilt, and the other plane stays intact in slot 0.
    std::swap(older, newer);
    return newer.get();
}

int mean_plane_rows(const picture_geometry& geometry) {
    // A window covers eight field lines, so the last seven lines of a field cannot start one. With
    // height16 at 480, a field has 240 lines and 233 window positions.
    return geometry.height16 / 2 - (block_mean_map_rows - 1);
}

void build_mean_plane_rows(u8* plane, const u8* luma, const picture_geometry& geometry,
                           const kernel_table& kernels, int first, int end) {
    // Each call has its own scratch on the stack, which lets parts of a plane be built at once. It
    // is sized for max_width16, so width16 must not exceed that.
    std::array<u16, mean_map_scratch_rows * max_width16> scratch;
    const int width = geometry.width16;
    const std::ptrdiff_t start = std::ptrdiff_t{2} * width * first;
    // Even lines get the means of the top field's blocks, odd lines those of the bottom field's.
    for (const int field : {0, width}) {
        // The last window needs seven lines beyond its first, so rows 0 to 15 take 23 field lines
        // of luma. Neighbouring parts therefore read some of the same lines.
        kernels.block_mean_map(plane + start + field, luma + start + field, 2 * width, width,
                               end - first + block_mean_map_rows - 1, scratch.data());
    }
}

}  // namespace kovra
