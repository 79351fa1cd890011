// Clips the picture to the descriptor and chooses its kernel; planar layouts are copied here.
#include "convert_out/convert_out.h"

#include "convert_out/kernels.h"
#include "kernels/cpu.h"

namespace kovra {
namespace {

/// Null for a layout that has none.
const display::family_kernels* kernels_of(u32 fourcc) {
    // Planar FourCCs also end in the default, so convert_output_picture has to handle them before
    // it asks here.
    switch (fourcc) {
        case fourcc_bgr4:
        case fourcc_bgra: return &display::bgr32_kernels;
        case fourcc_r32c: return &display::bgr32_studio_kernels;
        case fourcc_bgr3: return &display::bgr24_kernels;
        case fourcc_r565: return &display::rgb565_kernels;
        case fourcc_r555: return &display::rgb555_kernels;
        case fourcc_yuy2:
        case fourcc_yuyv: return &display::yuy2_kernels;
        case fourcc_yuy2_unclamped: return &display::yuy2_unclamped_kernels;
        case fourcc_uyvy: return &display::uyvy_kernels;
        default: return nullptr;
    }
}

// Gives the first index into display::family_kernels. Either extended flag is enough for 2, and
// plain 3DNow counts only without them.
int conversion_level(u32 cpu_flags) {
    return cpu_flags & (cpu_3dnowext | cpu_mmxext) ? 2 : cpu_flags & cpu_3dnow ? 1 : 0;
}

// Sampling is tested first because a 4:2:2 picture has a chroma row for each luma row, so the
// structure makes no difference to its walk.
display::walk walk_of(chroma_sampling format, chroma_structure structure) {
    if (format == chroma_sampling::yuv422) return display::walk::of_422;
    if (structure == chroma_structure_field) return display::walk::of_420field;
    return structure == chroma_structure_deinterlace ? display::walk::of_420deint
                                                     : display::walk::of_420frame;
}

void copy_plane(const display::target_rows& target, const plane_view& source,
                chroma_structure structure) {
    const bool deinterlaces = structure == chroma_structure_deinterlace;
    // Deinterlacing works on whole pairs of rows: of 5 rows, 0 and 2 are copied, 1 and 3 are
    // rebuilt, and the target's row 4 is left alone.
    const int rows = deinterlaces ? source.height & ~1 : source.height;
    for (int row = 0; row < rows; row += deinterlaces ? 2 : 1) {
        copy_row_mmx(target.pixels + row * target.stride, source.line(row), source.width);
    }
    // Works within the target, so the even rows must have been copied there first.
    if (deinterlaces) rebuild_odd_rows(target.pixels, target.stride, source.width, rows);
}

/// From 4:2:2 to 4:2:0 by leaving rows out; an interlaced picture keeps rows of both fields.
void thin_plane(const display::target_rows& target, const plane_view& source,
                chroma_structure structure) {
    const bool by_fields = structure == chroma_structure_field;
    // Fields go in groups of four source rows, so that both give equally many: height 6 yields 2
    // rows by fields, but 3 otherwise.
    const int rows = by_fields ? source.height / 4 * 2 : source.height / 2;
    for (int row = 0; row < rows; ++row) {
        // By fields, target rows 0, 1, 2, 3 take source rows 0, 1, 4, 5, so each keeps its parity.
        // Otherwise they take 0, 2, 4, 6, all from the even field, which is why deinterlacing
        // needs no rebuilding here.
        copy_row_mmx(target.pixels + row * target.stride,
                     source.line(2 * row - (by_fields ? row % 2 : 0)), source.width);
    }
}

void convert_to_planes(const frame_descriptor& target, const planar_picture& source,
                       chroma_structure structure) {
    const auto rows = [&target](int plane) {
        return display::target_rows{target.plane[plane], target.stride[plane]};
    };
    const auto convert_chroma =
        source.chroma_format == chroma_sampling::yuv420 ? copy_plane : thin_plane;
    // I420 keeps Cb in plane 1 and YV12 in plane 2; 3 minus that index is the plane for Cr.
    const int cb_plane = target.fourcc == fourcc_i420 ? 1 : 2;
    const auto [y, cb, cr] = plane_views(source);
    copy_plane(rows(0), y, structure);
    convert_chroma(rows(cb_plane), cb, structure);
    convert_chroma(rows(3 - cb_plane), cr, structure);
    // The row copies use MMX registers, which must be released before any x87 code runs.
    empty_mmx_state();
}

}  // namespace

bool convert_output_picture(const frame_descriptor& target, const planar_picture& source,
                            chroma_structure structure, u32 cpu_flags) {
    planar_picture area = source;
    // A larger target is filled only as far as the source reaches, from the top left, and a
    // negative size becomes 0. The source's own sizes must not be negative, as std::clamp needs
    // its bounds in order.
    area.width = std::clamp(target.width, 0, source.width);
    area.height = std::clamp(target.height, 0, source.height);
    if (target.plane[0] == nullptr) return false;

    if (target.fourcc == fourcc_i420 || target.fourcc == fourcc_yv12) {
        // Both chroma pointers are checked before the first copy, so a refusal leaves the luma
        // plane untouched as well.
        if (target.plane[1] == nullptr || target.plane[2] == nullptr) return false;
        convert_to_planes(target, area, structure);
        return true;
    }
    const display::family_kernels* const kernels = kernels_of(target.fourcc);
    if (kernels == nullptr) return false;
    // The level comes first and the walk second in this table, the reverse of the packed input
    // tables.
    const auto walk = static_cast<int>(walk_of(source.chroma_format, structure));
    (*kernels)[conversion_level(cpu_flags)][walk]({target.plane[0], target.stride[0]}, area);
    return true;
}

}  // namespace kovra
