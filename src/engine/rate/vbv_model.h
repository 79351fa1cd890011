// The model of the decoder's input buffer (ISO/IEC 13818-2, Annex C), and the run's bit balance.
#pragma once

#include "engine/rate/rate_settings.h"
#include "engine/syntax/bit_writer.h"
#include "engine/syntax/sequence_settings.h"
#include "platform/host_services.h"

namespace kovra {

/// Deals out a fractional number of bits for each picture, in whole bits and without drift.
struct bit_allowance {
    i64 bits_per_picture;
    u32 bits_per_picture_frac;  ///< In 1/65536 bits.
    u32 bits_frac_acc;

    i64 next() {
        bits_frac_acc += bits_per_picture_frac;
        const u32 carry = bits_frac_acc >> 16;
        bits_frac_acc &= 0xFFFF;
        return bits_per_picture + carry;
    }
};

struct vbv_model {
    int header_bit_rate;  ///< The rate at which the buffer fills; planning varies it under VBR.
    i64 vbv_fullness;     ///< In bits, before the next picture is removed.
    i64 vbv_limit;        ///< Beyond this CBR stuffs and VBR stops filling.
    bit_allowance refill;

    bit_allowance budget;  ///< What each picture may spend; a second pass sets it from its plan.
    i64 bit_balance;       ///< Budget less bits spent, so far.
    i64 gop_bit_balance;   ///< The balance at the start of the GOP under CBR, else 0.
    i64 bitcnt_eop;        ///< The stream's length at the end of the previous picture.

    double decoding_time;  ///< Of the current picture, in ticks of 90 kHz.
    double next_ip_delay;  ///< How long the latest reference picture will be displayed.
    int vbv_underflows;
    int vbv_overflows;
};

/// The run and the picture that a step of the model is taken for.
struct vbv_context {
    const host_services& host;
    const sequence_settings& sequence;
    const rate_settings& settings;
    bit_writer& writer;
    int display_number;  ///< For the warnings.
};

vbv_model initial_vbv_model(const sequence_settings& sequence, const rate_settings& settings);

/// Moves the clock on to the picture whose header comes next, and returns its vbv_delay.
int compute_vbv_delay(vbv_model& vbv, const vbv_context& context,
                      const picture_parameters& picture);

/// Takes the picture just written out of the buffer and refills it, stuffing where that is due.
void update_vbv(vbv_model& vbv, const vbv_context& context, double target_bits);

}  // namespace kovra
