// "I420" and "YV12". Where a filter reaches past the first or last row, that row stands in.
#include "convert_in/planar.h"

#include <algorithm>

#include "kernels/row_routines.h"

namespace kovra {
namespace {

// Luma is copied row by row, while chroma is either copied or stretched to twice its rows by a
// converter fixed at compile time. convert_planar picks the instance by plane order, target
// sampling and scan type; convert_planes then locates the three planes and hands each one over.
// Row counts come from the source side and widths from the target. Row numbers outside a plane are
// clamped to its nearest end, so the filters need no border cases, but line() needs a plane of at
// least one row.
struct source_plane {
    const u8* samples;
    std::ptrdiff_t stride;
    int rows;

    [[nodiscard]] const u8* line(int row) const {
        return samples + std::clamp(row, 0, rows - 1) * stride;
    }
};

using plane_converter = void (*)(const plane_view& target, const source_plane& source);

void copy_plane(const plane_view& target, const source_plane& source) {
    for (int row = 0; row < source.rows; ++row) {
        copy_row_mmx(target.line(row), source.line(row), target.width);
    }
}

/// Each row lies a quarter of the way from its source row to that one's neighbour.
void upsample_frame(const plane_view& target, const source_plane& source) {
    for (int row = 0; row < 2 * source.rows; ++row) {
        const int nearest = row / 2;
        // Row 4 blends source row 2 with row 1, and row 5 blends it with row 3. Row 0 asks for row
        // -1 and gets row 0 twice.
        blend_rows_3_1(target.line(row), source.line(nearest),
                       source.line(nearest + (row % 2 == 0 ? -1 : 1)), target.width);
    }
}

/// Within each field, the two rows between two source rows both get their mean.
void upsample_fields(const plane_view& target, const source_plane& source) {
    for (int row = 0; row < 2 * source.rows; ++row) {
        // With a single source row there is no second field, so odd target rows use row 0 too;
        // otherwise the field would have no rows to clamp to.
        const int parity = std::min(row % 2, source.rows - 1);
        // Five source rows split into 3 for the even field and 2 for the odd one.
        const source_plane field = {source.line(parity), 2 * source.stride,
                                    (source.rows + 1 - parity) / 2};
        // Rows 1 and 2 of a target field both average field rows 0 and 1; row 0 works out as -1
        // and 0, which clamp to the same row.
        average_rows_fast(target.line(row), field.line((row / 2 - 1) >> 1),
                          field.line((row / 2 + 1) >> 1), target.width);
    }
}

template <bool CbFirst, plane_converter ConvertChroma>
void convert_planes(const planar_picture& target, const host_picture& source, int crop_x) {
    const std::ptrdiff_t stride = source.stride;
    const std::ptrdiff_t chroma_stride = stride >> 1;
    const auto [y, cb, cr] = plane_views(target);
    copy_plane(y, {source.source + crop_x, stride, target.height});
    if (target.height < 2) return;

    // Offsets use the full source height, not the cut one, because the planes follow each other in
    // the host's buffer. Stride 128, height 50 and crop 8 put the first at byte 6404 and the
    // second 1600 bytes later.
    const u8* const first = source.source + stride * source.height + crop_x / 2;
    const u8* const second = first + chroma_stride * (source.height / 2);
    ConvertChroma(CbFirst ? cb : cr, {first, chroma_stride, target.height / 2});
    ConvertChroma(CbFirst ? cr : cb, {second, chroma_stride, target.height / 2});
}

constexpr auto i420_to_420 = convert_planes<true, copy_plane>;
constexpr auto yv12_to_420 = convert_planes<false, copy_plane>;
constexpr auto i420_to_422frame = convert_planes<true, upsample_frame>;
constexpr auto yv12_to_422frame = convert_planes<false, upsample_frame>;
constexpr auto i420_to_422field = convert_planes<true, upsample_fields>;
constexpr auto yv12_to_422field = convert_planes<false, upsample_fields>;

}  // namespace

void convert_planar(const planar_picture& target, const host_picture& source, int crop_x,
                    bool progressive) {
    // Anything but I420 is read as Cr first, so the caller must have checked the FourCC.
    const bool is_i420 = source.fourcc == fourcc_i420;
    if (target.chroma_format == chroma_sampling::yuv420) {
        (is_i420 ? i420_to_420 : yv12_to_420)(target, source, crop_x);
    } else if (progressive) {
        (is_i420 ? i420_to_422frame : yv12_to_422frame)(target, source, crop_x);
    } else {
        (is_i420 ? i420_to_422field : yv12_to_422field)(target, source, crop_x);
    }
}

}  // namespace kovra
