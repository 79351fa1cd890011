/*
 * Finds the start codes of a stream, decodes the headers behind them, and models how full the
 * decoder's buffer is as each picture is taken out. parse_stream makes one pass over the bytes and
 * holds a GOP header back until the picture it belongs to arrives. The sequence fields are those
 * of the last sequence header read. verify_buffer works on the parsed result alone, and needs at
 * least one picture and a valid frame rate code.
 */
#include "support/stream_syntax.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kovra::test {
namespace {

/// The bits that follow a start code.
struct header_bits {
    const bytes& stream;
    std::size_t start_code;

    // Bit 0 is the top bit of the byte after the four-byte start code. bits(12, 12) thus takes the
    // low half of the second byte and all of the third. Reading past the end of the stream throws,
    // through at().
    int operator()(int first, int count) const {
        int value = 0;
        for (int bit = first; bit < first + count; ++bit) {
            value = value << 1 | (stream.at(start_code + 4 + bit / 8) >> (7 - bit % 8) & 1);
        }
        return value;
    }
};

void read_sequence_header(parsed_stream& parsed, header_bits bits) {
    parsed.width = bits(0, 12);
    parsed.height = bits(12, 12);
    parsed.frame_rate_code = bits(28, 4);
    parsed.bit_rate = 400.0 * bits(32, 18);
    // Bit 50 is a marker bit, which is why this field starts at 51.
    parsed.vbv_buffer_bits = 16384.0 * bits(51, 10);
    // These are the values for MPEG-1, which has no sequence extension; in MPEG-2 the extension
    // that follows replaces them.
    parsed.chroma_format = 1;
    parsed.progressive_sequence = true;
}

void read_extension(parsed_stream& parsed, header_bits bits) {
    if (bits(0, 4) == 1) {
        parsed.progressive_sequence = bits(12, 1) != 0;
        parsed.chroma_format = bits(13, 2);
        // The extension holds the 12 bits above the header's 18. Adding works because each
        // sequence header assigns the low part afresh, so repeated headers do not pile up.
        parsed.bit_rate += 400.0 * (1 << 18) * bits(19, 12);
        parsed.vbv_buffer_bits += 16384.0 * 1024 * bits(32, 8);
    } else if (bits(0, 4) == 8) {
        // A picture coding extension comes after its picture start code, so the picture is already
        // the last in the list.
        parsed.pictures.back().top_field_first = bits(24, 1) != 0;
        parsed.pictures.back().repeat_first_field = bits(30, 1) != 0;
    }
}

parsed_gop read_gop_header(header_bits bits) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", bits(1, 5), bits(6, 6), bits(13, 6),
                  bits(0, 1) ? ';' : ':', bits(19, 6));
    return {text, bits(25, 1) != 0};
}

/// For each picture the seconds until the next one is decoded (C.9 to C.12): the display time of
/// a B picture, or that of the reference before when the picture is a reference itself.
std::vector<double> decoding_intervals(const parsed_stream& stream) {
    constexpr double rates[] = {0,  24000 / 1001.0, 24, 25, 30000 / 1001.0, 30,
                                50, 60000 / 1001.0, 60};
    const auto display_time = [&](const parsed_picture& shown) {
        // Counted in fields on top of the usual two. An interlaced sequence shows 3 fields; a
        // progressive one shows 4, or 6 with top_field_first, which at 24 Hz is 6 / 48 = 0.125 s.
        const int added = !stream.progressive_sequence ? 1 : shown.top_field_first ? 4 : 2;
        return (2 + (shown.repeat_first_field ? added : 0)) / (2 * rates[stream.frame_rate_code]);
    };
    std::vector<double> intervals;
    const parsed_picture* reference = &stream.pictures.front();
    for (const parsed_picture& coded : stream.pictures) {
        // The interval is taken before `reference` moves on, because a reference is shown only
        // when the next one is decoded. The first picture has none before it and uses its own
        // time.
        intervals.push_back(display_time(coded.type == 'B' ? coded : *reference));
        if (coded.type != 'B') reference = &coded;
    }
    return intervals;
}

}  // namespace

const parsed_picture& parsed_stream::shown_at(int display_number) const {
    const auto found = std::ranges::find(pictures, display_number, &parsed_picture::display_number);
    // When nothing is found the index equals the size, and at() throws.
    return pictures.at(found - pictures.begin());
}

std::string parsed_stream::structure() const {
    std::string text;
    for (int number = 0; number < std::ssize(pictures); ++number) {
        // The GOP mark is looked up in coding order and the type in display order. They meet
        // because a GOP's first coded picture has the index at which its display numbers start: I
        // P B B reads "|IBBP" when closed.
        if (const auto& gop = pictures[number].gop) text += gop->closed ? '|' : ' ';
        text += shown_at(number).type;
    }
    return text;
}

parsed_stream parse_stream(const bytes& stream) {
    parsed_stream parsed{};
    // The stream's size stands for no header pending.
    std::size_t first_header = stream.size();
    std::optional<parsed_gop> gop;
    int gop_start = 0;
    for (std::size_t at = 0; at + 3 < stream.size(); ++at) {
        if (stream[at] != 0 || stream[at + 1] != 0 || stream[at + 2] != 1) continue;
        parsed.start_codes.push_back(at);
        const header_bits bits{stream, at};
        const int code = stream[at + 3];
        if (code == 0 || code == 0xB3 || code == 0xB8) first_header = std::min(first_header, at);
        if (code == 0xB3) read_sequence_header(parsed, bits);
        if (code == 0xB5) read_extension(parsed, bits);
        if (code == 0xB8) gop = read_gop_header(bits);
        if (code != 0) continue;

        // Temporal references restart at each GOP header: reference 2 in a GOP whose first picture
        // has index 12 is shown as number 14.
        if (gop) gop_start = static_cast<int>(parsed.pictures.size());
        // The previous picture ends where the headers of this one begin, so their bits count
        // towards this one.
        if (!parsed.pictures.empty()) parsed.pictures.back().end = first_header;
        parsed.pictures.push_back({first_header, at, stream.size(), gop, "?IPB????"[bits(10, 3)],
                                   bits(0, 10), gop_start + bits(0, 10), bits(13, 16), false,
                                   false});
        first_header = stream.size();
        gop.reset();
    }
    return parsed;
}

buffer_verdict verify_buffer(const parsed_stream& stream) {
    const std::vector<double> intervals = decoding_intervals(stream);
    const bool variable_rate = stream.pictures.front().vbv_delay == 0xFFFF;
    const auto header_size = [](const parsed_picture& coded) {
        return 8.0 * static_cast<double>(coded.start_code + 4 - coded.begin);
    };

    buffer_verdict verdict;
    const parsed_picture& first = stream.pictures.front();
    // vbv_delay runs from the end of the picture start code, so the headers up to there are added.
    // At 4000000 bit/s, 45000 ticks stand for 2000000 bits.
    double fullness = variable_rate
                          ? stream.vbv_buffer_bits
                          : first.vbv_delay * stream.bit_rate / 90000 + header_size(first);
    double time = 0;
    for (std::size_t i = 0; i < stream.pictures.size(); ++i) {
        const parsed_picture& coded = stream.pictures[i];
        if (!variable_rate) {
            const double delay = (fullness - header_size(coded)) * 90000 / stream.bit_rate;
            verdict.worst_delay_error =
                std::max(verdict.worst_delay_error, std::abs(delay - coded.vbv_delay));
            // Overwritten at each picture, so the last one gives the figure for the run.
            verdict.delivered_rate = 8.0 *
                                     static_cast<double>(coded.start_code - first.start_code) /
                                     (time + (first.vbv_delay - coded.vbv_delay) / 90000.0);
        }
        // Both checks come before the picture is removed, when the buffer is at its fullest and
        // must hold the whole picture.
        verdict.overflows += fullness > stream.vbv_buffer_bits ? 1 : 0;
        verdict.underflows += fullness < coded.bits() ? 1 : 0;
        fullness += intervals[i] * stream.bit_rate - coded.bits();
        // At a variable rate delivery pauses while the buffer is full, so no overflow is counted.
        if (variable_rate) fullness = std::min(fullness, stream.vbv_buffer_bits);
        time += intervals[i];
    }
    return verdict;
}

}  // namespace kovra::test
