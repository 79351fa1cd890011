// The steps of one picture: parameters, motion, headers, bit target, coding, accounts, notices.
#include "engine/picture_driver.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/coding/picture_coder.h"
#include "engine/coding/picture_stages.h"
#include "engine/coding_order.h"
#include "engine/conversions.h"
#include "engine/source_picture.h"
#include "engine/time_stamps.h"

namespace kovra {
namespace {

/// The frame number that time codes and the pulldown pattern go by.
i64 display_number(const encoder_instance& encoder) {
    return encoder.counters.frame_number + encoder.planning.frame_offset;
}

planned_picture planned(const encoder_instance& encoder) {
    return {encoder.counters.frame_number, encoder.picture, encoder.motion.sums};
}

/// Four film frames take ten fields; the second variant starts one frame further into the pattern.
void set_pulldown_flags(picture_parameters& picture, pulldown variant, i64 display_number) {
    const i64 phase = (display_number + (variant == pulldown::three_two ? 1 : 0)) & 3;
    picture.top_field_first = phase < 2;
    picture.repeat_first_field = phase % 2 == 1;
}

void set_vector_ranges(picture_parameters& picture, const encoder_settings& settings) {
    picture.f_code.fill({unused_f_code, unused_f_code});
    picture.search_range.fill({1, 1});
    if (picture.picture_coding_type == picture_type::i) return;

    const bool is_b = picture.picture_coding_type == picture_type::b;
    const bool mpeg1 = settings.sequence.is_mpeg1();
    const motion_data_entry& entry = settings.picture.motion_data[is_b ? picture.b_index + 1 : 0];
    // The checks have seen to it that every range lies within its f_code.
    set_f_code(picture, forward, {entry.forw_hor_f_code, entry.forw_vert_f_code}, mpeg1);
    picture.search_range[forward] = {entry.sxf, entry.syf};
    if (!is_b) return;
    set_f_code(picture, backward, {entry.back_hor_f_code, entry.back_vert_f_code}, mpeg1);
    picture.search_range[backward] = {entry.sxb, entry.syb};
}

/// The parameters of `frame`'s picture, in `picture`, whose type and place in its run are set.
void set_picture_parameters(const encoder_instance& encoder, const frame_buffer& frame,
                            picture_parameters& picture) {
    const encoder_settings& settings = encoder.settings;
    const picture_counters& counters = encoder.counters;
    const picture_type type = picture.picture_coding_type;
    set_vector_ranges(picture, settings);
    picture.temporal_reference =
        static_cast<int>(frame.input_frame_number - counters.gop_start_count);
    picture.prediction_kind = type == picture_type::b && leads_closed_gop(counters, frame)
                                  ? prediction::backward_only
                                  : static_cast<prediction>(type);
    const bool is_referred_to = type != picture_type::b && settings.gop.i_frame_distance != 1;
    const bool is_previewed = frame.previews.preview_recon.descriptor() != nullptr;
    picture.reconstruct = picture.skip_mode == skip::none && (is_referred_to || is_previewed);

    picture.frame_pred_frame_dct = settings.picture.frame_pred_dct_tab[type_index(type)];
    picture.q_scale_type = settings.picture.qscale_tab[type_index(type)];
    picture.intra_vlc_format = settings.picture.intravlc_tab[type_index(type)];
    picture.alternate_scan = settings.picture.altscan_tab[type_index(type)];
    if (settings.sequence.has_pulldown()) {
        set_pulldown_flags(picture, settings.sequence.pulldown_flag,
                           frame.input_frame_number + encoder.planning.frame_offset);
    }
}

void set_picture_parameters(encoder_instance& encoder, const frame_buffer& frame) {
    picture_counters& counters = encoder.counters;
    if (encoder.picture.picture_coding_type == picture_type::i) {
        counters.gop_start_count = counters.coded_count;
        counters.gop_start_frame = counters.frame_number;
    }
    set_picture_parameters(encoder, frame, encoder.picture);
}

/// Takes over the estimate made while the picture before was coded, if it is of this picture;
/// in any case the helpers are free again afterwards.
std::optional<band_results> take_background_estimate(encoder_instance& encoder) {
    background_estimate& estimate = encoder.next_estimate;
    if (!estimate.is_running) return std::nullopt;
    const band_results results = join_estimate(estimate, encoder.workers);
    const auto same_pictures = [](const picture_set& one, const picture_set& other) {
        return std::memcmp(&one, &other, sizeof one) == 0;
    };
    if (!(estimate.picture == encoder.picture) ||
        !same_pictures(estimate.pictures, encoder.pictures)) {
        return std::nullopt;
    }
    std::swap(encoder.macroblocks, encoder.spare_macroblocks);
    return results;
}

/// Estimates the picture, ahead of its coding where the settings ask for it, and builds the mean
/// plane of a new reference meanwhile. Whether every macroblock has been transformed too.
bool estimate_picture(encoder_instance& encoder, const motion_context& scene) {
    picture_parameters& picture = encoder.picture;
    const std::optional<band_results> made = take_background_estimate(encoder);
    const mean_plane_job mean_plane = std::exchange(encoder.new_mean_plane, {});
    // An estimate made in the background has the same parameters, so it is ahead of coding too.
    const bool is_ahead = start_picture_motion(encoder.motion, scene, picture);
    const bool is_built = made && encoder.next_estimate.work.mean_plane == mean_plane;
    if (!is_ahead || (made && !is_built)) build_mean_plane(encoder.workers, scene, mean_plane);
    if (!is_ahead) return false;
    const bool refines_to_intra = encoder.motion.settings.search_mode() > 1;
    finish_picture_motion(encoder.motion, picture,
                          made ? *made
                               : estimate_picture_ahead(encoder.workers, encoder.motion, scene,
                                                        picture, refines_to_intra, mean_plane));
    return true;
}

/// The frame that the planner most likely makes the next reference: so many frames after the
/// newest reference as the settings put between references. Null when that
/// frame has not been handed over yet, or has no picture of its own, or is to be pre-filtered:
/// were it another picture after all, a frame that repeats it could be coded before it.
frame_buffer* likely_next_reference(encoder_instance& encoder) {
    frame_queue& queue = encoder.queue;
    const queue_index index = queue.idx_last_ref + encoder.settings.gop.p_frame_distance;
    // What the host wrote before it handed a frame over is visible once the hand-over is.
    if (static_cast<i32>(index - queue.idx_queue_write.load()) >= 0) return nullptr;
    frame_buffer* const frame = queue[index];
    const bool is_usable = frame != nullptr && frame->is(buffer_has_data) &&
                           !frame->is(buffer_no_data) &&
                           !is_changed_by_prefilters(encoder.settings, *frame);
    return is_usable ? frame : nullptr;
}

/// The first B picture of the run that the reference being coded ends; none if it holds none.
following_picture first_b_of_run(encoder_instance& encoder) {
    const int held = encoder.picture.held_b_count;
    if (held == 0) return {nullptr, 0, skip::none};
    frame_buffer& frame = *encoder.queue[encoder.queue.idx_last_ref - held];
    return {&frame, 0, b_skip_mode(encoder, frame, 1)};
}

/// The picture most likely coded after the current one, as it will be coded.
struct likely_picture {
    frame_buffer* frame;  ///< Null when none can be estimated now.
    picture_parameters parameters;
    picture_set pictures;
    mean_plane_job mean_plane;  ///< Of a new reference.
};

/// Its frame and its place: after a reference the first B picture of the run, after the last B
/// picture the likely next reference, or else the next B picture.
likely_picture next_to_estimate(encoder_instance& encoder) {
    const picture_parameters& current = encoder.picture;
    likely_picture next = {nullptr, current, encoder.pictures, {}};
    next.parameters.picture_coding_type = picture_type::b;
    const bool is_reference = current.picture_coding_type != picture_type::b;
    const following_picture following =
        is_reference ? first_b_of_run(encoder) : encoder.following_b;
    if (is_reference || following.frame != nullptr) {
        // Only a B picture of its own, coded as such.
        const bool is_coded = following.frame != nullptr && following.skip_mode == skip::none &&
                              following.frame->is(buffer_has_data) &&
                              !following.frame->is(buffer_no_data);
        if (is_coded) next.frame = following.frame;
        next.parameters.b_index = following.b_index;
        return next;
    }
    next.frame = likely_next_reference(encoder);
    if (next.frame == nullptr) return next;
    // The planner starts a GOP with the reference after the last of one.
    const bool starts_gop = encoder.planning.ring().gop_ref_counter == 0;
    next.parameters.picture_coding_type = starts_gop ? picture_type::i : picture_type::p;
    next.parameters.held_b_count = encoder.settings.gop.p_frame_distance - 1;
    next.parameters.b_index = 0;
    // As the coding order will rotate them; its own mean plane goes into the buffer that nothing
    // reads now.
    next.mean_plane = {upcoming_mean_plane(encoder.motion), next.frame->picture.planes.y};
    picture_set& pictures = next.pictures;
    pictures.forward_picture = pictures.backward_picture;
    pictures.backward_picture = {next.frame->picture.planes,
                                 encoder.pictures.forward_picture.recon_planes,
                                 next.mean_plane.plane};
    pictures.current_picture = pictures.backward_picture;
    return next;
}

/// Sets what the picture's frame and place decide, as the coding order will.
void set_likely_parameters(encoder_instance& encoder, likely_picture& next) {
    const frame_buffer& frame = *next.frame;
    picture_parameters& parameters = next.parameters;
    if (parameters.picture_coding_type == picture_type::b) {
        next.pictures.current_picture = {frame.picture.planes,
                                         encoder.queue.planes_of(frame_queue::b_recon), nullptr};
    }
    set_picture_parameters(encoder, frame, parameters);
    if (parameters.picture_coding_type == picture_type::i) {
        // Counted from the I picture, which follows this one.
        parameters.temporal_reference =
            static_cast<int>(frame.input_frame_number - (encoder.counters.coded_count + 1));
    }
}

/// While a picture is coded, the helpers estimate the picture that is most likely coded next.
/// While a B picture without reconstruction is coded: the next B picture of its run, or after the
/// last one the next reference. While a reference is coded: the first B picture after it, each
/// row once helpers have rebuilt the rows of the reference that its vectors can reach. Each reads
/// only references that are complete, or rows of one that are, and its own source. The estimate
/// is taken only if the next picture turns out to be the one estimated. Returns the
/// reconstruction that the coding leaves to the helpers, if it does.
trailing_reconstruction* estimate_next_picture(encoder_instance& encoder,
                                               const motion_context& scene) {
    const picture_parameters& current = encoder.picture;
    const bool is_reference = current.picture_coding_type != picture_type::b;
    if (!encoder.spare_macroblocks.mb_info_array || encoder.workers.threads() == 1 ||
        current.skip_mode != skip::none || current.reconstruct != is_reference) {
        return nullptr;
    }
    likely_picture next = next_to_estimate(encoder);
    if (next.frame == nullptr) return nullptr;
    set_likely_parameters(encoder, next);
    frame_buffer& frame = *next.frame;
    if (!std::exchange(frame.is_prefiltered, true)) prepare_source_picture(encoder.settings, frame);

    macroblock_arrays& spare = encoder.spare_macroblocks;
    std::copy_n(encoder.macroblocks.mb_P_info_array.get(), encoder.geometry.mb_count,
                spare.mb_P_info_array.get());
    if (!start_picture_motion(encoder.motion, scene, next.parameters)) return nullptr;
    background_estimate& estimate = encoder.next_estimate;
    trailing_reconstruction* const trailing = is_reference ? &estimate.trailing : nullptr;
    if (trailing != nullptr) {
        trailing->reset(scene, encoder.quantisers.matrices, current, encoder.workers.threads() - 1);
    }
    launch_estimate(estimate, encoder.workers, encoder.motion, scene, next.parameters,
                    next.pictures, spare, encoder.motion.settings.search_mode() > 1,
                    next.mean_plane, trailing);
    return trailing;
}

/// Estimates the picture; a P picture that turns out to be a cut is estimated again, as I.
bool estimate_and_check_scene(encoder_instance& encoder, const motion_context& scene,
                              const frame_buffer& frame) {
    picture_parameters& picture = encoder.picture;
    const bool is_ahead = estimate_picture(encoder, scene);
    if (!is_ahead) return false;

    const auto check_scene_change = encoder.planning.methods->check_scene_change;
    const bool toggled = (frame.put_flags & frame_toggle_scene_cut) != 0;
    const bool permitted = picture.picture_coding_type == picture_type::p &&
                           encoder.settings.has_option(opt_scene_cut) != toggled;
    if (!check_scene_change(encoder.planning_context(), planned(encoder), permitted)) return true;

    picture.picture_coding_type = picture_type::i;
    set_picture_parameters(encoder, frame);
    estimate_picture(encoder, scene);
    check_scene_change(encoder.planning_context(), planned(encoder), false);
    return true;
}

/// `samples` is null when there is nothing to show.
void preview(const encoder_instance& encoder, preview_request& request, const planes* samples) {
    if (samples == nullptr) return request.hand_back();
    const sequence_settings& sequence = encoder.settings.sequence;
    deliver_preview(encoder, request,
                    {*samples, encoder.geometry.width16, sequence.horizontal_size,
                     sequence.vertical_size, sequence.chroma_format});
}

void start_gop(encoder_instance& encoder) {
    const encoder_settings& settings = encoder.settings;
    const i64 first_frame = encoder.counters.gop_start_count;
    const i64 time_code_frame = first_frame + encoder.planning.frame_offset;
    const u32 gop_flags = encoder.planning.methods->gop_flags_of(encoder.planning, first_frame);
    const bool is_requested = (gop_flags & 3) != 0;
    host_gop_start(encoder.writer,
                   {.closed = is_requested ? 1U : 0U,
                    .time_code_frame = static_cast<u32>(time_code_frame),
                    .time_stamp_frame = static_cast<u32>(first_frame + settings.stamp_frame_offset),
                    .reserved = 0});

    vbv_model& vbv = encoder.rate.vbv;
    const bool constant = settings.rate.bit_rate_mode == rate_mode::constant;
    if (settings.write_sequence_header || display_number(encoder) == 0) {
        put_sequence_header(encoder.writer, encoder.marks, settings.sequence,
                            {constant, vbv.header_bit_rate, settings.rate.max_bit_rate});
    }
    encoder.counters.closed_gop = encoder.planning.ring().closed_gop_flag;
    put_gop_header(encoder.writer, encoder.marks, settings.sequence, time_code_frame,
                   encoder.counters.closed_gop);
    vbv.gop_bit_balance = constant ? vbv.bit_balance : 0;
}

/// From the picture's bit target to the accounts of what it took.
bool code_within_rate(encoder_instance& encoder, const motion_context& scene,
                      bool transformed_ahead) {
    rate_control& rate = encoder.rate;
    picture_parameters& picture = encoder.picture;
    bit_writer& writer = encoder.writer;
    const sequence_settings& sequence = encoder.settings.sequence;
    const vbv_context buffer = {encoder.host, sequence, rate.settings, writer,
                                static_cast<int>(display_number(encoder))};

    picture.vbv_delay = compute_vbv_delay(rate.vbv, buffer, picture);
    rate.target_bits = static_cast<double>(
        encoder.planning.methods->picture_bit_target(encoder.planning_context(), planned(encoder)));
    trailing_reconstruction* const trailing =
        transformed_ahead ? estimate_next_picture(encoder, scene) : nullptr;
    if (!encode_picture({scene, sequence, encoder.quantisers, encoder.motion, rate, writer,
                         encoder.marks, encoder.workers, transformed_ahead, trailing},
                        picture)) {
        if (trailing != nullptr) trailing->abandon(encoder.workers);
        return false;
    }
    const i64 picture_bits_coded = writer.bit_count - rate.picture.picture_start_bits;
    update_vbv(rate.vbv, buffer, rate.target_bits);
    update_bitrate_window(rate.statistics.window, picture.picture_coding_type, writer.bit_count,
                          rate.vbv.vbv_fullness);
    update_rate_model(rate, picture, encoder.motion.sums, picture_bits_coded);
    return true;
}

bool code_picture(encoder_instance& encoder, frame_buffer& frame) {
    const motion_context scene = {encoder.host, encoder.geometry, encoder.kernels, encoder.pictures,
                                  encoder.macroblocks};
    const coded_picture& current = encoder.pictures.current_picture;
    const bool has_data = frame.is(buffer_has_data);

    const bool transformed_ahead = estimate_and_check_scene(encoder, scene, frame);
    preview(encoder, frame.previews.preview_source, has_data ? &current.source_planes : nullptr);
    if (encoder.picture.picture_coding_type == picture_type::i) start_gop(encoder);
    if (!code_within_rate(encoder, scene, transformed_ahead)) return false;
    if (!encoder.settings.motion.me_ahead && encoder.picture.skip_mode == skip::none) {
        // The sums are complete only now, too late to re-code the picture, but not to learn from.
        encoder.planning.methods->check_scene_change(encoder.planning_context(), planned(encoder),
                                                     false);
    }
    preview(encoder, frame.previews.preview_recon,
            has_data && encoder.picture.reconstruct ? &current.recon_planes : nullptr);
    encoder.planning.methods->after_picture(encoder.planning_context(), planned(encoder));
    return true;
}

void send_picture_end(encoder_instance& encoder) {
    const picture_counters& counters = encoder.counters;
    const i64 offset = encoder.settings.stamp_frame_offset;
    const time_stamps stamps =
        compute_time_stamps(encoder.settings.sequence, encoder.picture,
                            counters.coded_count + offset, counters.gop_start_count + offset);

    const i64 end = encoder.writer.byte_count();
    const stream_marks marks = std::exchange(encoder.marks, {end, end, end, 0});
    host_end_picture(
        encoder.writer,
        {.bytes = static_cast<u32>(end - marks.record_base_pos),
         .picture_coding_type = static_cast<u16>(encoder.picture.picture_coding_type),
         .header_flags = marks.header_flags,
         .data_offset = static_cast<u16>(marks.data_start_pos - marks.record_base_pos),
         .start_code_offset = static_cast<u16>(marks.picture_start_pos - marks.record_base_pos),
         .i_picture_offset = static_cast<u32>(stamps.i_picture_offset),
         .dts = static_cast<u64>(stamps.dts),
         .pts = static_cast<u64>(stamps.pts)});
}

}  // namespace

bool process_picture(encoder_instance& encoder, frame_buffer& frame, bool copies_still_frame) {
    const encoder_settings& settings = encoder.settings;
    if (!std::exchange(frame.is_prefiltered, true)) prepare_source_picture(settings, frame);
    encoder.counters.frame_number = frame.input_frame_number;
    set_picture_parameters(encoder, frame);
    if (copies_still_frame) encoder.picture.frame_pred_frame_dct = true;

    if (!code_picture(encoder, frame)) return false;
    send_picture_end(encoder);
    ++encoder.counters.coded_count;
    return true;
}

}  // namespace kovra
