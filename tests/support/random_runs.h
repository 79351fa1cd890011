// Turns arbitrary bytes into a run: settings near a preset, footage, and the calls of a host.
// The fuzzer chooses the bytes; the sweep draws them from a seed. All zeros is an ordinary run.
#pragma once

#include <span>

#include "support/test_host.h"

namespace kovra::test {

class choices {
public:
    explicit choices(std::span<const std::uint8_t> source) : source_(source) {}

    /// `lowest` when the bytes have run out.
    int between(int lowest, int highest);
    bool one_in(int count) { return between(1, count) == count; }
    /// Mostly between the two, sometimes at or beyond the ends of any sensible range.
    int wild(int lowest, int highest);

    template <class T>
    T among(std::initializer_list<T> values) {
        return values.begin()[between(0, static_cast<int>(values.size()) - 1)];
    }

private:
    std::span<const std::uint8_t> source_;
};

/// Most of these records pass the checks. The picture is at most `largest_size` square.
tarsk_settings random_settings(choices& choose, int largest_size);

clip random_clip(choices& choose, const tarsk_settings& settings, int most_frames);

/// Gives a job a kernel level, a buffer size, GOP requests, and flags and information per frame.
class random_calls {
public:
    random_calls(choices& choose, encode_job& job, int frames);
    random_calls(const random_calls&) = delete;
    random_calls& operator=(const random_calls&) = delete;

private:
    std::vector<frame_request> requests_;
    std::vector<std::uint32_t> flags_;
    std::vector<frame_info_record> information_;
};

}  // namespace kovra::test
