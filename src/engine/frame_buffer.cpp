// The memory of picture buffers.
#include "engine/frame_buffer.h"

#include <algorithm>
#include <cstring>

namespace kovra {
namespace {

constexpr int page_size = 4096;

/// Pictures that are read side by side would fight over the same cache sets if all began at the
/// start of a page. The value only moves planes about, so all instances share it.
std::atomic<int> buffer_stagger;

/// A multiple of 32 below `width`.
int next_stagger(int width) {
    constexpr int step = 96;
    int seen = buffer_stagger.load();
    int stagger = 0;
    do {
        stagger = seen < width ? seen : 0;
    } while (!buffer_stagger.compare_exchange_weak(seen, stagger + step));
    return stagger;
}

}  // namespace

bool alloc_frame_buffer(frame_buffer& buffer, const host_services& host, int width, int height,
                        chroma_sampling chroma_format) {
    planar_picture& picture = buffer.picture = {{}, width, width, height, chroma_format};
    const i64 luma_size = i64{width} * height;
    const i64 chroma_size = i64{picture.chroma_stride()} * picture.chroma_height();
    const i64 size = round_up(page_size + width + luma_size + 2 * chroma_size, 32);
    if (size > std::numeric_limits<i32>::max()) return false;
    buffer.alloc = {static_cast<u8*>(host.malloc(static_cast<std::size_t>(size))), {host.free}};
    if (!buffer.alloc) return false;

    const auto address = reinterpret_cast<std::uintptr_t>(buffer.alloc.get());
    u8* const luma =
        buffer.alloc.get() + (round_up(address, page_size) - address) + next_stagger(width);
    picture.planes = {luma, luma + luma_size, luma + luma_size + chroma_size};
    blank_outside(picture, 0, 0);
    return true;
}

void blank_outside(const planar_picture& picture, int width, int height) {
    planar_picture area = picture;
    area.width = std::min(width, picture.width);
    area.height = std::min(height, picture.height);

    const auto wholes = plane_views(picture);
    const auto kept = plane_views(area);
    for (std::size_t index = 0; index < wholes.size(); ++index) {
        const plane_view& plane = wholes[index];
        for (int y = 0; y < plane.height; ++y) {
            const int first = y < kept[index].height ? kept[index].width : 0;
            if (first == plane.width) continue;
            std::memset(plane.line(y) + first, index == 0 ? black_luma : neutral_chroma,
                        plane.width - first);
        }
    }
}

}  // namespace kovra
