// The host of all tests: it knows the public header alone, and can fail in every way a host can.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kovrenc/kovrenc.h"
#include "support/clips.h"
#include "support/guarded_bytes.h"

namespace kovra::test {

using messages = std::vector<std::string>;

/// What the library did through `resources`. Callbacks carry no context, so there is only one.
struct host_record {
    messages errors, warnings, information;
    int allocations = 0;
    int live_allocations = 0;
    int failing_allocation = -1;  ///< Counted from 0.
};

/// Only to be touched while no encoder runs.
extern host_record host;

kovra_function resources(const char* name);

struct start_code_notice {
    std::uint32_t id;
    std::size_t offset;
};

/// Keeps the stream and the notices. Each buffer is new and ends at an unwritable page.
struct memory_sink : host_stream {
    memory_sink();

    std::uint32_t buffer_bytes = 65536;
    /// When not empty, the answers of buffer_size in turn, over and over; else `buffer_bytes`.
    std::vector<std::uint32_t> size_answers;
    std::size_t size_questions = 0;
    int failing_buffer = -1;  ///< From this get_buffer on, counted from 0, there is none.
    int failing_commit = -1;  ///< From this commit with data on, a byte is left over.
    std::function<void()> before_commit;

    bytes stream;
    std::shared_ptr<guarded_bytes> lent;
    int buffers = 0;
    int commits = 0;
    std::vector<start_code_notice> start_codes;
    std::vector<picture_end_record> picture_ends;
    std::vector<gop_start_record> gop_starts;
};

/// A multi-pass object.
struct memory_store : host_stream {
    memory_store();

    std::array<std::optional<std::vector<two_pass_record>>, 2> channels;
    std::array<std::size_t, 2> positions{};
    bool refuses_writes = false;
};

/// The arguments of one kovraVideoPutFrame; the reconstruction preview is added to them.
struct frame_call {
    const std::uint8_t* source;
    int stride, width, height;
    std::uint32_t fourcc = fourcc_i420;
    std::uint32_t flags = 0;
    frame_descriptor* source_preview = nullptr;
    frame_info_record* info = nullptr;
};

struct encode_job {
    tarsk_settings settings;
    int mmx_mode = mmx_mode_probe;
    int time_stamp_offset = 0;
    std::uint32_t init_flags = 0;
    std::vector<std::uintptr_t> option_words{};
    std::function<void(int frame, frame_call&)> adjust_call{};
    bool abort = false;
    memory_sink sink{};
};

struct encode_result : memory_sink {
    bool started = false;
    std::vector<int> frame_results;
    std::vector<std::uint32_t> preview_flags;
    /// Of the frames that were coded, in display order. A copy of a reference has an empty one.
    clip reconstruction;
    int max_bit_rate = 0;
};

/// A preset at a size of the test's choice.
tarsk_settings preset(int video_type, int width, int height, bool pal = true);

void set_fixed_quantiser(tarsk_settings& settings, int quantiser);
void set_constant_rate(tarsk_settings& settings, double rate);
void set_average_rate(tarsk_settings& settings, double average, double maximum);
void set_progressive(tarsk_settings& settings);
void set_422(tarsk_settings& settings);
void set_search_mode(tarsk_settings& settings, int mode, bool half_pel);

/// Makes `job` the next pass over `store`. Its option word goes before those that are there.
void use_store(encode_job& job, memory_store& store);

/// An "I420" descriptor of a 4:2:0 picture.
frame_descriptor descriptor_of(picture& target);

/// A whole run, from kovraVideoNew to kovraVideoFree. The frames have even sizes.
encode_result encode(const encode_job& job, const clip& frames);

}  // namespace kovra::test
