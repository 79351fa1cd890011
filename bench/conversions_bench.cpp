// Both conversions at 1920 x 1080, 4:2:0, against a memcpy of the host's picture.
#include <cstdio>
#include <cstring>
#include <random>

#include "convert_in/convert_in.h"
#include "convert_out/convert_out.h"
#include "kernels/cpu.h"
#include "timings.h"

namespace kovra {
namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int pixels = width * height;
constexpr u32 cpu_flags = cpu_mmx | cpu_mmxext;
// Four bytes per pixel is the most that a layout in the table takes, so the first two arrays fit
// each of them.
alignas(64) u8 host_pixels[4 * pixels], copy[4 * pixels], samples[2 * pixels];
// Luma fills the first 2,073,600 bytes of `samples`; each chroma plane is 960 x 540, or 518,400
// bytes, which puts the second one at 5/4 of `pixels`.
constexpr planar_picture planar = {{samples, samples + pixels, samples + pixels * 5 / 4},
                                   width,
                                   width,
                                   height,
                                   chroma_sampling::yuv420};

struct layout {
    std::string name;
    int bits;  ///< Per pixel.
    // A way that is false gets no timing in `add_layout`, and `main` prints a dash in its place.
    bool is_input, is_output;
};

const layout layouts[] = {
    {"I420", 12, true, true},  {"YUY2", 16, true, true},  {"YuYv", 16, true, true},
    {"UYVY", 16, true, true},  {"VUYA", 32, true, false}, {"BGR4", 32, true, true},
    {"R32C", 32, true, true},  {"BGR3", 24, true, true},  {"R24C", 24, true, false},
    {"R565", 16, false, true}, {"R555", 16, false, true}};

void add_layout(const layout& format) {
    const u32 fourcc = KOVRA_FOURCC(format.name[0], format.name[1], format.name[2], format.name[3]);
    // The integer division makes this the stride of I420's luma alone: 12 / 8 is 1, giving 1920.
    // The packed layouts divide evenly, so BGR3 gives 5760.
    const int stride = format.bits / 8 * width;
    const frame_descriptor target = {width,
                                     height,
                                     fourcc,
                                     0,
                                     {copy, copy + pixels, copy + pixels * 5 / 4},
                                     {stride, width / 2, width / 2}};
    // The three name prefixes must match those that `main` puts together, since a ratio is looked
    // up by name. For I420 the size is 259,200 * 12 = 3,110,400 bytes.
    timings::add("copy " + format.name,
                 [size = pixels / 8 * format.bits] { std::memcpy(copy, host_pixels, size); });
    // These lambdas run after this function has returned, so they capture their locals by value.
    if (format.is_input)
        timings::add("in " + format.name, [=] {
            convert_input_picture(planar, {host_pixels, stride, width, height, fourcc},
                                  {cpu_flags, true, false});
        });
    if (format.is_output)
        timings::add("out " + format.name, [=] {
            convert_output_picture(target, planar, chroma_structure_frame, cpu_flags);
        });
}

}  // namespace
}  // namespace kovra

int main(int argc, char** argv) {
    using namespace kovra;
    // The fixed seed gives each run of the program the same noise to convert.
    std::ranges::generate(host_pixels, std::mt19937(1));
    for (const layout& format : layouts) add_layout(format);
    // The constructor runs what has been registered, so each layout must be added before this
    // line.
    timings measured(argc, argv);
    std::printf("\n%-8s%8s%8s   (times as long as a memcpy)\n", "Layout", "in", "out");
    for (const layout& format : layouts) {
        std::printf("%-8s", format.name.c_str());
        for (const auto& [way, exists] :
             {std::pair{"in ", format.is_input}, {"out ", format.is_output}}) {
            exists ? std::printf("%8.2f", measured.ratio(way + format.name, "copy " + format.name))
                   : std::printf("%8s", "-");
        }
        std::printf("\n");
    }
}
