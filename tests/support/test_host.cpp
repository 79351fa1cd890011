/*
 * Acts as the program around the encoder: it supplies memory and message functions, collects the
 * stream, stores multi-pass records and drives whole runs. encode copies the job's sink into its
 * result and hands that to the library as the output stream, so notices and bytes land directly in
 * what the test gets back. What comes through `resources` goes to the global `host` instead, under
 * a mutex. Failures are planned with counters in the sink and in `host`, where -1 means that none
 * occurs.
 */
#include "support/test_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace kovra::test {

host_record host;

namespace {

std::mutex host_mutex;

// The list is a template argument because the library gets a bare function pointer; each list so
// has a function of its own.
template <messages host_record::*List>
void keep_message(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // A longer message is cut to 1023 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const std::lock_guard lock(host_mutex);
    (host.*List).emplace_back(text);
}

/// The memory is dirty, and aligned to 8 bytes and no more, as on 32-bit Windows.
void* allocate(std::size_t size) {
    const std::lock_guard lock(host_mutex);
    // Only this one allocation fails, and those after it succeed again. It is not counted as live,
    // so live_allocations returns to 0 when all the others are released.
    if (host.allocations++ == host.failing_allocation) return nullptr;
    ++host.live_allocations;
    // The fill is the low byte of the running count, so neighbouring blocks differ. The 8 extra
    // bytes make room for the shift, which release takes back.
    return static_cast<char*>(std::memset(std::malloc(size + 8), host.allocations, size + 8)) + 8;
}

void release(void* memory) {
    const std::lock_guard lock(host_mutex);
    --host.live_allocations;
    std::free(static_cast<char*>(memory) - 8);
}

// Once reached, the failure lasts: with first_failure 2, counts 0 and 1 pass and all later ones
// fail. A negative value means never.
bool has_failed(int count, int first_failure) {
    return first_failure >= 0 && count >= first_failure;
}

/// The reconstruction of one frame. 4:2:2 needs a packed layout, which comes in runs of 16 pixels.
class preview {
public:
    explicit preview(const tarsk_settings& settings)
        : picture_(settings.horizontal_size, settings.vertical_size,
                   settings.chroma_format == chroma_format_422),
          descriptor_(descriptor_of(picture_)) {
        if (settings.chroma_format != chroma_format_422) return;
        // Planar 4:2:2 and the packed layout both take two bytes a pixel, so the sizes agree.
        packed_.resize(picture_.samples.size());
        descriptor_ = {picture_.width,   picture_.height,     fourcc_yuy2_unclamped, 0,
                       {packed_.data()}, {2 * picture_.width}};
    }

    frame_descriptor& descriptor() { return descriptor_; }

    // Sorts packed bytes, in the order Y U Y V, into planes: byte 7 has 7 % 4 = 3 and becomes
    // sample 7 / 4 = 1 of plane 2. A 4:2:0 preview has no packed bytes and skips the loop. Call it
    // once, since it moves the picture out.
    picture take() {
        for (std::size_t i = 0; i < packed_.size(); ++i) {
            const int plane = i % 2 == 0 ? 0 : i % 4 == 1 ? 1 : 2;
            picture_.samples[picture_.offset(plane) + i / (plane == 0 ? 2 : 4)] = packed_[i];
        }
        return std::move(picture_);
    }

private:
    // Declared before descriptor_, which is built from pointers into it.
    picture picture_;
    bytes packed_;
    frame_descriptor descriptor_;
};

int put_frame(encoder_instance* encoder, const frame_call& call, frame_descriptor& reconstruction) {
    std::uint32_t flags = call.flags;
    std::vector<std::uintptr_t> extra;
    // A null pointer adds neither flag nor word, so the two stay in step. The words carry no tag,
    // and the order of the calls below is their order in the array.
    const auto add = [&](std::uint32_t flag, void* word) {
        if (word == nullptr) return;
        flags |= flag;
        extra.push_back(reinterpret_cast<std::uintptr_t>(word));
    };
    add(frame_preview_source, call.source_preview);
    add(frame_preview_recon, &reconstruction);
    add(frame_with_info, call.info);
    return kovraVideoPutFrame(encoder, call.source, call.stride, call.width, call.height,
                              call.fourcc, flags, extra.data());
}

/// Intake drops one frame in every `period`, the first at period / 2 - 1; its previews come back
/// empty, as those of a copy do, so the host tells the two apart by counting.
class frame_dropping {
public:
    explicit frame_dropping(int period) : period_(period), countdown_(period >> 1) {}

    // Must be called once for each frame taken in. With period 5 the countdown starts at 2, so
    // frame 1 is dropped, and after each reload to 5 frames 6, 11 and so on. With period 1 each
    // frame is dropped.
    bool drops_next() {
        if (period_ <= 0) return false;
        if (countdown_ <= 0) countdown_ = period_;
        return --countdown_ == 0;
    }

private:
    int period_;
    int countdown_;
};

}  // namespace

kovra_function resources(const char* name) {
    const auto is = [name](const char* known) { return std::strcmp(name, known) == 0; };
    // A function pointer may pass through another function type, but must be cast back to its own
    // before it is called.
    const auto erased = [](auto* function) { return reinterpret_cast<kovra_function>(function); };
    if (is("malloc")) return erased(allocate);
    if (is("free")) return erased(release);
    if (is("err_printf")) return erased(keep_message<&host_record::errors>);
    if (is("wrn_printf")) return erased(keep_message<&host_record::warnings>);
    if (is("inf_printf")) return erased(keep_message<&host_record::information>);
    return nullptr;
}

memory_sink::memory_sink() : host_stream{} {
    // These lambdas capture nothing, so they convert to plain function pointers and find their
    // sink through `self`. That also lets a sink be copied: the copy's callbacks work on the copy.
    buffer_size = [](host_stream* self) {
        auto& sink = *static_cast<memory_sink*>(self);
        const std::vector<std::uint32_t>& answers = sink.size_answers;
        return answers.empty() ? sink.buffer_bytes
                               : answers[sink.size_questions++ % answers.size()];
    };
    get_buffer = [](host_stream* self, std::uint32_t size) {
        auto& sink = *static_cast<memory_sink*>(self);
        // The fill makes bytes that the library never wrote show up in the stream.
        sink.lent = std::make_shared<guarded_bytes>(size, std::uint8_t{0xA5});
        return has_failed(sink.buffers++, sink.failing_buffer) ? nullptr : sink.lent->data();
    };
    commit = [](host_stream* self, std::uint32_t count) {
        auto& sink = *static_cast<memory_sink*>(self);
        if (sink.before_commit) sink.before_commit();
        // Only commits with data are counted. A failing one keeps one byte less and returns the
        // lower count, which is how the library learns of it.
        if (count > 0 && has_failed(sink.commits++, sink.failing_commit)) --count;
        sink.stream.insert(sink.stream.end(), sink.lent->data(), sink.lent->data() + count);
        sink.lent.reset();
        return count;
    };
    control = [](host_stream* self, std::uint32_t arg, std::uint32_t id, void* data,
                 std::uint32_t) {
        auto& sink = *static_cast<memory_sink*>(self);
        if (id == notice_picture_end) {
            sink.picture_ends.push_back(*static_cast<picture_end_record*>(data));
        } else if (id == notice_gop_start) {
            sink.gop_starts.push_back(*static_cast<gop_start_record*>(data));
        } else {
            // `arg` counts from the start of the buffer being filled, so the bytes already
            // committed are added: 65536 and 10 give 65546. The notice must therefore come before
            // that buffer's commit.
            sink.start_codes.push_back({id, sink.stream.size() + arg});
        }
        return 0;
    };
}

memory_store::memory_store() : host_stream{} {
    control = [](host_stream* self, std::uint32_t arg, std::uint32_t id, void* data,
                 std::uint32_t) {
        auto& store = *static_cast<memory_store*>(self);
        // A channel other than 0 or 1 makes at() throw.
        auto& channel = store.channels.at(arg);
        std::size_t& position = store.positions.at(arg);
        switch (id) {
            // Opening for writing empties the channel. One never opened this way holds no value,
            // and opening it for reading fails.
            case vbr_open_write: channel.emplace(); return 0;
            case vbr_open_read: position = 0; return channel ? 0 : -1;
            case vbr_close: return 0;
            case vbr_write_record:
                if (!channel || store.refuses_writes) return -1;
                channel->push_back(*static_cast<two_pass_record*>(data));
                return 0;
            case vbr_read_record:
                // The end of the records is reported as -1, like a channel that was never written.
                if (!channel || position >= channel->size()) return -1;
                *static_cast<two_pass_record*>(data) = (*channel)[position++];
                return 0;
            default: std::abort();
        }
    };
}

tarsk_settings preset(int video_type, int width, int height, bool pal) {
    tarsk_settings settings;
    kovraVideoDefaults(&settings, video_type, pal ? 1 : 0);
    settings.horizontal_size = width;
    settings.vertical_size = height;
    return settings;
}

void set_fixed_quantiser(tarsk_settings& settings, int quantiser) {
    // Brings in the variable rate mode, with an average of 0 beside the quantiser.
    set_average_rate(settings, 0, 9e6);
    settings.vbr_quant = quantiser;
    settings.vbv_buffer_size = 112;
    settings.constrained_parameters_flag = 0;
}

void set_constant_rate(tarsk_settings& settings, double rate) {
    settings.constant_bitrate = 1;
    settings.fixed_vbv_delay = 0;
    settings.bit_rate = rate;
}

void set_average_rate(tarsk_settings& settings, double average, double maximum) {
    settings.constant_bitrate = 0;
    settings.fixed_vbv_delay = 1;
    settings.average_bit_rate = average;
    settings.maximum_bit_rate = maximum;
    // Clears any earlier minimum, so a test that wants one sets it after this call.
    settings.minimum_bit_rate = 0;
}

void set_progressive(tarsk_settings& settings) {
    settings.progressive_frame = 1;
    for (int type = 0; type < 3; ++type) settings.frame_pred_dct_tab[type] = 1;
}

void set_422(tarsk_settings& settings) {
    settings.profile = profile_422;
    settings.chroma_format = chroma_format_422;
}

void set_search_mode(tarsk_settings& settings, int mode, bool half_pel) {
    // The half-pel choice is bit 0 and the mode lies above it: mode 3 with half-pel gives 7.
    settings.motion_search_flags = mode << 1 | (half_pel ? 1 : 0);
}

void use_store(encode_job& job, memory_store& store) {
    job.init_flags |= multipass_host_first;
    // The cast to host_stream comes first because an integer can only be turned back into the
    // pointer type it was made from. The job keeps the bare address, so the store must outlive the
    // run.
    job.option_words.insert(job.option_words.begin(),
                            reinterpret_cast<std::uintptr_t>(static_cast<host_stream*>(&store)));
}

// The descriptor points into the samples of `target`, which must stay in place while it is used.
frame_descriptor descriptor_of(picture& target) {
    frame_descriptor descriptor{target.width, target.height, fourcc_i420, 0, {}, {}};
    for (int plane = 0; plane < 3; ++plane) {
        descriptor.plane[plane] = &target.at(plane, 0, 0);
        descriptor.stride[plane] = target.plane_width(plane);
    }
    return descriptor;
}

encode_result encode(const encode_job& job, const clip& frames) {
    encode_result result;
    static_cast<memory_sink&>(result) = job.sink;
    // A copy, since the library gets a pointer it may write through, and the job stays as it was
    // for another run.
    tarsk_settings settings = job.settings;
    encoder_instance* const encoder =
        kovraVideoNew(resources, &settings, 0, job.mmx_mode, job.time_stamp_offset, 0);
    // kovraVideoInit is skipped when there is no encoder. If either step fails, no frame is sent
    // and kovraVideoDone is not called.
    result.started = encoder != nullptr && kovraVideoInit(encoder, &result, job.init_flags,
                                                          job.option_words.data()) == kovra_ok;

    // A deque keeps its elements in place as it grows, so descriptors given to earlier calls stay
    // valid. A vector would move them.
    std::deque<preview> previews;
    if (result.started) {
        for (const picture& frame : frames) {
            frame_call call{frame.samples.data(), frame.width, frame.width, frame.height};
            // The size before emplace_back is the number of this frame, from 0.
            if (job.adjust_call) job.adjust_call(static_cast<int>(previews.size()), call);
            result.frame_results.push_back(
                put_frame(encoder, call, previews.emplace_back(settings).descriptor()));
        }
        if (kovraVideoDone(encoder, job.abort ? 1 : 0) != 0) std::abort();
        result.max_bit_rate = kovraVideoGetMaxBitrate(encoder);
    }
    // Reached on all paths, with a null encoder when kovraVideoNew failed. Previews are read only
    // after this.
    kovraVideoFree(encoder);

    frame_dropping dropping(settings.frame_drop_period);
    for (std::size_t i = 0; i < previews.size(); ++i) {
        const std::uint32_t flags =
            result.preview_flags.emplace_back(previews[i].descriptor().flags);
        // A refused frame is skipped before drops_next is asked, so it does not advance the
        // countdown. For this reason frame_results and preview_flags have an entry per frame,
        // while reconstruction can have fewer.
        if (result.frame_results[i] != kovra_ok || dropping.drops_next()) continue;
        result.reconstruction.push_back(flags & desc_has_picture ? previews[i].take() : picture());
    }
    return result;
}

}  // namespace kovra::test
