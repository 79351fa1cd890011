// Pictures inside the encoder: three planes of 8-bit samples, chroma at half the luma stride.
#pragma once

#include <array>

#include "kovrenc/kovrenc.h"
#include "platform/numbers.h"

namespace kovra {

enum class chroma_sampling { yuv420 = chroma_format_420, yuv422 = chroma_format_422 };

inline constexpr u8 black_luma = 16;
inline constexpr u8 neutral_chroma = 128;

struct planes {
    u8* y;
    u8* cb;
    u8* cr;
};

/// Planes together with their shape. It owns nothing.
struct planar_picture {
    kovra::planes planes;
    int luma_stride;
    int width;
    int height;
    chroma_sampling chroma_format;

    [[nodiscard]] int chroma_stride() const { return luma_stride >> 1; }
    [[nodiscard]] int chroma_height() const {
        return chroma_format == chroma_sampling::yuv420 ? height >> 1 : height;
    }
};

/// One plane, or one field of it.
struct plane_view {
    u8* samples;
    std::ptrdiff_t stride;
    int width;
    int height;

    [[nodiscard]] u8* line(int y) const { return samples + y * stride; }
    /// 0 is the top field.
    [[nodiscard]] plane_view field(int parity) const {
        return {line(parity), 2 * stride, width, height / 2};
    }
};

/// Y, Cb and Cr.
inline std::array<plane_view, 3> plane_views(const planar_picture& picture) {
    const auto chroma = [&picture](u8* samples) {
        return plane_view{samples, picture.chroma_stride(), picture.width / 2,
                          picture.chroma_height()};
    };
    return {plane_view{picture.planes.y, picture.luma_stride, picture.width, picture.height},
            chroma(picture.planes.cb), chroma(picture.planes.cr)};
}

/// A picture as motion estimation and prediction see it. All planes have the run's geometry, and
/// luma planes start on 32-byte boundaries.
struct coded_picture {
    planes source_planes;
    planes recon_planes;
    u8* mean_plane;  ///< Block means of a reference's source; null when the search needs none.
};

struct picture_set {
    coded_picture forward_picture;   ///< The older reference.
    coded_picture backward_picture;  ///< The newer one; the picture itself while it is coded.
    coded_picture current_picture;
};

}  // namespace kovra
