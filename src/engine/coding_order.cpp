// The encoder thread, the rotation of the references and the runs of B pictures between them.
#include "engine/coding_order.h"

#include <cstdio>
#include <utility>

#include "engine/picture_driver.h"
#include "engine/source_picture.h"

namespace kovra {
namespace {

/// The frames strictly between the newest reference and `index`.
int frames_held_before(const frame_queue& queue, queue_index index) {
    // The reference itself is not counted: with the newest reference at 4 and `index` 7, the
    // result is 2, for frames 5 and 6. The indices are unsigned, so the difference stays right
    // when they wrap.
    return static_cast<int>(index - queue.idx_last_ref) - 1;
}

/// The new reference is reconstructed over the older of the two before it.
void rotate_references(picture_set& pictures, const planes& source, u8* mean_plane) {
    // Taken before the forward picture is overwritten, since its planes become the target of the
    // new reconstruction. The two sets of planes thus change places with each reference.
    const planes spare = pictures.forward_picture.recon_planes;
    pictures.forward_picture = pictures.backward_picture;
    pictures.backward_picture = {source, spare, mean_plane};
    pictures.current_picture = pictures.backward_picture;
}

// The repeated frame is filled in first, because its planes become the source of the new
// reference. The skip mode and B index are reset, as the picture parameters still hold those of
// the last B picture.
bool code_reference(encoder_instance& encoder, queue_index index, picture_type type) {
    frame_buffer& frame = *encoder.queue[index];
    fill_repeated_frame(encoder, index);
    u8* const mean_plane = next_mean_plane(encoder.motion);
    encoder.new_mean_plane = {mean_plane, frame.picture.planes.y};
    rotate_references(encoder.pictures, frame.picture.planes, mean_plane);
    encoder.picture.picture_coding_type = type;
    encoder.picture.skip_mode = skip::none;
    encoder.picture.b_index = 0;
    return process_picture(encoder, frame, false);
}

/// `position` counts the run's B pictures from 1.
skip skip_mode_of(int position, int count, int frame_code, bool is_repeat) {
    // The order of the tests matters for a run of one, where the position is both first and last:
    // a repeat then copies forward. A repeat in the middle of a run is judged by the frame code
    // alone.
    if (position == 1 && (frame_code >= copy_first_b || is_repeat)) return skip::copy_forward;
    if (position == count && (frame_code == copy_outer_bs || is_repeat)) return skip::copy_backward;
    if (frame_code < copy_all_bs) return skip::none;
    // The run is split at its middle, rounded down: in a run of 5, positions 1 and 2 copy the
    // older reference, and 3 to 5 the newer.
    return position <= count / 2 ? skip::copy_forward : skip::copy_backward;
}

/// `previous` is the older reference, which the B picture follows by `position` frames.
bool code_b_picture(encoder_instance& encoder, queue_index previous, int position) {
    frame_queue& queue = encoder.queue;
    frame_buffer& frame = *queue[previous + position];
    picture_parameters& picture = encoder.picture;
    picture.picture_coding_type = picture_type::b;
    picture.b_index = position - 1;
    // Relies on `held_b_count` and `frame_code`, which code_reference_and_b_pictures sets for the
    // whole run beforehand.
    picture.skip_mode = b_skip_mode(encoder, frame, position);

    // A copied B picture is coded without pixels of its own, so filling it in is left out unless
    // the frame after it will need them.
    if (picture.skip_mode == skip::none || frame.is(buffer_kept)) {
        fill_repeated_frame(encoder, previous + position);
    }
    // B pictures share one reconstruction buffer, which the next one overwrites, so the planes of
    // both references stay as they are.
    encoder.pictures.current_picture = {frame.picture.planes, queue.planes_of(frame_queue::b_recon),
                                        nullptr};
    // `idx_last_ref` already names the newer reference here. Without a skip mode the choice falls
    // on that one too, but the test below then ignores it.
    const frame_buffer& copied =
        *queue[picture.skip_mode == skip::copy_forward ? previous : queue.idx_last_ref];
    return process_picture(encoder, frame,
                           picture.skip_mode != skip::none && copied.is(buffer_copied));
}

// Codes the reference first and then the frames before it in input order. With the last reference
// at 4 and the new one at 7, the order is 7, 5, 6, after which slots 4 to 6 are empty and 7 stays
// for the next run.
bool code_reference_and_b_pictures(encoder_instance& encoder, queue_index reference,
                                   picture_type type) {
    frame_queue& queue = encoder.queue;
    // Counted before `idx_last_ref` moves on, since the count is measured from the old value.
    const int held = encoder.picture.held_b_count = frames_held_before(queue, reference);
    const queue_index previous = std::exchange(queue.idx_last_ref, reference);
    // The flags of the reference decide for the whole run, so its B pictures take their skip modes
    // from this one code.
    encoder.planning.frame_code =
        static_cast<int>(queue[reference]->put_flags & frame_repeat_code_mask);
    if (!code_reference(encoder, reference, type)) return false;

    for (int position = 1; position <= held; ++position) {
        const queue_index index = previous + position;
        // Has to be marked before this picture is coded: the mark makes code_b_picture fill in
        // even a skipped frame, and keeps the release below from giving the buffer away.
        if (queue[index + 1]->is(buffer_no_data)) queue[index]->state |= buffer_kept;
        encoder.following_b = {};
        if (position < held) {
            frame_buffer& next = *queue[index + 1];
            // The B index counts from 0, so `position` is already that of the next picture, while
            // b_skip_mode counts from 1 and gets one more.
            encoder.following_b = {&next, position, b_skip_mode(encoder, next, position + 1)};
        }
        if (!code_b_picture(encoder, previous, position)) return false;
        if (!queue[index]->is(buffer_kept)) release_frame_buffer(queue, index);
    }
    encoder.following_b = {};
    // The older reference goes only now, because every B picture of the run may refer to it. Slots
    // emptied in the loop above are null and are passed over. Comparing with != also holds when
    // the index wraps.
    for (queue_index index = previous; index != reference; ++index) {
        release_frame_buffer(queue, index);
    }
    return true;
}

/// Has the planner decide on frame `newest`. When it makes the frame before that a reference, the
/// newest is decided again.
bool advance_coding_order(encoder_instance& encoder, queue_index newest, bool flush) {
    planner& plan = encoder.planning;
    // Each round moves `idx_last_ref` forward to the chosen frame. If `frames_back` is 1, the
    // frame before `newest` is coded and a further round decides on `newest` with none held; if it
    // is 0, the loop ends. No choice means that the frame waits.
    while (encoder.queue.idx_last_ref != newest) {
        const auto choice = plan.methods->choose_picture_type(
            encoder.planning_context(), frames_held_before(encoder.queue, newest), flush);
        if (!choice) break;
        // Slots are filled from index 1, so the reference slot is null until a first reference has
        // been coded. A counter other than 0 contradicts that; it is reset and coding goes on.
        if (encoder.queue[encoder.queue.idx_last_ref] == nullptr &&
            plan.ring().gop_ref_counter != 0) {
            encoder.host.inf_printf("ERR: last_ref_frame_pointer for P frame = NULL\n");
            plan.ring().gop_ref_counter = 0;
        }
        if (!code_reference_and_b_pictures(encoder, newest - choice->frames_back, choice->type)) {
            return false;
        }
        // Retired only after the pictures have been coded, so a failure above leaves the entries
        // in the ring.
        plan.methods->retire_plan_entries(plan.ring(), choice->entry);
    }
    return true;
}

// NOLINTNEXTLINE(readability-identifier-naming)
void NextFrameVideoSMP0(encoder_instance& encoder) {
    frame_queue& queue = encoder.queue;
    for (;;) {
        queue.sem_frames_queued.wait();
        // Tested right after the wait, since the release that ends the thread brings no frame.
        // Frames still queued at that point are left for finish_encoder.
        if (encoder.quit_flag) return;
        // One wake takes at most one frame. After an error the thread keeps waiting for the quit
        // flag but takes nothing more.
        if (queue.idx_queue_write == queue.idx_queue_read) {
            std::puts("NextFrameVideoSMP0 queueing: idx_queue_write == idx_queue_read");
        } else if (encoder.encoder_error == kovra_ok && !take_next_frame(encoder)) {
            encoder.encoder_error = kovra_failed;
            queue.sem_free_buffers.release();  // No buffer will come for a host that waits for one.
        }
    }
}

}  // namespace

// B pictures at the head of a closed group must not refer to the reference before it, so a forward
// copy is turned into normal coding there. A backward copy is allowed and stays.
skip b_skip_mode(const encoder_instance& encoder, const frame_buffer& frame, int position) {
    const skip mode = skip_mode_of(position, encoder.picture.held_b_count,
                                   encoder.planning.frame_code, frame.is(buffer_no_data));
    return mode == skip::copy_forward && leads_closed_gop(encoder.counters, frame) ? skip::none
                                                                                   : mode;
}

void encoder_thread_start(void* instance) {
    NextFrameVideoSMP0(*static_cast<encoder_instance*>(instance));
}

// Runs on the encoder thread, and on the host's thread once that has been joined. One call may
// code no picture at all, or a reference with its whole run.
bool take_next_frame(encoder_instance& encoder) {
    const queue_index index = encoder.queue.idx_queue_read++;
    const frame_buffer& frame = *encoder.queue[index];
    encoder.planning.methods->plan_frame(encoder.planning_context(), frame.input_frame_number,
                                         frame.frame_info);
    return advance_coding_order(encoder, index, false);
}

bool flush_held_frames(encoder_instance& encoder) {
    const queue_index last = encoder.queue.idx_queue_read - 1;
    // In a run without frames both indices are 0 and slot 0 is null. That is no error, so the slot
    // is looked at only when a frame is really waiting.
    if (last != encoder.queue.idx_last_ref && encoder.queue[last] == nullptr) {
        encoder.host.inf_printf("ERR:last_frame_buffer = NULL");
        return false;
    }
    return advance_coding_order(encoder, last, true);
}

}  // namespace kovra
