// The bit writer: packs bits, most significant first, into buffers borrowed from the host's stream,
// and tells the host where every start code lies.
#pragma once

#include <span>

#include "kovrenc/kovrenc.h"
#include "platform/numbers.h"

namespace kovra {

/// The room reserved before each macroblock. A host's buffers must be larger.
inline constexpr u32 macroblock_reserve = 1024;

struct bit_writer {
    host_stream* host;
    u8* buffer;
    u32 size;
    u32 byte_pos;    ///< Bytes stored in `buffer`; below `size` between calls.
    u32 bit_buffer;  ///< Its lowest 8 - free_bits bits begin the next byte.
    int free_bits;   ///< 1 to 8; 8 when the stream is byte-aligned.
    i64 bit_count;   ///< Every bit appended, alignment and stuffing included.
    bool error;      ///< Sticky. From then on bits are counted, but no longer stored.

    [[nodiscard]] i64 byte_count() const { return bit_count / 8; }
};

/// Binds the writer and borrows the first buffer. False when the host's buffers are too small.
[[nodiscard]] bool bit_writer_open(bit_writer& writer, host_stream& host);

/// Commits the buffer and borrows the next one.
void host_flush(bit_writer& writer);

/// Makes sure that more than `bytes` are free, at most macroblock_reserve. False after an error.
[[nodiscard]] inline bool bit_writer_reserve(bit_writer& writer, u32 bytes) {
    if (writer.size - writer.byte_pos <= bytes) host_flush(writer);
    return !writer.error;
}

/// Appends the lowest `count` bits of `value`. For headers; macroblocks use a bit_packer.
void putbits(bit_writer& writer, u32 value, int count);

inline void put_flag(bit_writer& writer, bool flag) {
    putbits(writer, flag ? 1 : 0, 1);
}

/// Pads with zero bits to the next byte.
void align(bit_writer& writer);

/// Appends a few bytes to an aligned stream, all in one buffer.
void put_bytes(bit_writer& writer, std::span<const u8> bytes);

/// Aligns, announces the start code to the host together with `info`, and writes it.
void host_start_code(bit_writer& writer, u32 code, void* info = nullptr);

void host_gop_start(bit_writer& writer, gop_start_record record);

/// Commits the picture's last bytes, then hands over its record.
void host_end_picture(bit_writer& writer, picture_end_record record);

/// Commits what is left and forgets the host.
void host_close(bit_writer& writer);

}  // namespace kovra
