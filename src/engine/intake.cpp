// Frame intake: the host's half of the engine.
#include "engine/conversions.h"
#include "engine/engine.h"

namespace kovra {
namespace {

/// What a picture call's extra words hold.
struct frame_extras {
    preview_requests previews;
    frame_info_record* info;
};

// The words lie in the order in which they are taken here, so the order of the calls must not
// change. `words` is a copy, which leaves the caller's own position as it was.
frame_extras read_extras(flagged_words words) {
    frame_extras extras{};
    extras.previews.preview_source =
        preview_request(words.take<frame_descriptor*>(frame_preview_source));
    extras.previews.preview_recon =
        preview_request(words.take<frame_descriptor*>(frame_preview_recon));
    if (words.flags & frame_with_info) {
        // Their values are thrown away; they are taken so that the next word is the host's
        // information record.
        for (const u32 flag : {frame_skipped_word_1, frame_parameters, frame_skipped_word_2}) {
            words.take(flag);
        }
        extras.info = words.take<frame_info_record*>(frame_with_info);
    }
    return extras;
}

/// The layout with the same bytes whose levels are taken as they are.
u32 level_keeping_layout(u32 fourcc) {
    // Two fourccs can share one result, as the byte layout is the same. A layout that is not
    // listed comes back unchanged.
    switch (fourcc) {
        case fourcc_bgra:
        case fourcc_bgr4: return fourcc_r32c;
        case fourcc_bgr3: return fourcc_r24c;
        case fourcc_yuyv:
        case fourcc_yuy2: return fourcc_yuy2_unclamped;
        case fourcc_uyvy: return fourcc_uyvy_unclamped;
        default: return fourcc;
    }
}

/// Ends a call that queues nothing, without keeping the host waiting for its previews.
int turn_away(frame_extras& extras, int result) {
    extras.previews.hand_back();
    return result;
}

// Converts into a buffer of its own and shows the result in both previews. It touches neither the
// queue nor the encoder thread, so it also works before that thread runs.
int convert_only(const encoder_instance& encoder, const host_picture& source,
                 frame_extras& extras) {
    constexpr int largest_size = 0xFFFF;
    if (!check_host_picture(encoder.host, source)) return turn_away(extras, kovra_failed);

    frame_buffer temporary{};
    // The sizes are tested first, so that nothing larger is rounded up or allocated. A picture of
    // 1918 by 1080 gets a buffer of 1920 by 1088.
    if (source.width > largest_size || source.height > largest_size ||
        !alloc_frame_buffer(temporary, encoder.host, round_up(source.width, 16),
                            round_up(source.height, 16), encoder.geometry.chroma_format)) {
        encoder.host.err_printf("V000:Cannot allocate memory for a temporary picture");
        return turn_away(extras, kovra_failed);
    }
    import_picture(encoder, temporary.picture, source);

    planar_picture picture = temporary.picture;
    // The previews get the host's own size, without the padding up to a multiple of 16.
    picture.width = source.width;
    picture.height = source.height;
    deliver_preview(encoder, extras.previews.preview_source, picture);
    deliver_preview(encoder, extras.previews.preview_recon, picture);
    return kovra_ok;
}

// Counts down from the period and drops the frame at zero. With a period of 3 the counter goes 3,
// 2, 1, 0, so two frames pass and the third is dropped; a period of 1 drops them all.
bool drops_frame(intake_state& intake, int frame_drop_period) {
    if (frame_drop_period <= 0) return false;
    if (intake.frame_drop_counter == 0) intake.frame_drop_counter = frame_drop_period;
    return --intake.frame_drop_counter == 0;
}

/// Null when coding has failed; the encoder thread then wakes a host that is waiting here.
frame_buffer* wait_for_buffer(encoder_instance& encoder) {
    // Looked at before the wait, so as not to sleep after a failure, and again after it, since the
    // wake-up may itself have come from one.
    if (encoder.encoder_error == kovra_ok) encoder.queue.sem_free_buffers.wait();
    return encoder.encoder_error == kovra_ok ? &find_free_buffer(encoder.queue) : nullptr;
}

void take_frame_info(encoder_instance& encoder, frame_buffer& buffer, frame_info_record* info) {
    // The second pass takes neither the host's record nor the scene analysis from here.
    if (encoder.planning.multipass_mode == pass_mode::second) return;
    if (encoder.settings.has_option(opt_scene_analysis)) {
        vcsd_push_picture(*encoder.intake.vcsd_ptr, info, &buffer.frame_info,
                          buffer.is(buffer_has_data) ? buffer.picture.planes.y : nullptr);
    } else if (info != nullptr) {
        // This changes the host's own record, and `settle_frame_info` works on it before its
        // values are copied to the buffer.
        info->info_scene_flag = info->info_scene_cut;
        settle_frame_info(*info);
        buffer.frame_info = {info->info_request, info->info_scene_flag, 0};
    }
}

int hand_over_frames(encoder_instance& encoder) {
    frame_queue& queue = encoder.queue;
    // Holds back the newest `queue_lookahead` frames; the encoder thread gets one more only when
    // the distance exceeds that.
    if (queue.idx_queue_in - queue.idx_queue_write <= frame_queue::queue_lookahead) return kovra_ok;
    // Raised before the semaphore is released, so that the woken thread finds the frame within its
    // reach.
    ++queue.idx_queue_write;
    queue.sem_frames_queued.release();
    return encoder.encoder_error;
}

}  // namespace

int queue_input_frame(encoder_instance& encoder, host_picture picture, u32 frame_flags,
                      const std::uintptr_t* extra) {
    // One less than a single-bit flag is a mask of the bits below it. Without extra words, this
    // flag and those above it are cleared.
    if (extra == nullptr) frame_flags &= frame_preview_source - 1;
    if (encoder.settings.has_option(keep_input_levels)) {
        picture.fourcc = level_keeping_layout(picture.fourcc);
    }
    // Read before the first return, so that each way out can hand the previews back.
    frame_extras extras = read_extras({frame_flags, extra});
    const bool has_previews = frame_flags & (frame_preview_source | frame_preview_recon);
    if ((frame_flags & frame_convert_only) && has_previews) {
        return convert_only(encoder, picture, extras);
    }

    if (!encoder.encoder_thread_handle.joinable()) {
        encoder.host.err_printf("The encoder is not running");
        return turn_away(extras, kovra_failed);
    }
    // A null source with `frame_parameters` set brings no frame. Without that flag the call still
    // counts as one.
    const bool is_frame = picture.source != nullptr || !(frame_flags & frame_parameters);
    const bool has_data = is_frame && !(frame_flags & frame_no_data);
    if (has_data && !check_host_picture(encoder.host, picture)) {
        return turn_away(extras, kovra_failed);
    }
    // Comes before a buffer is taken and a number given, so dropped frames leave no gap in the
    // input numbers.
    if (drops_frame(encoder.intake, encoder.settings.frame_drop_period)) {
        return turn_away(extras, encoder.encoder_error);
    }
    if (!is_frame) return turn_away(extras, encoder.encoder_error);

    frame_buffer* const buffer = wait_for_buffer(encoder);
    if (buffer == nullptr) return turn_away(extras, kovra_failed);
    if (has_data) import_picture(encoder, buffer->picture, picture);
    buffer->previews = extras.previews;
    buffer->put_flags = frame_flags;
    // Buffers are used again; the encoder thread sets this when it prepares the source, which must
    // happen once per frame.
    buffer->is_prefiltered = false;
    buffer->input_frame_number = encoder.intake.frames_in++;
    // Must come before `take_frame_info`, which asks the buffer whether it has data.
    enqueue_frame(encoder.queue, *buffer, has_data ? buffer_has_data : buffer_no_data);
    take_frame_info(encoder, *buffer, extras.info);
    return hand_over_frames(encoder);
}

}  // namespace kovra
