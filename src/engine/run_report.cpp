// The run report.
#include "engine/run_report.h"

#include "engine/syntax/standard_tables.h"

namespace kovra {
namespace {

// Prints the figures of a run from the statistics, the buffer model and the writer, and changes
// none of them. print_run_report fixes the order of the lines and leaves the sizes and the totals
// by type to helpers. Means go through average, which returns a chosen value instead of dividing
// by a count of 0. close_bitrate_window has to come first, since it replaces the start value of
// the lowest rate.
double average(double sum, i64 count, double without_any = 0) {
    return count == 0 ? without_any : sum / static_cast<double>(count);
}

void print_sizes(const encoder_instance& encoder) {
    const auto print = encoder.host.inf_printf;
    const sequence_settings& sequence = encoder.settings.sequence;
    const bitrate_window& window = encoder.rate.statistics.window;
    const auto bits = static_cast<double>(encoder.writer.bit_count);
    const int pictures = encoder.counters.coded_count;
    const double picture_rate =
        sequence.has_pulldown() ? frame_rate_of(frame_rate_23_976) : sequence.frame_rate;
    // Window figures are bits per rate_window_len pictures: 6,000,000 over 30 pictures at 25 a
    // second is 5,000,000 bits a second.
    const auto per_second = [&](u32 window_bits) {
        return truncated<u32>(window_bits * sequence.frame_rate / window.rate_window_len);
    };

    // Before the first picture the minimum still has its large start value and the maximum is 0,
    // so taking the smaller of the two prints 0.
    print("   Frame size avg = %u bits, min = %u bits, max = %u bits",
          truncated<u32>(average(bits, pictures)),
          std::min(window.min_frame_bits, window.max_frame_bits), window.max_frame_bits);
    print("   Bitrate avg = %.0f bps, min = %u bps, max = %u bps",
          average(bits * picture_rate, pictures), per_second(window.min_rate),
          per_second(window.max_rate));
}

void print_total_size(kovra_message_function print, i64 bytes) {
    if (bytes <= std::numeric_limits<int>::max()) {
        print("   Total size  = %d bytes", static_cast<int>(bytes));
    } else {  // Not every host's printf has a 64-bit integer; a double is exact here.
        print("   Total size  = %.0f bytes", static_cast<double>(bytes));
    }
}

void print_picture_totals(kovra_message_function print, char letter, const picture_totals& totals) {
    // The sums are scaled before the division: the correction is shown times 100, and sizes are in
    // bytes rather than bits.
    const auto mean = [&totals](double sum) { return average(sum, totals.count, -1); };
    print("   %c:mquant=%6.2f, X=%6.2f, d=%7.3f, size=%6.0f, frames: %d", letter,
          mean(totals.rs_mquant_sum), mean(totals.rs_complexity_sum), mean(100 * totals.rs_d_sum),
          mean(totals.rs_size_sum / 8), totals.count);
}

}  // namespace

void print_run_report(const encoder_instance& encoder, int seconds) {
    const auto print = encoder.host.inf_printf;
    const vbv_model& vbv = encoder.rate.vbv;
    const run_statistics& statistics = encoder.rate.statistics;
    const quantiser_totals& quantisers = statistics.quantisers;

    if (vbv.vbv_overflows != 0) print("   VBV delay overflows = %d", vbv.vbv_overflows);
    if (vbv.vbv_underflows != 0) print("   VBV delay underflows = %d", vbv.vbv_underflows);
    print_sizes(encoder);
    // With no quantiser counted, the start values 200 and 0 print as 0 and 0.
    print("   Mquant avg  =%6.2f, min =%3u, max = %d",
          average(static_cast<double>(quantisers.mquant_total), quantisers.mquant_count),
          std::min(quantisers.min_mquant, quantisers.max_mquant), quantisers.max_mquant);
    print_total_size(print, encoder.writer.byte_count());
    if (statistics.skipped_pictures != 0) {
        print("   Skipped = %d frames, RC_requested = %d", statistics.skipped_pictures,
              encoder.planning.rc_requested);
    }
    // The index into the letters is also the index into by_type, so both must keep the order I, P,
    // B.
    for (int type = 0; type < 3; ++type) {
        print_picture_totals(print, "IPB"[type], statistics.by_type[type]);
    }
    print_picture_totals(print, ':', statistics.all);
    // 3725 seconds print as 01:02:05.
    print("   Total time: %d seconds (%02d:%02d:%02d), time per frame: %.3f seconds.", seconds,
          seconds / 3600, seconds / 60 % 60, seconds % 60,
          average(seconds, encoder.counters.coded_count));
}

}  // namespace kovra
