// The end of a run.
#include <ctime>

#include "engine/coding/picture_coder.h"
#include "engine/coding_order.h"
#include "engine/engine.h"
#include "engine/run_report.h"

namespace kovra {
namespace {

/// Nothing follows the frames that intake holds back, so the detector is shown their repeats.
void release_look_ahead(encoder_instance& encoder) {
    // The detector is pushed once for each frame of look-ahead, and only where it is in use: not
    // in a second pass, nor without scene analysis.
    if (encoder.planning.multipass_mode != pass_mode::second &&
        encoder.settings.has_option(opt_scene_analysis)) {
        for (u32 push = 0; push < frame_queue::queue_lookahead; ++push) {
            vcsd_push_picture(*encoder.intake.vcsd_ptr, nullptr, nullptr, nullptr);
        }
    }
    // Makes the held frames readable without releasing `sem_frames_queued` for them; code_the_rest
    // collects them by comparing the indices.
    encoder.queue.idx_queue_write = encoder.queue.idx_queue_in;
}

// Needs the encoder thread to have ended, since it moves the read index from the calling thread.
// An abort still takes the queued frames, but leaves those waiting for a reference uncoded and
// writes no end code.
bool code_the_rest(encoder_instance& encoder, bool abort) {
    while (encoder.queue.idx_queue_read != encoder.queue.idx_queue_write) {
        if (!take_next_frame(encoder)) return false;
    }
    if (abort) return true;
    if (!flush_held_frames(encoder)) return false;
    if (encoder.settings.write_sequence_end_code) {
        host_start_code(encoder.writer, notice_sequence_end);
    }
    return true;
}

double average_bit_rate(const encoder_instance& encoder) {
    const sequence_settings& sequence = encoder.settings.sequence;
    const int pictures = encoder.counters.coded_count;
    if (pictures == 0) return 0;
    // With pulldown, the coded pictures last 1/24 s each, whatever the sequence's frame rate. For
    // example, 3,000,000 bits in 72 pictures make 1,000,000 bits per second.
    const double picture_rate = sequence.has_pulldown() ? 24.0 : sequence.frame_rate;
    return static_cast<double>(encoder.writer.bit_count) * picture_rate / pictures;
}

void release_run(encoder_instance& encoder) {
    close_pass_channels(encoder.planning);
    encoder.own_multipass_object.reset();
    encoder.planning.v_content_ptr.reset();
    encoder.intake.vcsd_ptr.reset();
    // The workers stop before the macroblocks and motion data go, as launched work may still be
    // using them.
    encoder.workers.stop();
    encoder.next_estimate.is_running = false;
    encoder.spare_macroblocks = {};
    encoder.macroblocks = {};
    encoder.motion = {};
    release_pool(encoder.queue);
}

}  // namespace

// The flag is set before the release, so the woken thread finds it. Without the release a thread
// with an empty queue would sleep on and the join would not return. A second call does nothing, as
// the thread is no longer joinable.
void stop_encoder_thread(encoder_instance& encoder) {
    if (!encoder.encoder_thread_handle.joinable()) return;
    encoder.quit_flag = true;
    encoder.queue.sem_frames_queued.release();
    encoder.encoder_thread_handle.join();
}

// The order counts: the held frames are handed over, the thread is joined, and only then does this
// thread code the rest. The report reads the encoder's state, so the release comes last, and it
// happens after failures and aborts too.
void finish_encoder(encoder_instance& encoder, bool abort) {
    release_look_ahead(encoder);
    stop_encoder_thread(encoder);
    if (encoder.encoder_error == kovra_ok && !code_the_rest(encoder, abort)) {
        encoder.encoder_error = kovra_failed;
    }
    const auto seconds = static_cast<int>(std::time(nullptr) - encoder.start_time);

    host_close(encoder.writer);
    // No picture follows whose reservation would come upon a failure in the last bytes.
    if (encoder.writer.error && encoder.encoder_error == kovra_ok) {
        encoder.host.err_printf(picture_data_failure);
    }
    close_bitrate_window(encoder.rate.statistics.window, average_bit_rate(encoder));
    if (!abort) print_run_report(encoder, seconds);
    release_run(encoder);
}

}  // namespace kovra
