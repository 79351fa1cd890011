// Every input layout, mode and level against a model that works pixel by pixel.
#include "convert_in/convert_in.h"

#include <gtest/gtest.h>

#include "kernels/row_routines.h"
#include "support/decoders.h"
#include "support/guarded_bytes.h"
#include "support/processor.h"

namespace kovra::test {
namespace {

// Checks convert_input_picture by computing the same planes with a slow scalar model and comparing
// the whole target. expect_model makes a random source for one layout, mode and width, and lets
// model_packed or model_planar write the expected planes, which model_field_drop then reworks if a
// field is dropped. The conversion runs at each runnable level on a fresh copy of the same
// starting target. Fixed colours check the model itself, the row copies are tested alone, and a
// last test encodes and decodes one red frame per layout. The generators have fixed seeds, so a
// failure repeats.
enum class kind { rgb, studio_rgb, vuya, yuy2, uyvy, i420, yv12 };

struct layout {
    u32 fourcc;
    int pixel_bytes;
    kind family;
    // When set, the model limits luma to 16..235 and chroma to 16..240; it is read for the
    // two-byte layouts alone.
    bool clamps = false;
};

constexpr layout layouts[] = {{fourcc_bgr4, 4, kind::rgb},
                              {fourcc_bgra, 4, kind::rgb},
                              {fourcc_bgr3, 3, kind::rgb},
                              {fourcc_r32c, 4, kind::studio_rgb},
                              {fourcc_r24c, 3, kind::studio_rgb},
                              {fourcc_vuya, 4, kind::vuya},
                              {fourcc_yuy2, 2, kind::yuy2, true},
                              {fourcc_yuyv, 2, kind::yuy2, true},
                              {fourcc_uyvy, 2, kind::uyvy, true},
                              {fourcc_yuy2_unclamped, 2, kind::yuy2},
                              {fourcc_uyvy_unclamped, 2, kind::uyvy},
                              {fourcc_i420, 1, kind::i420},
                              {fourcc_yv12, 1, kind::yv12}};

// Luma in units of 1/64, from bytes in the order blue, green, red. Each product is cut down before
// the sum, and that order matters for exact equality: white gives 1860 + 9580 + 4880 = 16320,
// which is 255 * 64.
int luma_sum(const u8* bgr) {
    return (bgr[0] * 7471 >> 10) + (bgr[1] * 19237 >> 9) + (bgr[2] * 19597 >> 10);
}

int model_luma(const layout& format, const u8* pixel) {
    switch (format.family) {
        // Scales full-range luma into 16..235 with five fraction bits left; 528 is the offset 16 *
        // 32 plus 16 for rounding. White: 16320 becomes 7008, and (7008 + 528) >> 5 is 235.
        case kind::rgb: return ((luma_sum(pixel) * 28142 >> 16) + 528) >> 5;
        case kind::studio_rgb: return (luma_sum(pixel) + 32) >> 6;
        case kind::vuya: return pixel[2];
        default: break;
    }
    const int value = pixel[format.family == kind::uyvy ? 1 : 0];
    return format.clamps ? std::clamp(value, 16, 235) : value;
}

/// Of plane 1 or 2, from the pixel pair `a` and, for 4:2:0, the pair `b` in the lower row.
int model_chroma(const layout& format, int plane, const u8* a, const u8* b) {
    const int next = format.pixel_bytes;
    if (format.family == kind::vuya) {
        // Cr is byte 0 and Cb byte 1 of a pixel. The mean of four samples is rounded, while the
        // mean of two is cut down, so the two cases cannot share one formula.
        const int at = 2 - plane;
        return b ? (a[at] + a[at + 4] + b[at] + b[at + 4] + 2) >> 2 : (a[at] + a[at + 4]) >> 1;
    }
    if (format.pixel_bytes == 2) {
        // Cb and Cr lie two bytes apart in the four bytes of a pair: at 1 and 3 for YUY2, at 0 and
        // 2 for UYVY.
        const int at = 2 * plane - (format.family == kind::uyvy ? 2 : 1);
        const auto sample = [&](const u8* pair) {
            return format.clamps ? std::clamp<int>(pair[at], 16, 240) : pair[at];
        };
        // Without a lower row the sample is averaged with itself and comes out unchanged. Clamping
        // comes before averaging.
        return (sample(a) + sample(b ? b : a)) >> 1;
    }
    const int at = 2 * plane - 2;
    // Blue minus luma for plane 1, red minus luma for plane 2, summed over the two pixels in units
    // of 1/64. With a lower row both sums are halved first, so one set of scales serves 4:2:2 and
    // 4:2:0.
    int difference = 64 * (a[at] + a[at + next]) - luma_sum(a) - luma_sum(a + next);
    if (b)
        difference = (difference >> 1) + 32 * (b[at] + b[at + next]) -
                     ((luma_sum(b) + luma_sum(b + next)) >> 1);
    const int scales[2][2] = {{16244, 20530}, {18914, 23906}};
    const int scale = scales[format.family == kind::rgb ? 0 : 1][plane - 1];
    // 8224 is the chroma centre 128 * 64 plus 32 for rounding. The clamp is needed for studio RGB
    // outside its nominal range: blue 255 alone reaches 258 before it.
    return std::clamp(((difference * scale >> 16) + 8224) >> 6, 0, 255);
}

struct mode {
    bool is_422, progressive, field_drop;
};

/// A picture with 56 x 16 samples of room, of which a conversion may write `width` x `height`.
struct target_picture {
    // The chroma planes have 4:2:2 room even when the view is 4:2:0. Widths up to 48 and heights
    // up to 13 leave a margin on the right and below, where stray writes show up in the
    // comparison.
    picture samples{56, 16, true};
    int width, height;

    planar_picture view(const mode& how) {
        return {{&samples.at(0, 0, 0), &samples.at(1, 0, 0), &samples.at(2, 0, 0)},
                56,
                width,
                height,
                how.is_422 ? chroma_sampling::yuv422 : chroma_sampling::yuv420};
    }
};

void model_packed(target_picture& target, const layout& format, const host_picture& source,
                  const mode& how) {
    // The picture is cut from the middle of a wider source. Two-byte layouts round the offset down
    // to even so that a chroma pair is not split: 7 spare pixels give 3, then 2.
    const int crop = (source.width - target.width) / 2 & (format.pixel_bytes == 2 ? ~1 : ~0);
    const auto pixel = [&](int x, int y) {
        return source.source + y * source.stride + (crop + x) * format.pixel_bytes;
    };
    // Rows that are converted together: one for 4:2:2, two for progressive 4:2:0, four when fields
    // are kept apart or one is dropped. Rows left over after the last whole group keep their old
    // contents, as does an odd last column.
    const int group = how.is_422 ? 1 : how.progressive && !how.field_drop ? 2 : 4;
    for (int y = 0; y < target.height / group * group; ++y) {
        // A dropped field leaves the top field, which takes the place of the frame.
        const int upper = how.is_422 ? y : group == 2 ? y & ~1 : how.field_drop ? y & ~3 : y & ~2;
        // Interlaced rows 4 and 6 make chroma row 2, and rows 5 and 7 make row 3. With a dropped
        // field only the even chroma rows are written here, and model_field_drop fills in the odd
        // ones.
        const int row = how.is_422 ? y : group == 2 ? y / 2 : y / 4 * 2 + upper % 2;
        for (int x = 0; x < target.width / 2 * 2; ++x) {
            target.samples.at(0, x, y) = model_luma(format, pixel(x, y));
            const u8* const lower = how.is_422 ? nullptr : pixel(x & ~1, upper + group / 2);
            for (const int plane : {1, 2})
                target.samples.at(plane, x / 2, row) =
                    model_chroma(format, plane, pixel(x & ~1, upper), lower);
        }
    }
}

// Row `row` of 4:2:2 chroma made from `rows` rows of 4:2:0, of which there must be at least one.
// Progressive rows weigh the nearest source row by three and the next nearest by one: row 5 is (3
// * s2 + s3 + 2) >> 2. At the edges the neighbour is the row itself.
int upsampled(const std::function<int(int)>& source, int row, int rows, bool progressive) {
    if (progressive)
        return (3 * source(row / 2) + source(std::clamp(row / 2 + row % 2 * 2 - 1, 0, rows - 1)) +
                2) >>
               2;
    if (row < 2 || rows == 1) return source(std::min(row, rows - 1));
    // Steps by two to stay within one field: rows 2 and 4 both average source rows 0 and 2, and
    // rows 3 and 5 average 1 and 3. The last row of a field stands alone.
    const int above = (row - 2) / 4 * 2 + row % 2;
    return (source(above) + source(above + 2 < rows ? above + 2 : above) + 1) >> 1;
}

void model_planar(target_picture& target, const layout& format, const host_picture& source,
                  const mode& how) {
    const int crop = (source.width - target.width) / 2;
    for (int y = 0; y < target.height; ++y)
        std::copy_n(source.source + y * source.stride + crop, target.width,
                    &target.samples.at(0, 0, y));
    const int rows = target.height / 2;
    for (const int plane : {1, 2}) {
        // I420 stores Cb first and YV12 stores Cr first; the second plane begins after half the
        // source's height, not the target's.
        const int before = (plane == 1) == (format.family == kind::i420) ? 0 : source.height / 2;
        for (int x = 0; x < target.width / 2; ++x) {
            const auto at = [&](int row) -> int {
                return source.source[source.stride * source.height +
                                     (before + row) * (source.stride / 2) + crop / 2 + x];
            };
            for (int y = 0; y < (how.is_422 ? 2 * rows : rows); ++y)
                target.samples.at(plane, x, y) =
                    how.is_422 ? upsampled(at, y, rows, how.progressive) : at(y);
        }
    }
}

// Replaces each odd line by the rounded mean of its neighbours, or by the line above at the
// bottom. It reads even lines only, so it can work in place.
void model_field_drop(const planar_picture& target) {
    for (const plane_view& plane : plane_views(target)) {
        for (int y = 1; y < plane.height; y += 2) {
            const u8* const below = plane.line(y + 1 < plane.height ? y + 1 : y - 1);
            for (int x = 0; x < plane.width; ++x)
                plane.line(y)[x] = (plane.line(y - 1)[x] + below[x] + 1) >> 1;
        }
    }
}

void expect_model(const layout& format, const mode& how, int width, std::mt19937& random) {
    const bool is_planar = format.pixel_bytes == 1;
    // Dropping a field is tested with heights in multiples of four and without cropping; the other
    // modes take any height from 0 to 13.
    const int height = static_cast<int>(how.field_drop ? random() % 4 * 4 : random() % 14);
    const int source_width =
        width + static_cast<int>(how.field_drop ? 0 : random() % 2 * (random() % 8));
    const int source_height = height + static_cast<int>(random() % 3);
    const int stride = source_width * format.pixel_bytes;
    // The size has no spare bytes, so it must follow the layout exactly: planar sources add two
    // chroma planes of stride / 2 by half the height, both rounded down.
    const guarded_bytes memory(
        stride * source_height + (is_planar ? stride / 2 * (source_height & ~1) : 0), random);
    host_picture source = {memory.data(), stride, source_width, source_height, format.fourcc};
    // Half of the packed sources are stored bottom-up, with a pointer to the last row and a
    // negative stride. Planar ones cannot be, because their chroma is found from stride * height,
    // and an empty picture has no last row.
    if (!is_planar && source_height > 0 && random() % 2 == 0) {
        source.source += (source_height - 1) * stride;
        source.stride = -stride;
    }

    target_picture before{.width = how.field_drop ? width & ~1 : width, .height = height};
    // Random bytes fill the margin too. The model starts from the same bytes, so whatever it
    // leaves alone the conversion must leave alone as well.
    std::ranges::generate(before.samples.samples, std::ref(random));
    target_picture expected = before;
    (is_planar ? model_planar : model_packed)(expected, format, source, how);
    if (how.field_drop) model_field_drop(expected.view(how));
    for (const u32 level : runnable_levels()) {
        target_picture actual = before;
        ASSERT_TRUE(convert_input_picture(actual.view(how), source,
                                          {level, how.progressive, how.field_drop}));
        ASSERT_TRUE(actual.samples == expected.samples)
            << "flags " << level << ", " << width << " x " << height;
    }
}

TEST(InputConversion, EveryLayoutModeAndLevelEqualsTheModel) {
    std::mt19937 random(1);
    for (const layout& format : layouts) {
        // The bits of the number are, from the lowest, 4:2:2, progressive and field drop.
        for (int bits = 0; bits < 8; ++bits) {
            SCOPED_TRACE(testing::Message() << "layout " << &format - layouts << ", mode " << bits);
            for (int width = 0; width <= 48; ++width) {
                ASSERT_NO_FATAL_FAILURE(expect_model(
                    format, {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}, width, random));
            }
        }
    }
}

TEST(InputConversion, TheModelGivesTheColoursOfBt601) {
    using colour = std::array<int, 3>;
    const auto converted = [](kind family, u8 b, u8 g, u8 r) {
        const layout format = {0, 3, family};
        const u8 pair[] = {b, g, r, b, g, r};
        // Plane 1 is computed with a lower row and plane 2 without, so both paths are checked; for
        // a flat colour they must agree.
        return colour{model_luma(format, pair), model_chroma(format, 1, pair, pair),
                      model_chroma(format, 2, pair, nullptr)};
    };
    EXPECT_EQ(converted(kind::rgb, 0, 0, 0), (colour{16, 128, 128}));
    EXPECT_EQ(converted(kind::rgb, 255, 255, 255), (colour{235, 128, 128}));
    EXPECT_EQ(converted(kind::rgb, 0, 0, 255), (colour{81, 90, 240}));
    EXPECT_EQ(converted(kind::rgb, 0, 255, 0), (colour{145, 54, 34}));
    EXPECT_EQ(converted(kind::rgb, 255, 0, 0), (colour{41, 240, 110}));
    EXPECT_EQ(converted(kind::studio_rgb, 16, 235, 235), (colour{210, 16, 146}));
    EXPECT_EQ(converted(kind::studio_rgb, 255, 0, 0), (colour{29, 255, 107}));
}

TEST(InputConversion, RowCopiesTakeEveryLengthAndAlignment) {
    std::mt19937 random(2);
    std::vector copies = {copy_row_mmx, copy_bytes_plain};
    // The streaming copies use instructions that a processor without this flag lacks.
    if (probe_cpu_flags() & cpu_mmxext)
        copies.insert(copies.end(), {copy_stream_mmx, copy_stream_sse});
    for (const auto copy : copies) {
        for (int count = 0; count < 200; ++count) {
            const guarded_bytes source(count, random);
            bytes actual(240, 1);
            bytes expected = actual;
            // Offsets run through 0..18 and so reach every alignment modulo 16. The furthest byte
            // written is below 208, which leaves bytes on the far side to reveal an overrun.
            std::ranges::copy(source, &expected[count % 19]);
            copy(&actual[count % 19], source.data(), count);
            // MMX registers overlap those of the x87 unit, which must be released before other
            // code uses floating point.
            empty_mmx_state();
            ASSERT_EQ(actual, expected) << count;
        }
    }
}

TEST(InputLayouts, EachDecodesToTheRightColour) {
    // Every entry should decode to luma 81, Cb 90 and Cr 240. The clamping layouts hold 255 for
    // Cr, which must come out as 240; the unclamped ones hold 240 itself.
    const std::pair<u32, bytes> reds[] = {{fourcc_bgr4, {0, 0, 255, 9}},
                                          {fourcc_bgra, {0, 0, 255, 9}},
                                          {fourcc_r32c, {16, 16, 235, 9}},
                                          {fourcc_bgr3, {0, 0, 255}},
                                          {fourcc_r24c, {16, 16, 235}},
                                          {fourcc_vuya, {240, 90, 81, 9}},
                                          {fourcc_yuy2, {81, 90, 81, 255}},
                                          {fourcc_yuyv, {81, 90, 81, 255}},
                                          {fourcc_uyvy, {90, 81, 255, 81}},
                                          {fourcc_yuy2_unclamped, {81, 90, 81, 240}},
                                          {fourcc_uyvy_unclamped, {90, 81, 240, 81}},
                                          {fourcc_i420, {81, 81, 81, 81, 90, 240}},
                                          {fourcc_yv12, {81, 81, 81, 81, 240, 90}}};
    picture red(32, 32);
    // Entry 11 is the I420 one, whose six values stand for blocks of 256 samples: four of luma,
    // then one each of Cb and Cr. Moving entries in the table breaks this index.
    for (int i = 0; i < 1536; ++i) red.samples[i] = reds[11].second[i / 256];

    bytes source(32 * 32 * 4);
    encode_job job{preset(video_type_dvd, 32, 32)};
    job.settings.i_frame_distance = job.settings.p_frame_distance = 1;
    job.adjust_call = [&](int frame, frame_call& call) {
        const auto& [fourcc, pattern] = reds[frame];
        // The lookup is dereferenced unchecked, so a layout in `reds` must also be in `layouts`.
        const int pixel_bytes = std::ranges::find(layouts, fourcc, &layout::fourcc)->pixel_bytes;
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = pattern[(pixel_bytes == 1 ? i / 256 : i) % pattern.size()];
        call = {source.data(), 32 * pixel_bytes, 32, 32, fourcc};
    };
    const clip frames(std::size(reds), red);
    expect_decodes_to(encode(job, frames).stream, frames);
}

}  // namespace
}  // namespace kovra::test
