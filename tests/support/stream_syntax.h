// Reads the headers of an elementary stream, and replays it through the video buffering verifier.
// Written from ISO/IEC 13818-2, 6.2 and Annex C; it shares nothing with the library.
#pragma once

#include <optional>
#include <string>

#include "support/clips.h"

namespace kovra::test {

struct parsed_gop {
    std::string time_code;  ///< hh:mm:ss:ff, with a semicolon last for drop-frame codes.
    bool closed;
};

struct parsed_picture {
    std::size_t begin;       ///< Of the first header that belongs to it.
    std::size_t start_code;  ///< Of its picture start code.
    std::size_t end;
    std::optional<parsed_gop> gop;
    char type;
    int temporal_reference;
    int display_number;
    int vbv_delay;
    bool top_field_first;
    bool repeat_first_field;

    [[nodiscard]] double bits() const { return 8.0 * static_cast<double>(end - begin); }
};

struct parsed_stream {
    int width, height;
    int chroma_format;
    int frame_rate_code;
    bool progressive_sequence;
    double bit_rate;
    double vbv_buffer_bits;
    std::vector<std::size_t> start_codes;
    std::vector<parsed_picture> pictures;  ///< In coding order.

    [[nodiscard]] const parsed_picture& shown_at(int display_number) const;
    /// The picture types in display order, with '|' before a closed GOP and ' ' before an open one.
    [[nodiscard]] std::string structure() const;
};

parsed_stream parse_stream(const bytes& stream);

struct buffer_verdict {
    int underflows = 0;
    int overflows = 0;
    double worst_delay_error = 0;  ///< Of vbv_delay, in 90 kHz ticks; constant rate only.
    double delivered_rate = 0;     ///< What vbv_delay implies over the run; constant rate only.
};

buffer_verdict verify_buffer(const parsed_stream& stream);

}  // namespace kovra::test
