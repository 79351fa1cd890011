// The fill of repeated frames, and the choice of pre-filters.
#include "engine/source_picture.h"

#include <algorithm>

#include "engine/coding/prefilter.h"

namespace kovra {
namespace {

/// Null when the frames before `index` have run out.
const frame_buffer* nearest_earlier_picture(frame_queue& queue, queue_index index) {
    const frame_buffer* earlier = nullptr;
    do {
        earlier = queue[--index];
    } while (earlier != nullptr && !earlier->is(buffer_has_data));
    return earlier;
}

void copy_lines(const plane_view& target, const plane_view& source) {
    for (int y = 0; y < target.height; ++y) {
        std::copy_n(source.line(y), target.width, target.line(y));
    }
}

/// An interlaced picture would flicker between its two moments, so only the later field is held.
void repeat_picture(const planar_picture& target, const planar_picture& source,
                    const encoder_settings& settings) {
    const auto targets = plane_views(target);
    const auto sources = plane_views(source);
    for (std::size_t plane = 0; plane < targets.size(); ++plane) {
        if (settings.picture.progressive_frame || settings.field_drop) {
            copy_lines(targets[plane], sources[plane]);
            continue;
        }
        const plane_view later_field = sources[plane].field(settings.picture.topfirst ? 1 : 0);
        copy_lines(targets[plane].field(0), later_field);
        copy_lines(targets[plane].field(1), later_field);
    }
}

}  // namespace

void fill_repeated_frame(encoder_instance& encoder, queue_index index) {
    frame_buffer& frame = *encoder.queue[index];
    if (!frame.is(buffer_no_data)) return;

    blank_outside(frame.picture, 0, 0);
    const frame_buffer* earlier = nearest_earlier_picture(encoder.queue, index);
    if (earlier == nullptr) {
        encoder.host.err_printf("can't insert! previous framebuffer does not exists!\n");
        return;
    }
    // Whole groups of four lines, so that the last line of each field and plane is covered.
    planar_picture visible = frame.picture;
    visible.width = encoder.settings.sequence.horizontal_size;
    visible.height = round_up(encoder.settings.sequence.vertical_size, 4);
    repeat_picture(visible, earlier->picture, encoder.settings);
    frame.state |= buffer_has_data | buffer_copied;
}

bool is_changed_by_prefilters(const encoder_settings& settings, const frame_buffer& frame) {
    return !frame.is(buffer_no_data) &&
           (settings.prefilter_strength != 0 || (frame.put_flags & frame_smooth_lines) != 0);
}

void prepare_source_picture(const encoder_settings& settings, const frame_buffer& frame) {
    if (frame.is(buffer_no_data)) return;
    if (settings.prefilter_strength != 0) {
        reduce_noise(frame.picture, settings.prefilter_strength,
                     settings.picture.progressive_frame);
    }
    if (frame.put_flags & frame_smooth_lines) smooth_lines(frame.picture);
}

}  // namespace kovra
