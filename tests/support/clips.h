// Generated footage: texture, motion, interlace and cuts, the same on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace kovra::test {

using bytes = std::vector<std::uint8_t>;

/// The planes Y, Cb and Cr without padding. Chroma has half the width, rounded up.
struct picture {
    int width = 0;
    int height = 0;
    int chroma_rows = 0;
    bytes samples;

    picture() = default;
    picture(int columns, int rows, bool full_chroma_height = false);

    [[nodiscard]] int chroma_width() const { return (width + 1) / 2; }
    [[nodiscard]] int plane_width(int plane) const { return plane == 0 ? width : chroma_width(); }
    [[nodiscard]] int plane_rows(int plane) const { return plane == 0 ? height : chroma_rows; }
    [[nodiscard]] std::size_t offset(int plane, int x = 0, int y = 0) const;
    std::uint8_t& at(int plane, int x, int y) { return samples[offset(plane, x, y)]; }
    [[nodiscard]] std::uint8_t at(int plane, int x, int y) const {
        return samples[offset(plane, x, y)];
    }
    friend bool operator==(const picture&, const picture&) = default;
};

using clip = std::vector<picture>;

enum class content {
    texture,  ///< A panning background with an object crossing it.
    flat,
    noise,
    contrast,  ///< A moving pattern of the values 0 and 255.
};

struct scene {
    int frames = 1;
    content kind = content::texture;
    unsigned seed = 1;
    double pan_x = 1.5;  ///< Pixels per frame.
    double pan_y = 0.5;
    int grain = 1;  ///< Amplitude of the noise that changes with every frame.
    int brightness = 128;
    bool interlaced = false;  ///< Odd lines are half a frame later.
};

/// 4:2:0 pictures of the scenes, one after the other.
clip make_clip(int width, int height, const std::vector<scene>& scenes);

/// Over all planes, without the half chroma samples of odd sizes; 99 for equal pictures.
double psnr(const picture& a, const picture& b);

}  // namespace kovra::test
