// The bit writer's dealings with the host's stream.
#include "engine/syntax/bit_writer.h"

#include <algorithm>
#include <array>

#include "kernels/cpu.h"

namespace kovra {
namespace {

// Only called while error is still clear, so assigning the result cannot erase an earlier failure.
// A host that takes fewer bytes than offered counts as failed.
void commit(bit_writer& writer) {
    writer.error = writer.host->commit(writer.host, writer.byte_pos) != writer.byte_pos;
    writer.byte_pos = 0;
}

void borrow_buffer(bit_writer& writer) {
    writer.size = writer.host->buffer_size(writer.host);
    writer.buffer = writer.host->get_buffer(writer.host, writer.size);
}

// Equality fails too: after a flush, bit_writer_reserve promises more than macroblock_reserve free
// bytes, so 1024 is refused and 1025 accepted.
void check_buffer(bit_writer& writer) {
    if (writer.buffer == nullptr || writer.size <= macroblock_reserve) writer.error = true;
}

// Flushing as soon as the buffer fills keeps byte_pos below size between calls.
void store_byte(bit_writer& writer, u8 byte) {
    if (writer.error) return;
    writer.buffer[writer.byte_pos++] = byte;
    if (writer.byte_pos == writer.size) host_flush(writer);
}

void put_word32(bit_writer& writer, u32 word) {
    put_bytes(writer, std::array{static_cast<u8>(word >> 24), static_cast<u8>(word >> 16),
                                 static_cast<u8>(word >> 8), static_cast<u8>(word)});
}

}  // namespace

bool bit_writer_open(bit_writer& writer, host_stream& host) {
    writer = {};
    writer.host = &host;
    // Left at zero by the reset above, free_bits would make putbits store a stray zero byte before
    // the first bit.
    writer.free_bits = 8;
    borrow_buffer(writer);
    // Some hosts settle the size only when they make their first buffer; a buffer is never filled
    // beyond the size it was asked for with, though.
    writer.size = std::min(writer.size, host.buffer_size(&host));
    check_buffer(writer);
    return writer.size > macroblock_reserve;
}

void host_flush(bit_writer& writer) {
    if (writer.error) return;
    empty_mmx_state();  // This can happen within a macroblock, and the host may use floating point.
    commit(writer);
    borrow_buffer(writer);
    check_buffer(writer);
}

// Takes up to 32 bits, in pieces that each fit the current byte. With 3 bits free, 12 bits of
// 0xABC go out as 3 (101), 8 (0x5E) and 1 (0), leaving free_bits at 7.
void putbits(bit_writer& writer, u32 value, int count) {
    writer.bit_count += count;
    while (count > 0) {
        const int taken = std::min(count, writer.free_bits);
        count -= taken;
        writer.bit_buffer = writer.bit_buffer << taken | (value >> count & ((1U << taken) - 1));
        writer.free_bits -= taken;
        if (writer.free_bits == 0) {
            writer.free_bits = 8;
            store_byte(writer, static_cast<u8>(writer.bit_buffer));
        }
    }
}

void align(bit_writer& writer) {
    // The remainder turns 8 free bits, an aligned stream, into no padding at all.
    putbits(writer, 0, writer.free_bits % 8);
}

// The stream must be aligned, or bits still waiting in bit_buffer would come out after these
// bytes.
void put_bytes(bit_writer& writer, std::span<const u8> bytes) {
    const auto count = static_cast<u32>(bytes.size());
    if (!bit_writer_reserve(writer, count)) return;
    std::copy(bytes.begin(), bytes.end(), writer.buffer + writer.byte_pos);
    writer.byte_pos += count;
    writer.bit_count += i64{count} * 8;
}

void host_start_code(bit_writer& writer, u32 code, void* info) {
    // Aligning first makes byte_pos the exact place of the code.
    align(writer);
    writer.host->control(writer.host, writer.byte_pos, code, info, 0);
    put_word32(writer, code);
}

void host_gop_start(bit_writer& writer, gop_start_record record) {
    writer.host->control(writer.host, writer.byte_pos, notice_gop_start, &record, sizeof record);
}

void host_end_picture(bit_writer& writer, picture_end_record record) {
    align(writer);
    // Flushing first lets the host have all of the picture's bytes before its record.
    host_flush(writer);
    writer.host->control(writer.host, 0, notice_picture_end, &record, sizeof record);
}

// Only whole bytes are committed, so the stream has to be aligned before this.
void host_close(bit_writer& writer) {
    if (writer.byte_pos != 0 && !writer.error) commit(writer);
    writer.host = nullptr;
    writer.buffer = nullptr;
}

}  // namespace kovra
