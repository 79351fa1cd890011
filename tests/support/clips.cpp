/*
 * Computes every sample from its position, picture number and scene, so the same scenes give the
 * same clip without stored state. make_clip walks the planes in storage order and clamps what
 * sample_of returns; sample_of moves the coordinates with time and looks them up in hashed noise
 * or a pattern. Time is the picture's number in the whole clip, so a later scene starts already
 * panned. psnr then measures how far two such pictures differ.
 */
#include "support/clips.h"

#include <algorithm>
#include <cmath>

namespace kovra::test {
namespace {

/// 0 to 255.
int hash(int x, int y, unsigned seed) {
    // Unsigned arithmetic lets the products wrap and accepts negative coordinates; the last shift
    // keeps the top 8 bits.
    unsigned value = x * 0x9E3779B1U + y * 0x85EBCA77U + seed * 0xC2B2AE3DU;
    value = (value ^ value >> 15) * 0x2C1B3C6DU;
    return static_cast<int>((value ^ value >> 12) * 0x297A2D39U >> 24);
}

/// Random values on a grid of 2^`log_pitch` sixteenths of a pixel, interpolated: -128 to 127.
int smooth_noise(int x, int y, int log_pitch, unsigned seed) {
    const int pitch = 1 << log_pitch;
    const auto along_row = [&](int row) {
        // Mask and shift agree below zero as well: at pitch 64, x = -1 lies in column -1 with
        // share 63, so the noise has no seam at 0.
        const int share = x & (pitch - 1);
        const int column = x >> log_pitch;
        return hash(column, row, seed) * (pitch - share) + hash(column + 1, row, seed) * share;
    };
    const int share = y & (pitch - 1);
    const int row = y >> log_pitch;
    // The weights add up to the pitch in each direction, so shifting by twice log_pitch brings the
    // sum back to 0 to 255.
    return ((along_row(row) * (pitch - share) + along_row(row + 1) * share) >> 2 * log_pitch) - 128;
}

int sample_of(const scene& shot, const picture& frame, int number, int plane, int x, int y) {
    const unsigned seed = shot.seed * 16 + plane;
    // Coordinates are in sixteenths of a luma pixel, and a chroma sample spans two pixels.
    const int scale = plane == 0 ? 16 : 32;
    const double time = number + (shot.interlaced && y % 2 != 0 ? 0.5 : 0);
    // The object moves right by 40 sixteenths, or 2.5 pixels, per frame.
    const int object_x = x * scale - static_cast<int>(time * 40);
    // Objects are 40 pixels wide, repeat every 128 pixels and fill the second quarter of the
    // height, in chroma as in luma.
    const bool on_object = (object_x & 2047) < 640 && y * scale / 4 / frame.height == 1;
    const int u = on_object ? object_x : x * scale + static_cast<int>(time * shot.pan_x * 16);
    const int v = y * scale + (on_object ? 9999 : static_cast<int>(time * shot.pan_y * 16));
    const int random = hash(x, y, seed + 977 * number);

    switch (shot.kind) {
        case content::flat: return plane == 0 ? shot.brightness : 128;
        case content::noise: return random;
        // The scene's seed sets the cell size: seed 1 gives luma cells 2 pixels wide and 1 high.
        case content::contrast:
            return ((u >> (4 + seed / 16 % 4)) ^ (v >> (4 + seed / 64 % 4))) & 1 ? 255 : 0;
        case content::texture: break;
    }
    if (plane != 0) return 128 + smooth_noise(u, v, 9, seed) / 3;
    // Coarse noise with a pitch of 32 pixels is joined by fine noise with one of 4. With grain 0
    // the remainder is 0 and the pictures differ by motion alone.
    return shot.brightness + smooth_noise(u, v, 9, seed) / 2 + smooth_noise(u, v, 6, seed) / 5 +
           random % (2 * shot.grain + 1) - shot.grain;
}

}  // namespace

// The offset of a fourth plane is the total size. It reads the other members, which must therefore
// stay declared before the samples.
picture::picture(int columns, int rows, bool full_chroma_height)
    : width(columns),
      height(rows),
      chroma_rows(full_chroma_height ? rows : (rows + 1) / 2),
      samples(offset(3)) {}

std::size_t picture::offset(int plane, int x, int y) const {
    const int before = plane == 0 ? 0 : width * height + (plane - 1) * chroma_width() * chroma_rows;
    return before + y * plane_width(plane) + x;
}

clip make_clip(int width, int height, const std::vector<scene>& scenes) {
    clip frames;
    for (const scene& shot : scenes) {
        for (int count = 0; count < shot.frames; ++count) {
            const int number = static_cast<int>(frames.size());
            picture& frame = frames.emplace_back(width, height);
            std::uint8_t* sample = frame.samples.data();
            for (int plane = 0; plane < 3; ++plane) {
                for (int y = 0; y < frame.plane_rows(plane); ++y) {
                    for (int x = 0; x < frame.plane_width(plane); ++x) {
                        *sample++ = std::clamp(sample_of(shot, frame, number, plane, x, y), 0, 255);
                    }
                }
            }
        }
    }
    return frames;
}

double psnr(const picture& a, const picture& b) {
    // Pictures of different size score 0, which fails any positive threshold.
    if (a.samples.size() != b.samples.size()) return 0;
    std::int64_t error = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? a.width : a.width / 2;
        const int rows = a.plane_rows(plane) == a.height ? a.height : a.height / 2;
        for (int y = 0; y < rows; ++y) {
            const std::size_t row = a.offset(plane, 0, y);
            for (std::size_t i = row; i < row + width; ++i) {
                const std::int64_t difference = a.samples[i] - b.samples[i];
                error += difference * difference;
            }
        }
    }
    const double mean = static_cast<double>(error) / static_cast<double>(a.samples.size());
    // Equal samples would divide by zero, hence the fixed 99.
    return error == 0 ? 99 : 10 * std::log10(255 * 255 / mean);
}

}  // namespace kovra::test
