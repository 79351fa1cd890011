// The spiral and the block searches on their own, then all sixteen modes in whole runs.
#include <gmock/gmock.h>

#include "motion/bands.h"
#include "motion/motion.h"
#include "motion/spiral.h"
#include "support/decoders.h"
#include "support/processor.h"

namespace kovra::test {
namespace {

// Collects what the spiral offers over enough turns and compares it with a plain scan of the
// window. Duplicates are kept in the list, so a place offered twice fails just as a missing one
// does.
template <lattice Lattice>
void expect_each_place_once(xy centre, const search_window& window) {
    std::vector<std::pair<int, int>> offered, expected;
    spiral<Lattice> path(centre, window);
    // The reach is the distance to the farthest side, and a turn is made for each distance from 0.
    // From {3, 2} in the window {3, 2} to {17, 11} it is max(0, 0, 14, 9) = 14, which makes 15
    // turns.
    const int reach = std::max({centre.x - window.least.x, centre.y - window.least.y,
                                window.most.x - centre.x, window.most.y - centre.y});
    for (int turn = 0; turn <= reach; ++turn)
        path.turn([&](xy place) { offered.emplace_back(place.x, place.y); });
    for (int x = window.least.x; x <= window.most.x; ++x) {
        for (int y = window.least.y; y <= window.most.y; ++y) {
            // Membership is tested on absolute coordinates, not on the distance from the centre,
            // so the same places are expected from every start in the window.
            if (y % Lattice.line_step == 0 && (x - y) % Lattice.period == 0)
                expected.emplace_back(x, y);
        }
    }
    // The scan already yields pairs ordered by x and then y, so only the offered list needs
    // sorting.
    std::ranges::sort(offered);
    ASSERT_EQ(offered, expected) << "from " << centre.x << ", " << centre.y;
}

TEST(Spiral, OffersEachPlaceOfAClippedWindowOnce) {
    // After a general window come the degenerate ones: a single row, a single column and a single
    // place.
    for (const search_window& window :
         {search_window{{3, 2}, {17, 11}}, {{0, 4}, {9, 4}}, {{8, 0}, {8, 9}}, {{0, 0}, {0, 0}}}) {
        for (int x = window.least.x; x <= window.most.x; ++x) {
            for (int y = window.least.y; y <= window.most.y; ++y) {
                expect_each_place_once<every_position>({x, y}, window);
                expect_each_place_once<checkerboard>({x, y}, window);
                expect_each_place_once<quincunx_of_2>({x, y}, window);
                expect_each_place_once<quincunx_of_4>({x, y}, window);
            }
        }
    }
}

/// Estimates the middle macroblock of a P picture whose fields are those of the reference, moved.
mb_info estimate_shifts(int mode, const std::array<xy, 2>& field_shifts) {
    // 96 by 96 pixels are 6 by 6 macroblocks, hence the 36 entries in the arrays below and index 3
    // * 6 + 3 for column 3 of row 3.
    constexpr picture_geometry geometry = make_geometry(96, 96, false, chroma_sampling::yuv420);
    const bool is_frame_shift = field_shifts[0] == field_shifts[1];
    picture reference = make_clip(96, 96, {{.grain = 0}})[0];
    alignas(32) std::array<u8, 96 * 144> current{};
    for (int i = 96 * 16; i < 96 * 80; ++i) {
        // Even lines take the first shift and odd lines the second. Vertical shifts count frame
        // lines, so the fields stay apart only while y is 0, as it is in the test with unequal
        // shifts.
        const xy shift = field_shifts[i / 96 % 2];
        // Shifts are in half pixels. The arithmetic shift rounds down and the low bit adds the
        // half back: -7 gives -4 whole pixels and right = 1, thus -3.5.
        const u8* const from = &reference.samples[i + (shift.y >> 1) * 96 + (shift.x >> 1)];
        const int right = shift.x & 1;
        const int below = (shift.y & 1) * 96;
        // One formula serves all cases. Without a half step the four terms are the same sample and
        // come out unchanged; with one, the result is the rounded mean of two.
        current[i] = (from[0] + from[right] + from[below] + from[below + right] + 2) / 4;
    }

    const host_services services = {.malloc = std::malloc, .free = std::free};
    kernel_table kernels = kernels_for(cpu_mmx);
    motion_state motion{};
    EXPECT_TRUE(setup_motion_search(motion, {mode << 1 | 1, 0, true, true, false, 1}, geometry,
                                    kernels, services));
    const planes past = {&reference.at(0, 0, 0), &reference.at(1, 0, 0), &reference.at(2, 0, 0)};
    u8* const mean_plane = next_mean_plane(motion);
    // Where no mean plane is handed out, the null pointer goes on into the forward picture as it
    // is.
    if (mean_plane != nullptr) {
        build_mean_plane_rows(mean_plane, past.y, geometry, kernels, 0, mean_plane_rows(geometry));
    }
    // Only luma is moved; the current picture borrows its chroma from the reference.
    const picture_set pictures = {.forward_picture = {past, past, mean_plane},
                                  .current_picture = {{current.data(), past.cb, past.cr}}};
    alignas(32) std::array<u8, 96 * 144> predictions{};
    macroblock_arrays macroblocks = {host_new_array<mb_info>(services, 36),
                                     host_new_array<mb_P_info>(services, 36), predictions.data()};
    picture_parameters parameters = {.picture_coding_type = picture_type::p,
                                     .prediction_kind = prediction::forward_only,
                                     .search_range = {{{15, 15}}},
                                     .frame_pred_frame_dct = is_frame_shift};
    set_f_code(parameters, forward, {3, 3}, false);
    const motion_context context = {services, geometry, kernels, pictures, macroblocks};
    EXPECT_TRUE(start_picture_motion(motion, context, parameters));
    band_results results{};
    const picture_search search = search_for(motion, context, parameters);
    // The whole picture is estimated in raster order between the start and finish calls, although
    // a single macroblock is returned.
    for (int row = 0; row < geometry.mb_height; ++row) {
        for (int column = 0; column < geometry.mb_width; ++column)
            estimate_band_macroblock(motion, context, search, column, row, row > 0, results);
    }
    finish_picture_motion(motion, parameters, results);
    return macroblocks.mb_info_array[3 * 6 + 3];
}

TEST(Search, FindsWholeAndHalfPelShifts) {
    for (int mode = 3; mode < 16; ++mode) {
        // The shifts cover whole pixels, a half step in x, one in y, and one in both. Modes 3 and
        // 4 skip the last two, which leaves {5, 0} as their only half step.
        for (const xy shift : {xy{8, -4}, {-10, 6}, {5, 0}, {-2, 7}, {-7, -3}}) {
            if (mode < 5 && (shift.y & 1) != 0) continue;  // The sparsest search is not so sure.
            const motion_vector found = estimate_shifts(mode, {shift, shift}).mv[0][forward];
            EXPECT_EQ(std::pair(+found.x, +found.y), std::pair(shift.x, shift.y))
                << "mode " << mode;
        }
    }
}

TEST(Search, FieldsMovingApartArePredictedAsFields) {
    for (int mode = 4; mode < 16; ++mode) {
        // The even lines move by 3 pixels and the odd ones by -2, so no single frame vector can
        // match both fields.
        const mb_info mb = estimate_shifts(mode, {{{6, 0}, {-4, 0}}});
        EXPECT_EQ(mb.motion_type, frame_motion::field) << "mode " << mode;
        EXPECT_EQ(std::pair(+mb.mv[0][forward].x, +mb.mv[1][forward].x), std::pair(6, -4))
            << "mode " << mode;
    }
}

TEST(Search, TheLongestVectorsOfBothSyntaxesDecode) {
    for (const auto& [video_type, f_code] :
         {std::pair{video_type_mpeg1, 7}, {video_type_mpeg2, 9}}) {
        encode_job job{preset(video_type, 1920, 32)};
        job.settings.level = level_high;
        set_fixed_quantiser(job.settings, 4);
        set_search_mode(job.settings, 15, true);
        job.settings.p_frame_distance = 1;
        // The range is in whole pixels: 511 for f_code 7 and 2047 for f_code 9. One less than 4 <<
        // f_code is needed because the positive end of the vector range is exclusive.
        const int range = (4 << f_code) - 1;
        job.settings.motion_data[0] = {f_code, 1, range, 1};
        // The pan is 153.3 or 614.1 pixels per frame, long but still less than the picture's
        // width, so that matching content remains.
        const clip frames = make_clip(1920, 32, {{.frames = 3, .pan_x = range * 0.3, .pan_y = 0}});
        encode_and_verify(job, frames);
    }
}

// Carries nothing but the mode number.
class SearchMode : public testing::TestWithParam<int> {};

TEST_P(SearchMode, FollowsFastMotionAcrossTheEdgesAtEveryLevel) {
    const int mode = GetParam();
    // Variants 0, 2 and 4 are interlaced, 2 and 3 set me_ahead, 3 alone passes false to
    // set_search_mode, and 4 shrinks the picture to a single macroblock.
    for (int variant = 0; variant < 5; ++variant) {
        SCOPED_TRACE(variant);
        const bool interlaced = variant % 2 == 0;
        const int size = variant == 4 ? 16 : 112;
        encode_job job{preset(video_type_mpeg2, size, size), mmx_mode_sse2};
        if (!interlaced) set_progressive(job.settings);
        set_fixed_quantiser(job.settings, 6);
        set_search_mode(job.settings, mode, variant != 3);
        job.settings.me_ahead = variant / 2 % 2;
        // Far more than the ranges need, so that predicted centres can carry vectors beyond them.
        for (motion_data_entry& entry : job.settings.motion_data)
            entry.forw_hor_f_code = entry.back_hor_f_code = 6;
        // Two scenes with different seeds put a cut after the seventh picture, and the pan changes
        // direction there.
        const clip frames = make_clip(
            size, size,
            {{.frames = 7, .pan_x = 11.5, .pan_y = -6, .interlaced = interlaced},
             {.frames = 6, .seed = 2, .pan_x = -19, .pan_y = 9.5, .interlaced = interlaced}});
        const encode_result result = encode_and_verify(job, frames);

        // Modes 0 and 2 have still been decoded and verified above; they are excused only from
        // giving the same bytes at each level.
        if (mode == 0 || mode == 2) continue;  // These estimate their SADs.
        for (const int level : {mmx_mode_mmx, mmx_mode_sse}) {
            job.mmx_mode = level;
            // Equality with a stream that has already been verified makes a second round of
            // decoding unnecessary.
            EXPECT_TRUE(encode(job, frames).stream == result.stream) << "level " << level;
        }
    }
}

// The end of the range is exclusive, so the modes are 0 to 15.
INSTANTIATE_TEST_SUITE_P(Motion, SearchMode, testing::Range(0, 16));

}  // namespace
}  // namespace kovra::test
