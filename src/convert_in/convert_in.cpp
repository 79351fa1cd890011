// Cuts the host's picture to size, chooses its conversion, and drops a field when asked to.
#include "convert_in/convert_in.h"

#include <algorithm>

#include "convert_in/packed/kernels.h"
#include "convert_in/planar.h"
#include "kernels/cpu.h"
#include "kernels/row_routines.h"

namespace kovra {
namespace {

// Host pictures of packed or planar layout end up in the area that source and target share, cut
// before any pixel is touched. A FourCC found in the packed table brings its own kernels, indexed
// by how chroma rows are formed and by processor level; the others go to convert_planar. When a
// field is dropped, the odd rows are rebuilt afterwards, over the height that the packed path
// hands back. The MMX state is cleared last, once the kernels and the rebuilding have run.
struct packed_layout {
    u32 fourcc;
    int pixel_bytes;
    const packed::family_kernels& kernels;
};

constexpr packed_layout packed_layouts[] = {
    {fourcc_bgr4, 4, packed::bgr32_kernels},
    {fourcc_bgra, 4, packed::bgr32_kernels},
    {fourcc_r32c, 4, packed::bgr32_studio_kernels},
    {fourcc_bgr3, 3, packed::bgr24_kernels},
    {fourcc_r24c, 3, packed::bgr24_studio_kernels},
    {fourcc_vuya, 4, packed::vuya_kernels},
    {fourcc_yuy2, 2, packed::yuy2_kernels},
    {fourcc_yuyv, 2, packed::yuy2_kernels},
    {fourcc_yuy2_unclamped, 2, packed::yuy2_unclamped_kernels},
    {fourcc_uyvy, 2, packed::uyvy_kernels},
    {fourcc_uyvy_unclamped, 2, packed::uyvy_unclamped_kernels},
};

// Null sends the picture down the planar path, which holds only because convert_input_picture has
// already turned away FourCCs that are neither packed nor planar.
const packed_layout* find_packed_layout(u32 fourcc) {
    const auto* const layout = std::ranges::find(packed_layouts, fourcc, &packed_layout::fourcc);
    return layout == std::end(packed_layouts) ? nullptr : layout;
}

// MMXEXT wins over 3DNow when a processor has both.
packed::conversion_level conversion_level_of(u32 cpu_flags) {
    if (cpu_flags & cpu_mmxext) return packed::conversion_level::sse;
    return cpu_flags & cpu_3dnow ? packed::conversion_level::amd_3dnow
                                 : packed::conversion_level::mmx;
}

/// Returns the height of the area that the field-drop step is to complete.
int convert_packed_layout(const packed_layout& layout, planar_picture target,
                          const host_picture& source, int crop_x, const input_options& options) {
    // Starting in the middle of a 4:2:2 pair would exchange Cb and Cr.
    if (layout.pixel_bytes == 2) crop_x &= ~1;
    // A crop of 5 has become 4 in a two-byte layout, so rows start 8 bytes in; with four-byte
    // pixels it stays 5 and gives 20.
    packed::packed_view rows = {source.source + std::ptrdiff_t{crop_x} * layout.pixel_bytes,
                                source.stride};
    auto walk = options.progressive ? packed::walk::to_420frame : packed::walk::to_420field;
    int height = target.height;
    if (target.chroma_format == chroma_sampling::yuv422) {
        walk = packed::walk::to_422;
    } else if (options.field_drop) {  // The top field alone, so that its chroma is its own.
        walk = packed::walk::to_420frame;
        // Rows 0, 1, 2 of the walk are now luma rows 0, 2, 4 of the picture.
        rows.stride *= 2;
        target.luma_stride *= 2;
        target.height /= 2;
        // An odd height loses its last row: 7 gives 3 double-stride rows and returns 6.
        height = 2 * target.height;
    }
    layout.kernels[static_cast<int>(walk)]
                  [static_cast<int>(conversion_level_of(options.cpu_flags))](rows, target);
    return height;
}

void dispatch_input_conversion(planar_picture area, const host_picture& source, int crop_x,
                               const input_options& options) {
    if (const packed_layout* layout = find_packed_layout(source.fourcc)) {
        // Strides doubled in there belong to a copy, so the plane views below still step by single
        // rows.
        area.height = convert_packed_layout(*layout, area, source, crop_x, options);
    } else {
        convert_planar(area, source, crop_x, options.progressive);
    }
    if (options.field_drop) {
        for (const plane_view& plane : plane_views(area)) {
            rebuild_odd_rows(plane.samples, plane.stride, plane.width, plane.height);
        }
    }
    // MMX registers share storage with the x87 ones, so later floating-point code depends on this.
    empty_mmx_state();
}

}  // namespace

bool is_input_layout(u32 fourcc) {
    return fourcc == fourcc_i420 || fourcc == fourcc_yv12 || find_packed_layout(fourcc) != nullptr;
}

bool convert_input_picture(const planar_picture& target, const host_picture& source,
                           const input_options& options) {
    if (!is_input_layout(source.fourcc)) return false;
    planar_picture area = target;
    area.width = std::min(target.width, source.width);
    area.height = std::min(target.height, source.height);
    // An empty area converts nothing but still returns true, since the layout is known.
    if (area.width > 0 && area.height > 0) {
        // A source 720 wide for a target of 704 skips 8 pixels at the left. Surplus rows are cut
        // from the bottom only.
        dispatch_input_conversion(area, source, (source.width - area.width) / 2, options);
    }
    return true;
}

}  // namespace kovra
