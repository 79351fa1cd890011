// Drives the exports as a legal but unkind host would. The sanitizers watch memory and arithmetic;
// this file checks that every run gives back its memory and codes every frame or says why not.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "support/random_runs.h"

namespace kovra::test {
namespace {

// Turns each fuzzer input into settings, frames and host calls, encodes them in one to three runs
// and aborts on a broken promise. LLVMFuzzerTestOneInput wraps the bytes in choices, fuzz draws
// from them to build a job, and run encodes the job and checks the result. The runs share the
// global host, which run resets before encoding. In a multi-pass job, the earlier runs fill a
// store that may be damaged or mismatched before the last one.
void require(bool condition, const char* promise) {
    if (condition) return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}

/// Pictures of any layout and size, each plane in an allocation no larger than it has to be.
class host_pictures {
public:
    explicit host_pictures(choices& choose) : choose_(choose) {}

    // A size of -1 stays in the descriptor but counts as 0 for the allocation. The last pair,
    // FourCC 0, stands for an unknown layout.
    frame_descriptor& make(bool is_input) {
        const auto [fourcc, pixel_bytes] =
            choose_.among<std::pair<int, int>>({{fourcc_i420, 1},
                                                {fourcc_yv12, 1},
                                                {fourcc_yuy2, 2},
                                                {fourcc_yuy2_unclamped, 2},
                                                {fourcc_uyvy, 2},
                                                {fourcc_uyvy_unclamped, 2},
                                                {fourcc_vuya, 4},
                                                {fourcc_bgr4, 4},
                                                {fourcc_r32c, 4},
                                                {fourcc_bgr3, 3},
                                                {fourcc_r24c, 3},
                                                {fourcc_r565, 2},
                                                {fourcc_r555, 2},
                                                {0, 1}});
        frame_descriptor& made = descriptors_.emplace_back();
        made.fourcc = fourcc;
        made.width = choose_.between(-1, 80);
        made.height = choose_.between(-1, 80);
        const int stride = std::max(made.width, 0) * pixel_bytes;
        const int rows = std::max(made.height, 0);
        if (pixel_bytes > 1) {
            add_plane(made, 0, stride, rows, choose_.one_in(4));
        } else if (is_input) {
            // Planar input is one buffer: 5 rows of luma need 3 more strides, for two chroma
            // planes of 3 half-stride rows.
            add_plane(made, 0, stride, rows + (rows + 1) / 2, false);
        } else {
            add_plane(made, 0, stride, rows, choose_.one_in(4));
            for (const int plane : {1, 2}) add_plane(made, plane, stride / 2, rows / 2, false);
        }
        return made;
    }

private:
    // Bottom-up planes start at their last row: with stride 160 and 3 rows, the pointer is 320
    // bytes in and the stride is -160.
    void add_plane(frame_descriptor& made, int plane, int stride, int rows, bool bottom_up) {
        // At least one byte, so that an empty picture still has a plane to point at.
        bytes& samples = planes_.emplace_back(std::max(stride * rows, 1));
        const int step = choose_.between(0, 255);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i * step;
        made.plane[plane] = samples.data() + (bottom_up && rows > 0 ? (rows - 1) * stride : 0);
        made.stride[plane] = bottom_up ? -stride : stride;
    }

    choices& choose_;
    // Deques, because growing at the end leaves earlier elements in place; descriptors and sample
    // pointers are held while more are made.
    std::deque<frame_descriptor> descriptors_;
    std::deque<bytes> planes_;
};

void vary_pictures(choices& choose, encode_job& job, host_pictures& pictures) {
    // The earlier adjust_call is copied into the closure and runs first. choose and pictures are
    // held by reference and must outlive the job's runs.
    job.adjust_call = [&, adjust = job.adjust_call](int frame, frame_call& call) {
        adjust(frame, call);
        if (choose.one_in(2)) {
            const frame_descriptor& source = pictures.make(true);
            call = {source.plane[0], source.stride[0], source.width, source.height,
                    source.fourcc,   call.flags,       nullptr,      call.info};
        }
        if (choose.one_in(2)) call.source_preview = &pictures.make(false);
        if (choose.one_in(16)) call.flags |= frame_convert_only;
        if (choose.one_in(16)) call.flags |= frame_no_data;
        if (choose.one_in(16)) call.source = nullptr;
    };
}

void damage(choices& choose, std::vector<two_pass_record>& records) {
    if (choose.one_in(4)) records.resize(choose.between(0, static_cast<int>(records.size())));
    // The empty test keeps the index range below from becoming 0 to -1.
    for (int count = choose.between(0, 4); count > 0 && !records.empty(); --count) {
        two_pass_record& record = records[choose.between(0, static_cast<int>(records.size()) - 1)];
        // A record is twelve 32-bit words, so 0 to 11 reaches every field.
        reinterpret_cast<std::int32_t*>(&record)[choose.between(0, 11)] = choose.wild(0, 7);
    }
}

void run(const encode_job& job, const clip& frames, bool codes_every_frame) {
    // Saved because the reset below would otherwise cancel the planned failure.
    const int failing_allocation = host.failing_allocation;
    host = {};
    host.failing_allocation = failing_allocation;
    const encode_result result = encode(job, frames);
    require(host.live_allocations == 0, "all memory is released");
    // A silent failure is accepted only for failing_allocation 0, since kovraVideoNew gives no
    // message when memory is short.
    require(result.started || !host.errors.empty() || failing_allocation == 0,
            "a failure is reported");
    // Dropped frames are not coded, so the count could not match; the descriptor check is skipped
    // as well.
    if (job.settings.frame_drop_period > 0) return;
    for (const std::uint32_t flags : result.preview_flags)
        require(flags & desc_done, "every descriptor comes back");
    // An abort leaves out the last B pictures, and an error may end the run early, so neither has
    // to reach the full count.
    if (codes_every_frame && !job.abort && result.started && host.errors.empty()) {
        require(result.picture_ends.size() == frames.size(), "every frame is coded");
    }
}

void fuzz(choices& choose) {
    // Clears a failing_allocation left by the previous input, which run would carry over.
    host = {};
    encode_job job{random_settings(choose, 48)};
    // The 700 below is reserved for sizes such as 16 by 16, where a long run stays cheap.
    const bool is_tiny = job.settings.horizontal_size + job.settings.vertical_size <= 36;
    clip frames = random_clip(choose, job.settings, is_tiny && choose.one_in(8) ? 700 : 24);
    const bool has_passes = choose.one_in(3);
    const bool has_start_picture = choose.one_in(6);
    const bool has_other_pictures = choose.one_in(4);
    const bool has_faults = choose.one_in(4);
    const random_calls calls(choose, job, static_cast<int>(frames.size()));
    host_pictures pictures(choose);

    // The job stores just the address, so this record has to live until the last run.
    start_picture_record start{};
    if (has_start_picture) {
        start = {{}, choose.wild(0, 20), choose.wild(0, 8), {}, pictures.make(true)};
        job.init_flags |= init_start_picture;
        job.option_words.push_back(reinterpret_cast<std::uintptr_t>(&start));
    }
    memory_store store;
    if (has_passes) {
        use_store(job, store);
        store.refuses_writes = choose.one_in(16);
        run(job, frames, true);
        // With the first-pass channel now readable, this run is a second pass.
        if (choose.one_in(4)) run(job, frames, true);
        if (store.channels[1] && choose.one_in(2)) store.channels[0].reset();
        for (auto& channel : store.channels) {
            if (channel && choose.one_in(2)) damage(choose, *channel);
        }
        // Adds the bits that forbid writing a first pass: 0x900 | 0xF00 is 0xF00.
        if (choose.one_in(4)) job.init_flags |= multipass_host_second;
        if (choose.one_in(4)) job.settings = random_settings(choose, 48);
        if (choose.one_in(4)) frames = random_clip(choose, job.settings, 24);
    }
    // Pictures and faults change after the earlier passes, so those can still be held to coding
    // every frame.
    if (has_other_pictures) vary_pictures(choose, job, pictures);
    if (has_faults) {
        job.abort = choose.one_in(2);
        job.sink.failing_buffer = choose.between(-1, 60);
        job.sink.failing_commit = choose.between(-1, 60);
        // Straddles the documented minimum: 1025 to 1030 are legal sizes, 1024 and below are not.
        if (choose.one_in(8)) job.sink.buffer_bytes = choose.between(0, 1030);
        if (choose.one_in(2)) host.failing_allocation = choose.between(0, 40);
    }
    run(job, frames, !has_other_pictures);
}

}  // namespace
}  // namespace kovra::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kovra::test::choices choose({data, size});
    kovra::test::fuzz(choose);
    return 0;
}
