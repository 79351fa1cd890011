// Every display layout, structure and level against a model that works pixel by pixel.
#include "convert_out/convert_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "convert_out/kernels.h"
#include "support/clips.h"
#include "support/processor.h"

namespace kovra::test {
namespace {

using display::walk;

// Checks the output converters against a scalar model that builds the target one pixel at a time.
// source_pixel picks the luma and chroma samples behind an output position, model_pixel encodes
// them for a FourCC, and model_picture writes the rows. Tests compare whole buffers, including the
// filler around the picture, so stray writes fail too. Whole pictures run at each runnable level,
// macroblock converters are called directly, and planar output has its own expectations built on
// source_pixel. Known colours check the model itself.
constexpr u32 ayuv = 0;  // No FourCC selects it.

// One output pixel before encoding. is_odd chooses Cr over Cb in the two-byte YUV layouts, and
// dithered is used by the 16-bit RGB ones alone.
struct pixel {
    int y, cb, cr;
    bool is_odd = false;
    bool dithered = false;
};

u8 clipped(int value) {
    return std::clamp(value, 0, 255);
}

// Blue, green, red and 255, computed with five fraction bits; the 16 in luma rounds. The shifts on
// each product are part of the expected result and cannot be merged. Studio red for {82, 90, 240}
// is (16 + 2624 + 4912) >> 5 = 236.
bytes model_rgb(const pixel& p, bool studio) {
    const int cb = p.cb - 128;
    const int cr = p.cr - 128;
    const int luma = 16 + (studio ? 32 * p.y : (p.y - 16) * 19079 >> 9);
    const int blue = 2 * (cb * (studio ? 14192 : 16525) >> 9);
    const int green =
        ((cr * (studio ? -22878 : -26639) >> 9) - (cb * (studio ? 11025 : 12836) >> 9)) >> 1;
    const int red = cr * (studio ? 22458 : 26150) >> 9;
    return {clipped((luma + blue) >> 5), clipped((luma + green) >> 5), clipped((luma + red) >> 5),
            255};
}

// Works in units of 1/64 of an 8-bit step. Whether a term is truncated toward zero or rounded down
// differs by channel, and for negative chroma terms the two differ by one, so they cannot be
// swapped.
int model_rgb16(const pixel& p, int green_bits) {
    const double luma = 64 * 1.164388 * (p.y - 16) - 0.073;
    const double blue = 32 + std::trunc(64 * 1.164391 * (p.y - 16) - 0.073) +
                        std::trunc(64 * 2.01737 * (p.cb - 128));
    const double green = 31 + std::floor(luma) + std::floor(-64 * 0.391756 * (p.cb - 128)) +
                         std::floor(-64 * 0.812968 * (p.cr - 128));
    const double red = 32 + std::trunc(luma) + std::trunc(64 * 1.59612 * (p.cr - 128));
    const auto channel = [&p](double sum, int bits) {
        // Dithering adds almost a quarter of a step of the reduced channel: 127 for five bits, 63
        // for six. Luma 124 with neutral chroma gives red 8080, which becomes 126 and then 15;
        // dithered, 8207 becomes 128 and then 16.
        return clipped((static_cast<int>(sum) + (p.dithered ? (4096 >> bits) - 1 : 0)) >> 6) >>
               (8 - bits);
    };
    return channel(red, 5) << (5 + green_bits) | channel(green, green_bits) << 5 | channel(blue, 5);
}

// The length of the result is also the pixel size of the layout, which callers rely on to advance
// and to find offsets.
bytes model_pixel(u32 fourcc, const pixel& p) {
    const u8 y = p.y;
    const u8 chroma = p.is_odd ? p.cr : p.cb;
    switch (fourcc) {
        case ayuv: return {clipped(p.cr), clipped(p.cb), y, 255};
        case fourcc_yuy2:
        case fourcc_yuyv: return {std::clamp<u8>(y, 16, 235), std::clamp<u8>(chroma, 16, 240)};
        case fourcc_yuy2_unclamped: return {y, chroma};
        case fourcc_uyvy: return {chroma, y};
        case fourcc_r565:
        case fourcc_r555: {
            const int word = model_rgb16(p, fourcc == fourcc_r565 ? 6 : 5);
            // The low byte comes first in memory.
            return {clipped(word & 255), clipped(word >> 8)};
        }
        default: {
            const bytes bgrx = model_rgb(p, fourcc == fourcc_r32c);
            return {bgrx.begin(), bgrx.end() - (fourcc == fourcc_bgr3 ? 1 : 0)};
        }
    }
}

/// What the output pixel (x, y) of a picture of `rows` rows is made from.
pixel source_pixel(const picture& source, walk structure, int x, int y, int rows) {
    // A row as seen when the top field alone is kept: even rows as they are, odd ones the rounded
    // mean of their neighbours. The last row, if odd, repeats the one above. `count` sets where
    // the bottom is.
    const auto of_top_field = [&](int plane, int column, int row, int count) {
        const int below = row + 1 < count ? row + 1 : row - 1;
        return row % 2 == 0
                   ? source.at(plane, column, row)
                   : (source.at(plane, column, row - 1) + source.at(plane, column, below) + 1) >> 1;
    };
    const bool is_odd = x % 2 == 1;
    if (structure == walk::of_420deint) {
        return {of_top_field(0, x, y, rows), of_top_field(1, x / 2, y / 2, rows / 2),
                of_top_field(2, x / 2, y / 2, rows / 2), is_odd, (x + y) % 2 == 1};
    }
    // Interlaced 4:2:0 keeps the fields apart: luma rows 4 and 6 use chroma row 2, rows 5 and 7
    // use row 3.
    const int row = structure == walk::of_422        ? y
                    : structure == walk::of_420frame ? y / 2
                                                     : y / 4 * 2 + y % 2;
    // The dither pattern depends on the walk: the same in every row for 4:2:2, a checkerboard for
    // frames, and shifted every second row for fields.
    const int phase = structure == walk::of_422 ? 0 : structure == walk::of_420frame ? y : y / 2;
    return {source.at(0, x, y), source.at(1, x / 2, row), source.at(2, x / 2, row), is_odd,
            (x + phase) % 2 == 1};
}

void model_picture(u32 fourcc, walk structure, const display::target_rows& target,
                   const picture& source, int width, int height) {
    // Only whole groups of rows are converted: two for 4:2:0 frames, four for the other 4:2:0
    // walks. Of 13 rows, 12 are written, and the remaining one must stay untouched. The cut height
    // is also the bottom edge for deinterlacing.
    const int rows = height & (structure == walk::of_422        ? ~0
                               : structure == walk::of_420frame ? ~1
                                                                : ~3);
    for (int y = 0; y < rows; ++y) {
        u8* next = target.pixels + y * target.stride;
        for (int x = 0; x < width; ++x)
            next = std::ranges::copy(
                       model_pixel(fourcc, source_pixel(source, structure, x, y, rows)), next)
                       .out;
    }
}

picture random_picture(int width, int height, bool is_422, std::mt19937& random) {
    picture made(width, height, is_422);
    // Values from -22 to 277 are clipped, so 0 and 255 each come up about once in 13 samples and
    // exercise the saturating paths. The cast comes first to keep the subtraction signed.
    for (u8& sample : made.samples) sample = clipped(static_cast<int>(random() % 300) - 22);
    return made;
}

planar_picture view_of(picture& source) {
    // The planes are packed without padding, so the width serves as the stride.
    return {
        {&source.at(0, 0, 0), &source.at(1, 0, 0), &source.at(2, 0, 0)},
        source.width,
        source.width,
        source.height,
        source.chroma_rows == source.height ? chroma_sampling::yuv422 : chroma_sampling::yuv420};
}

void expect_model(u32 fourcc, walk structure, int width, std::mt19937& random) {
    const int height = static_cast<int>(random() % 14);
    picture source = random_picture(round_up(width + 1, 16), 16, structure == walk::of_422, random);
    // Room for the widest pixel, four bytes, plus five of filler. The odd pitch puts successive
    // rows at different alignments.
    const int pitch = 4 * width + 5;
    const int stride = random() % 2 == 0 ? pitch : -pitch;
    // A negative stride starts at the last of the 14 rows and climbs. At most 13 rows are written,
    // so one full row of filler remains in either direction.
    const int origin = 3 + (stride < 0 ? 13 * pitch : 0);
    const bytes before(14 * pitch + 3, 0x5A);
    bytes expected = before;
    model_picture(fourcc, structure, {&expected[origin], stride}, source, width, height);

    for (const u32 level : runnable_levels()) {
        bytes actual = before;
        if (fourcc == ayuv) {
            planar_picture area = view_of(source);
            area.width = width;
            area.height = height;
            // convert_output_picture selects by FourCC and so cannot reach this layout; its
            // converter is called directly, and the level has no influence on it.
            display::ayuv_mmx[static_cast<int>(structure)]({&actual[origin], stride}, area);
        } else {
            const frame_descriptor target = {width, height, fourcc, 0, {&actual[origin]}, {stride}};
            // Four walks map onto three chroma structures, the last wrapping round to the first.
            // Whether the source is 4:2:2 is told by view_of, not by this argument.
            ASSERT_TRUE(convert_output_picture(
                target, view_of(source),
                static_cast<chroma_structure>(static_cast<int>(structure) % 3), level));
        }
        ASSERT_TRUE(actual == expected) << "flags " << level << ", " << width << " x " << height;
    }
}

TEST(OutputConversion, EveryPackedLayoutStructureAndLevelEqualsTheModel) {
    std::mt19937 random(1);
    for (const u32 fourcc : std::initializer_list<u32>{
             fourcc_bgr4, fourcc_bgra, fourcc_r32c, fourcc_bgr3, fourcc_r565, fourcc_r555,
             fourcc_yuy2, fourcc_yuyv, fourcc_yuy2_unclamped, fourcc_uyvy, ayuv}) {
        for (int structure = 0; structure < 4; ++structure) {
            SCOPED_TRACE(testing::Message() << std::hex << fourcc << ", structure " << structure);
            // The widths lie on and around multiples of 8 and 16, to reach the leftover columns of
            // a row, and include an empty and a very long row.
            for (const int width : {0, 1, 2, 7, 8, 15, 16, 17, 30, 33, 48, 4095}) {
                ASSERT_NO_FATAL_FAILURE(
                    expect_model(fourcc, static_cast<walk>(structure), width, random));
            }
        }
    }
}

TEST(OutputConversion, TheModelGivesTheKnownColours) {
    EXPECT_EQ(model_rgb({82, 90, 240}, true), (bytes{16, 17, 236, 255}));
    EXPECT_EQ(model_rgb({82, 90, 240}, false), (bytes{0, 1, 255, 255}));
    EXPECT_EQ(model_rgb({235, 16, 240}, true), (bytes{41, 194, 255, 255}));
    EXPECT_EQ(model_rgb({16, 240, 16}, false), (bytes{226, 47, 0, 255}));
    EXPECT_EQ(model_rgb16({124, 128, 128}, 6), 0x7BEF);
    // The same grey with dithering moves red and blue up a step but leaves six-bit green at 31,
    // since 8142 >> 6 is still 127.
    EXPECT_EQ(model_rgb16({124, 128, 128, false, true}, 6), 0x83F0);
    EXPECT_EQ(model_rgb16({124, 128, 128, false, true}, 5), 0x4210);
    // Pure green: red and blue sum to 43 and 91, both too small to leave a bit after reduction.
    EXPECT_EQ(model_rgb16({145, 54, 34}, 6), 0x07E0);
    EXPECT_EQ(model_rgb16({255, 255, 128}, 5), 0x7F9F);  // The brightest blue.
}

TEST(OutputConversion, MacroblockConvertersEqualTheModel) {
    using namespace display;
    const std::pair<u32, std::array<macroblock_converter, 3>> families[] = {
        {fourcc_bgr4, bgr32_macroblock_converters},
        {fourcc_r32c, bgr32_studio_macroblock_converters},
        {fourcc_bgr3, bgr24_macroblock_converters},
        {fourcc_r565, rgb565_macroblock_converters},
        {fourcc_r555, rgb555_macroblock_converters},
        {fourcc_yuy2, yuy2_macroblock_converters},
        {fourcc_yuy2_unclamped, yuy2_unclamped_macroblock_converters},
        {fourcc_uyvy, uyvy_macroblock_converters},
        {test::ayuv, ayuv_macroblock_converters}};
    std::mt19937 random(2);
    for (const auto& [fourcc, converters] : families) {
        for (int index = 0; index < 3; ++index) {
            // Converters 0 and 1 stand for the walks of the same number, while the third is the
            // 4:2:2 one whatever its number as a walk.
            const walk structure = index == 2 ? walk::of_422 : static_cast<walk>(index);
            picture source = random_picture(16, 16, index == 2, random);
            test::bytes actual(200 * 40, 0x5A);
            test::bytes expected = actual;
            // The converter gets the start of the picture and the position 32 across, 16 down; the
            // model gets the address already worked out. With four-byte pixels the block ends at
            // byte 192 of a 200-byte row.
            model_picture(fourcc, structure,
                          {&expected[16 * 200 + 32 * model_pixel(fourcc, {}).size()], 200}, source,
                          16, 16);
            // The three planes are passed as one pointer, because a picture keeps its samples in
            // one run of luma, Cb and Cr.
            converters[index]({actual.data(), 200}, 32, 16, source.samples.data());
            empty_mmx_state();
            EXPECT_TRUE(actual == expected) << std::hex << fourcc << ", structure " << index;
        }
    }
}

TEST(OutputConversion, PlanarLayoutsCopyThinOrDeinterlaceAndAreClipped) {
    std::mt19937 random(3);
    // The variant number packs three choices: 4:2:2 source in the lowest bit, swapped chroma
    // planes in the next, and the chroma structure in the rest.
    for (int variant = 0; variant < 12; ++variant) {
        const bool is_422 = variant % 2 == 1;
        const bool swaps = variant / 2 % 2 == 1;
        const auto structure = static_cast<chroma_structure>(variant / 4);
        const bool deinterlaces = structure == chroma_structure_deinterlace;
        // The target is larger than the 32 x 16 source, so the conversion must stop at the
        // source's edges and leave the rest as it was.
        picture source = random_picture(32, 16, is_422, random);
        picture actual(40, 20);
        picture expected = actual;
        for (int y = 0; y < 16; ++y) {
            // Which 4:2:2 chroma row survives for 4:2:0 output. Normally it is every even row; the
            // field structure takes 0, 1, 4, 5 and so on, so that output rows keep alternating
            // between fields.
            const int thinned = y / 2 * 2 - (structure == chroma_structure_field ? y / 2 % 2 : 0);
            for (int x = 0; x < 32; ++x) {
                const pixel p = source_pixel(
                    source, deinterlaces ? walk::of_420deint : walk::of_420frame, x, y, 16);
                expected.at(0, x, y) = p.y;
                // In YV12 the second target plane holds Cr, so Cb is expected in the third. A
                // 4:2:0 source needs no thinning and uses the sample that source_pixel found.
                expected.at(swaps ? 2 : 1, x / 2, y / 2) =
                    is_422 ? source.at(1, x / 2, thinned) : p.cb;
                expected.at(swaps ? 1 : 2, x / 2, y / 2) =
                    is_422 ? source.at(2, x / 2, thinned) : p.cr;
            }
        }
        const frame_descriptor target = {
            40,
            20,
            swaps ? fourcc_yv12 : fourcc_i420,
            0,
            {&actual.at(0, 0, 0), &actual.at(1, 0, 0), &actual.at(2, 0, 0)},
            {40, 20, 20}};
        ASSERT_TRUE(convert_output_picture(target, view_of(source), structure, cpu_mmx));
        EXPECT_TRUE(actual == expected) << variant;
    }
}

}  // namespace
}  // namespace kovra::test
