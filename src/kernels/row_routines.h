// Operations on rows of samples, for both picture conversions. The target overlaps no source, and
// a count of 0 or less does nothing. The caller clears the MMX state.
#pragma once

#include "platform/numbers.h"

namespace kovra {

/// (a + b + 1) >> 1
void average_rows_fast(u8* target, const u8* a, const u8* b, int count);

/// (3a + b + 2) >> 2
void blend_rows_3_1(u8* target, const u8* a, const u8* b, int count);

/// Gives each odd row the mean of its neighbours, and the last one the row above it. A last row
/// without a partner stays.
void rebuild_odd_rows(u8* first_row, std::ptrdiff_t stride, int count, int rows);

void copy_row_mmx(u8* target, const u8* source, int count);
void copy_bytes_plain(u8* target, const u8* source, int count);

// These bypass the caches. Pictures are read again soon after they are written, so neither
// conversion gains from that; they are for copies that nobody is waiting for. Both need SSE.
void copy_stream_mmx(u8* target, const u8* source, int count);
void copy_stream_sse(u8* target, const u8* source, int count);

}  // namespace kovra
