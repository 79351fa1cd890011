// Whole registers first, then the odd bytes.
#include "kernels/row_routines.h"

#include <algorithm>

#include "simd/streaming.h"

namespace kovra {
namespace {

using bytes = simd::bytes<simd::mmx>;
using words = simd::words<simd::mmx>;

// `Move` must move exactly `Step` bytes, and `Step` must divide 64, or a pass would leave gaps or
// overrun its line. Plain copies take the bytes before the target's first 16-byte boundary and
// those after the last whole line.
template <int Step, void (*Move)(u8*, const u8*)>
void copy_stream(u8* target, const u8* source, int count) {
    constexpr int line = 64;
    // The bytes up to the target's next 16-byte boundary: 11 for an address that ends in
    // hexadecimal 5, and 0 for an aligned one.
    const auto misalignment = static_cast<int>(-reinterpret_cast<std::uintptr_t>(target) % 16);
    // A row that ends before the boundary stops at `count`, and a negative count becomes 0.
    int done = std::clamp(count, 0, misalignment);
    copy_bytes_plain(target, source, done);
    for (; done + line <= count; done += line) {
        // Looks 512 bytes ahead, but no further than the row's last byte.
        simd::prefetch_once(source + std::min(done + 8 * line, count - 1));
        for (int offset = done; offset < done + line; offset += Step) {
            Move(target + offset, source + offset);
        }
    }
    copy_bytes_plain(target + done, source + done, count - done);
    // Streaming stores are weakly ordered; the fence puts them before the stores that follow.
    simd::fence_streams();
}

}  // namespace

void average_rows_fast(u8* target, const u8* a, const u8* b, int count) {
    int x = 0;
    for (; x + bytes::count <= count; x += bytes::count) {
        average(bytes::load(a + x), bytes::load(b + x)).store(target + x);
    }
    for (; x < count; ++x) target[x] = static_cast<u8>((a[x] + b[x] + 1) >> 1);
}

void blend_rows_3_1(u8* target, const u8* a, const u8* b, int count) {
    // The largest sum is 4 * 255 + 2 = 1022, which 16-bit lanes hold easily.
    const auto blend = [](words near, words far) KOVRA_INLINE_LAMBDA {
        return (near + near + near + far + words::splat(2)) >> 2;
    };
    int x = 0;
    for (; x + bytes::count <= count; x += bytes::count) {
        const bytes near = bytes::load(a + x);
        const bytes far = bytes::load(b + x);
        narrow(blend(widen_low(near), widen_low(far)), blend(widen_high(near), widen_high(far)))
            .store(target + x);
    }
    for (; x < count; ++x) target[x] = static_cast<u8>((3 * a[x] + b[x] + 2) >> 2);
}

void rebuild_odd_rows(u8* first_row, std::ptrdiff_t stride, int count, int rows) {
    // Of 5 rows, 1 and 3 are rebuilt and row 4 stays.
    const int paired_rows = rows & ~1;
    for (int row = 1; row < paired_rows; row += 2) {
        u8* const target = first_row + row * stride;
        // The last odd row averages the row above with itself, which copies it, as (a + a + 1) >>
        // 1 is a.
        average_rows_fast(target, target - stride,
                          row + 1 < paired_rows ? target + stride : target - stride, count);
    }
}

void copy_row_mmx(u8* target, const u8* source, int count) {
    // With fewer bytes than a register, `last` would be negative and the final move would start
    // before the row.
    if (count < bytes::count) return copy_bytes_plain(target, source, count);
    // The last move overlaps the one before it.
    const int last = count - bytes::count;
    // Twenty bytes move at 0 and 8, then at 12.
    for (int x = 0; x < last; x += bytes::count) bytes::load(source + x).store(target + x);
    bytes::load(source + last).store(target + last);
}

void copy_bytes_plain(u8* target, const u8* source, int count) {
    for (int x = 0; x < count; ++x) target[x] = source[x];
}

void copy_stream_mmx(u8* target, const u8* source, int count) {
    copy_stream<simd::sse::width, simd::stream_in_mmx_registers>(target, source, count);
}

void copy_stream_sse(u8* target, const u8* source, int count) {
    copy_stream<16, simd::stream_in_sse_registers>(target, source, count);
}

}  // namespace kovra
