// The fast way into a bit_writer, for everything that is written per macroblock or coefficient.
#pragma once

#include <cstring>

#include "engine/syntax/bit_writer.h"

namespace kovra {

/// A code of up to 32 bits.
struct vlc {
    u32 code;
    int length;

    /// This code followed by `count` more bits.
    [[nodiscard]] constexpr vlc then(u32 bits, int count) const {
        return {code << count | bits, length + count};
    }
    [[nodiscard]] constexpr vlc then(vlc more) const { return then(more.code, more.length); }
};

/// A code and its length in one word, for tables that must stay small.
struct packed_vlc {
    static constexpr int longest = 26;

    u32 bits;  ///< code << 6 | length

    static constexpr packed_vlc of(vlc code) {
        return {code.code << 6 | static_cast<u32>(code.length)};
    }
    [[nodiscard]] constexpr vlc unpacked() const {
        return {bits >> 6, static_cast<int>(bits & 63)};
    }
};

/// Takes the writer's state into registers and hands it back at the end of its scope. It tests
/// nothing: the caller has reserved room for all codes, and `overshoot` bytes more.
class bit_packer {
public:
    static constexpr u32 overshoot = sizeof(u64);

    explicit bit_packer(bit_writer& writer)
        : writer_(writer),
          next_(writer.buffer + writer.byte_pos),
          pending_(writer.bit_buffer),
          pending_count_(8 - writer.free_bits) {}

    bit_packer(const bit_packer&) = delete;
    bit_packer& operator=(const bit_packer&) = delete;

    ~bit_packer() {
        const auto byte_pos = static_cast<u32>(next_ - writer_.buffer);
        const int free_bits = 8 - static_cast<int>(pending_count_);
        writer_.bit_count += i64{byte_pos - writer_.byte_pos} * 8 + writer_.free_bits - free_bits;
        writer_.byte_pos = byte_pos;
        writer_.bit_buffer = static_cast<u32>(pending_);
        writer_.free_bits = free_bits;
    }

    /// Always stores eight bytes and moves past the complete ones, so there is no branch to miss.
    void put(vlc bits) { append(bits.code, static_cast<unsigned>(bits.length)); }

    /// Two codes of at most 28 bits each, with one store.
    void put(vlc first, vlc second) {
        append(u64{first.code} << second.length | second.code,
               static_cast<unsigned>(first.length + second.length));
    }

private:
    void append(u64 code, unsigned length) {
        pending_ = pending_ << length | code;
        pending_count_ += length;
        const u64 big_endian = __builtin_bswap64(pending_ << (64 - pending_count_));
        std::memcpy(next_, &big_endian, sizeof big_endian);
        next_ += pending_count_ / 8;
        pending_count_ %= 8;
    }

    bit_writer& writer_;
    u8* next_;
    u64 pending_;
    unsigned pending_count_;
};

}  // namespace kovra
