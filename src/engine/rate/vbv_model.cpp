// The buffer's occupancy steers the encoder; its clock gives vbv_delay and the warnings.
#include "engine/rate/vbv_model.h"

#include <algorithm>

namespace kovra {
namespace {

// Follows the decoder's buffer in two ways: as an occupancy in bits, and as a clock in 90 kHz
// ticks that is compared with the time the stream needs to arrive. For each picture
// compute_vbv_delay moves the clock before the header is written, and update_vbv settles the
// occupancy once the picture is complete. Both measure the stream by the writer's bit_count, so
// stuffing that update_vbv adds also delays what follows.
constexpr double ticks_per_second = 90000;
constexpr int largest_vbv_delay = 65535;

double ticks_to_deliver(i64 bits, int bit_rate) {
    // The target rate is 0 with a fixed quantiser; the floor of 1 keeps the quotient finite.
    return static_cast<double>(bits) * ticks_per_second / std::max(bit_rate, 1);
}

/// How long a picture is displayed, in ticks.
double display_ticks(const sequence_settings& sequence, const picture_parameters& picture) {
    // At a frame_rate of 24 with pulldown, 30 frames a second are shown: a plain picture lasts
    // 3000 ticks, and one with a repeated field in an interlaced sequence 4500.
    const double frame_rate = sequence.frame_rate * (sequence.has_pulldown() ? 1.25 : 1.0);
    double frames = 1;
    if (picture.repeat_first_field) {
        frames = !sequence.progressive_sequence ? 1.5 : picture.top_field_first ? 3 : 2;
    }
    return frames * ticks_per_second / frame_rate;
}

void put_zero_bytes(vbv_model& vbv, bit_writer& writer, i64 count) {
    for (i64 byte = 0; byte < count; ++byte) putbits(writer, 0, 8);
    // Stuffing passes through the decoder's buffer like picture data, so it leaves the occupancy
    // too.
    vbv.vbv_fullness -= 8 * count;
}

void refill_at_constant_rate(vbv_model& vbv, bit_writer& writer) {
    vbv.vbv_fullness += vbv.refill.next();
    const i64 excess = vbv.vbv_fullness - vbv.vbv_limit;
    // Rounding to 16 bits gives an even number of bytes: an excess of 17 bits becomes 4 bytes and
    // leaves the buffer 15 bits under its limit.
    if (excess > 0) put_zero_bytes(vbv, writer, round_up(excess, 16) / 8);
}

void pad_small_picture(vbv_model& vbv, const vbv_context& context, double target_bits,
                       i64 picture_bits) {
    // With a minimum of 50 percent and a target of 200,000 bits, a picture of 60,000 lacks 40,000
    // and gets 5000 zero bytes, provided that the buffer holds at least twice the missing bits.
    const double least_bits = context.settings.min_picture_pct * target_bits * 0.01;
    const i64 missing = whole_bits(least_bits - static_cast<double>(picture_bits));
    if (missing < 1) return;
    put_zero_bytes(vbv, context.writer, (std::min(missing, vbv.vbv_fullness / 2) + 7) / 8);
}

void refill_at_peak_rate(vbv_model& vbv, const rate_settings& settings) {
    const i64 arriving = whole_bits(settings.per_picture(settings.max_bit_rate));
    vbv.vbv_fullness = std::min(vbv.vbv_fullness + arriving, vbv.vbv_limit);
}

void warn_if_picture_is_late(vbv_model& vbv, const vbv_context& context) {
    const i64 bit_count = context.writer.bit_count;
    const double arrival = ticks_to_deliver(bit_count, vbv.header_bit_rate);
    // The picture's last bit must have arrived by the time that the picture is decoded.
    if (context.sequence.fixed_vbv_delay || vbv.decoding_time >= arrival) return;
    context.host.wrn_printf(
        "V022:vbv_delay underflow! (decoding_time=%.1f, t_EOP=%.1f, bitcount=%.1f, frame=%d)",
        vbv.decoding_time, arrival, static_cast<double>(bit_count), context.display_number);
    ++vbv.vbv_underflows;
}

void warn_of_bad_delay(vbv_model& vbv, const vbv_context& context, double now) {
    const auto wrn_printf = context.host.wrn_printf;
    const auto bit_count = static_cast<double>(context.writer.bit_count);
    const int frame = context.display_number;
    const double delay = vbv.decoding_time - now;

    // A delay longer than the time to fill the whole buffer would mean holding more bits than it
    // has room for.
    if (delay > ticks_to_deliver(context.sequence.vbv_buffer_bits(), vbv.header_bit_rate)) {
        wrn_printf(
            "V024:vbv_delay overflow! (decoding_time=%.1f, cur_time=%.0f, bit_rate=%.0f, "
            "vbv_buffer_size=%d, bitcount=%.0f, frame=%d)",
            vbv.decoding_time, now, static_cast<double>(vbv.header_bit_rate),
            context.sequence.vbv_buffer_size, bit_count, frame);
        ++vbv.vbv_overflows;
    }
    const int ticks = truncated(delay);
    if (ticks < 0) {
        wrn_printf("V025:vbv_delay underflow=%d, bitcount=%.0f, frame=%d", ticks, bit_count, frame);
        ++vbv.vbv_underflows;
    } else if (ticks > largest_vbv_delay) {
        wrn_printf("V026:vbv_delay overflow=%d, bitcount=%.0f, frame=%d", ticks, bit_count, frame);
        ++vbv.vbv_overflows;
    }
}

}  // namespace

vbv_model initial_vbv_model(const sequence_settings& sequence, const rate_settings& settings) {
    const int bit_rate = settings.target_bit_rate;
    const double frame_ticks = ticks_per_second / settings.frame_rate;
    const auto initial_fullness = [&settings](i64 buffer_bits) {
        return (100 - settings.vbv_init_empty_pct) * buffer_bits / 100;
    };

    vbv_model vbv{};
    i64 buffer_bits = sequence.vbv_buffer_bits();
    vbv.header_bit_rate = bit_rate;
    vbv.decoding_time = ticks_to_deliver(initial_fullness(buffer_bits), bit_rate) + frame_ticks;
    if (settings.bit_rate_mode == rate_mode::constant) {
        // vbv_delay has 16 bits: use no more of the buffer than arrives in that time.
        constexpr double longest_first_delay = 57343;
        constexpr double longest_delay = 65500;
        vbv.decoding_time = std::min(vbv.decoding_time, longest_first_delay);
        if (ticks_to_deliver(buffer_bits, bit_rate) + frame_ticks > longest_delay) {
            // At 25 pictures a second and 1,000,000 bits a second, 61,900 ticks remain, which is
            // 687,777 bits.
            buffer_bits = whole_bits((longest_delay - frame_ticks) * bit_rate / ticks_per_second);
        }
    }
    const i64 usable_bits = 15 * buffer_bits / 16;
    vbv.vbv_fullness = initial_fullness(buffer_bits);
    // One picture's worth of bits is kept free below 15/16 of the buffer.
    vbv.vbv_limit = whole_bits(static_cast<double>(usable_bits) - settings.per_picture(bit_rate));

    // Rounded to 1/65536 bits: 1,000,000 bits a second at 30 pictures gives 33,333 and a fraction
    // of 21,845, so the first carried bit comes with the fourth picture.
    const auto fixed_point = truncated<i64>(settings.per_picture(bit_rate * 65536.0) + 0.5);
    vbv.refill = vbv.budget = {fixed_point >> 16, static_cast<u32>(fixed_point & 0xFFFF), 0};
    return vbv;
}

int compute_vbv_delay(vbv_model& vbv, const vbv_context& context,
                      const picture_parameters& picture) {
    // While a reference is decoded, the reference before it is on display.
    double interval = display_ticks(context.sequence, picture);
    // A reference stores its own display time and adds that of the reference before it. The stored
    // time starts at 0, so the first reference leaves the initial decoding time as it is.
    if (picture.picture_coding_type != picture_type::b) std::swap(interval, vbv.next_ip_delay);
    vbv.decoding_time += interval;

    const double now = ticks_to_deliver(context.writer.bit_count, vbv.header_bit_rate);
    if (!context.sequence.fixed_vbv_delay) warn_of_bad_delay(vbv, context, now);
    return std::clamp(truncated(vbv.decoding_time - now), 0, largest_vbv_delay);
}

void update_vbv(vbv_model& vbv, const vbv_context& context, double target_bits) {
    const rate_mode mode = context.settings.bit_rate_mode;
    if (mode == rate_mode::fixed_quantiser) return;

    const i64 picture_bits = context.writer.bit_count - vbv.bitcnt_eop;
    vbv.vbv_fullness -= picture_bits;
    if (mode == rate_mode::constant) {
        refill_at_constant_rate(vbv, context.writer);
    } else {
        // Raised to 0 before padding, whose cap of half the occupancy must not be negative.
        vbv.vbv_fullness = std::max<i64>(vbv.vbv_fullness, 0);
        pad_small_picture(vbv, context, target_bits, picture_bits);
        refill_at_peak_rate(vbv, context.settings);
    }
    // The length is read again here, so that stuffing is charged to the picture's budget as well.
    vbv.bit_balance += vbv.budget.next() - (context.writer.bit_count - vbv.bitcnt_eop);
    vbv.bitcnt_eop = context.writer.bit_count;
    warn_if_picture_is_late(vbv, context);
}

}  // namespace kovra
