// Encodes each Y4M clip from memory into memory. Time is given in decode units: that which
// `mpeg2dec -o null` takes for the clip's DVD stream. `--all` adds performance levels and modes.
#include <kovrenc/kovrenc.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "y4m_reader.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Clips are held whole in memory, which keeps the reading and parsing of files out of the measured
// times.
struct clip {
    int width, height;
    std::vector<bytes> frames;
};

struct configuration {
    std::string name;
    tarsk_settings settings;
    // An upper bound: `use_processors` returns fewer where the process may not use that many.
    int processors = 8;
};

// Bytes now held through `counting_malloc`. It carries over from one encode to the next, whereas
// `encode` sets the peak back to zero.
std::size_t memory_in_use = 0;
std::size_t peak_memory = 0;

void* counting_malloc(std::size_t size) {
    void* const memory = std::malloc(size);
    // Counting the usable size, not the requested one, lets `counting_free` subtract the same
    // amount from the pointer alone. It is 0 for a null pointer, so a failed allocation changes
    // nothing.
    peak_memory = std::max(peak_memory, memory_in_use += malloc_usable_size(memory));
    return memory;
}

void counting_free(void* memory) {
    memory_in_use -= malloc_usable_size(memory);
    std::free(memory);
}

// Answers the encoder's lookups by name. Only the two memory functions are supplied, which is how
// `peak_memory` comes to be known; other names get null.
kovra_function resources(const char* name) {
    if (std::string_view(name) == "malloc")
        return reinterpret_cast<kovra_function>(counting_malloc);
    return std::string_view(name) == "free" ? reinterpret_cast<kovra_function>(counting_free)
                                            : nullptr;
}

/// Lends out the room behind what it has been given.
struct memory_stream : host_stream {
    static constexpr std::uint32_t loan = 65536;
    bytes room;
    std::size_t size = 0;

    memory_stream() : host_stream{} {
        buffer_size = [](host_stream*) { return loan; };
        get_buffer = [](host_stream* self, std::uint32_t) {
            auto& out = *static_cast<memory_stream*>(self);
            // The room only grows, so later runs into the same stream reuse it. Growing may move
            // it, and a pointer lent earlier is then invalid.
            out.room.resize(std::max(out.room.size(), out.size + loan));
            return &out.room[out.size];
        };
        // Only committed bytes count. With 100,000 bytes held, a loan reaches to 165,536; after a
        // commit of 3,000 the next one starts at 103,000 and overwrites the unused rest.
        commit = [](host_stream* self, std::uint32_t count) {
            static_cast<memory_stream*>(self)->size += count;
            return count;
        };
        control = [](host_stream*, std::uint32_t, std::uint32_t, void*, std::uint32_t) {
            return 0;
        };
    }

    // Writes `size` bytes and not the whole room, which also holds uncommitted space and what is
    // left of longer earlier runs.
    void save(const std::string& path) const {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(room.data()), static_cast<std::streamsize>(size));
    }
};

/// Returns how many processors this thread, and those it starts, may now use.
int use_processors(int count) {
    // Read once, before the first call narrows the mask. Read anew each time, it would leave every
    // row after the one-processor row with a single processor.
    static const cpu_set_t allowed = [] {
        cpu_set_t set;
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    // Takes the lowest-numbered allowed processors until there are enough or none is left: asking
    // for 8 where 4 are allowed yields 4.
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &chosen);
    }
    sched_setaffinity(0, sizeof chosen, &chosen);
    return CPU_COUNT(&chosen);
}

// Runs one whole encode into `out`, replacing its contents. The settings are a copy because the
// encoder is given a pointer to them that isn't const.
void encode(tarsk_settings settings, const clip& source, memory_stream& out) {
    out.size = peak_memory = 0;
    encoder_instance* const encoder = kovraVideoNew(resources, &settings, 0, mmx_mode_probe, 0, 0);
    if (encoder == nullptr || kovraVideoInit(encoder, &out, 0, nullptr) != kovra_ok)
        throw std::runtime_error("the encoder does not start");
    for (const bytes& frame : source.frames)
        kovraVideoPutFrame(encoder, frame.data(), source.width, source.width, source.height,
                           fourcc_i420, 0, nullptr);
    kovraVideoDone(encoder, 0);
    kovraVideoFree(encoder);
}

/// Of the luma, as an independent decoder shows it.
double decoded_psnr(const std::string& stream_path, const clip& source) {
    // The passthrough mode keeps ffmpeg from repeating or dropping pictures to suit timestamps, so
    // the nth picture read belongs to the nth source frame. The path is quoted for the shell and
    // so must hold no single quote.
    const std::string command = "ffmpeg -nostdin -v error -f mpegvideo -i '" + stream_path +
                                "' -fps_mode passthrough -f rawvideo -";
    FILE* const decoder = popen(command.c_str(), "r");
    const int pixels = source.width * source.height;
    // A whole 4:2:0 picture is read to stay in step with the pipe, though the loop below compares
    // only its first `pixels` bytes, the luma.
    bytes decoded(pixels * 3 / 2);
    // One 720 x 576 picture can add up to 414,720 * 65,025, about 27 thousand million, so 32 bits
    // would not do.
    std::int64_t error = 0;
    for (const bytes& frame : source.frames) {
        if (std::fread(decoded.data(), decoded.size(), 1, decoder) != 1)
            throw std::runtime_error("ffmpeg gives too few pictures");
        for (int i = 0; i < pixels; ++i)
            error += std::int64_t{1} * (frame[i] - decoded[i]) * (frame[i] - decoded[i]);
    }
    pclose(decoder);
    // The error is pooled over the clip, not averaged from a figure per picture. A mean squared
    // error of 6.5025 gives a ratio of 10,000, hence 40 dB; identical pictures give infinity.
    return 10 * std::log10(255.0 * 255 * pixels * static_cast<double>(source.frames.size()) /
                           static_cast<double>(error));
}

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct speed {
    int processors;
    double frames_a_second;
};

/// Measures the row, prints it, and returns its speed.
speed measure(const configuration& row, const clip& source, const std::string& unit_path) {
    // An odd number, so that index 7 / 2 = 3 of the sorted times is the true median.
    constexpr int runs = 7;
    // The mask is inherited by child processes, so the decoder below runs on the same processors
    // as the encoder.
    const int processors = use_processors(row.processors);
    const std::string decode = "exec mpeg2dec -o null '" + unit_path + "' 2>/dev/null";
    memory_stream out;
    std::vector<double> encodes, decodes;
    // Encoding and decoding take turns, so a slow change in the machine's speed touches both
    // medians alike.
    for (int run = 0; run < runs; ++run) {
        encodes.push_back(seconds_of([&] { encode(row.settings, source, out); }));
        decodes.push_back(seconds_of([&] {
            if (std::system(decode.c_str()) != 0) throw std::runtime_error("mpeg2dec fails");
        }));
    }
    std::ranges::sort(encodes);
    std::ranges::sort(decodes);
    // Holds the stream of the last run. It is saved after the timing, and must exist until
    // `decoded_psnr` has read it.
    out.save(unit_path + ".row");
    const double frames_a_second = static_cast<double>(source.frames.size()) / encodes[runs / 2];
    // The last column divides the medians: an encode of 3 s against a decode of 1.5 s shows as
    // 2.00.
    std::printf("%-28s%5d%8.0f%11zu%8.2f%7.1f%8.2f\n", row.name.c_str(), processors,
                frames_a_second, out.size, decoded_psnr(unit_path + ".row", source),
                static_cast<double>(peak_memory) / (1 << 20),
                encodes[runs / 2] / decodes[runs / 2]);
    std::filesystem::remove(unit_path + ".row");
    return {processors, frames_a_second};
}

// The order of the first rows matters: `bench` makes the unit stream from row 0 and compares the
// speeds of rows 0 and 1.
std::vector<configuration> configurations(const clip& source, bool all) {
    tarsk_settings dvd;
    kovraVideoDefaults(&dvd, video_type_dvd, 1);
    dvd.horizontal_size = source.width;
    dvd.vertical_size = source.height;
    if (source.width > 720 || source.height > 576) dvd.level = level_high;
    // Works on its own copy, so the base settings stay as they were for the next row. The label
    // follows the rate: an average of zero reads as "quantiser".
    const auto tuned = [](tarsk_settings settings, int mode, int level) {
        kovraVideoPerformance(&settings, mode, level);
        return configuration{(settings.average_bit_rate > 0 ? "DVD, " : "quantiser, ") +
                                 std::string(mode == 0 ? "quality " : "speed ") +
                                 std::to_string(level),
                             settings};
    };
    std::vector<configuration> rows = {{"DVD", dvd}, {"DVD", dvd, 1}, tuned(dvd, 1, 0)};
    if (!all) return rows;

    tarsk_settings fixed = dvd;
    fixed.average_bit_rate = fixed.minimum_bit_rate = 0;
    for (const int level : {0, 8, 16, 24}) rows.push_back(tuned(fixed, 1, level));
    for (const int level : {0, 8, 16, 32, 47}) rows.push_back(tuned(fixed, 0, level));
    for (int mode = 0; mode < 16; ++mode) {
        // Bit 0 stays set and the mode fills the bits above it, so modes 0 to 15 give the odd
        // values 1 to 31; mode 5 gives 11.
        fixed.motion_search_flags = mode << 1 | 1;
        rows.push_back({"quantiser, search mode " + std::to_string(mode), fixed});
    }
    return rows;
}

void bench(const std::string& path, bool all) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    y4m_reader reader(file);
    clip source = {reader.width, reader.height, {}};
    for (bytes frame; reader.read(frame);) source.frames.push_back(frame);

    const std::vector<configuration> rows = configurations(source, all);
    // The process number keeps the files of two benchmarks running at once apart.
    const std::string unit_path =
        std::filesystem::temp_directory_path() / ("kovra-bench-" + std::to_string(getpid()));
    memory_stream unit;
    // The preset's stream is the one that every row's decode time is taken from, so the rows of a
    // clip share one yardstick.
    encode(rows[0].settings, source, unit);
    unit.save(unit_path);
    std::printf("\n%s: %zu pictures of %d x %d\n", std::filesystem::path(path).filename().c_str(),
                source.frames.size(), source.width, source.height);
    std::printf("%-28s%5s%8s%11s%8s%7s%8s\n", "Settings", "CPUs", "fps", "bytes", "PSNR", "MiB",
                "units");
    std::vector<speed> speeds;
    for (const configuration& row : rows) speeds.push_back(measure(row, source, unit_path));
    std::filesystem::remove(unit_path);
    // The first two rows are the preset on all processors and on one.
    std::printf("%d processors are %.1f times as fast as 1\n", speeds[0].processors,
                speeds[0].frames_a_second / speeds[1].frames_a_second);
}

}  // namespace

int main(int argc, char** argv) try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool all = std::ranges::find(arguments, "--all") != arguments.end();
    // With the flag present, a single argument is the flag itself and no clip was named.
    if (std::ssize(arguments) == (all ? 1 : 0))
        throw std::runtime_error("usage: encode_bench CLIP.y4m... [--all]");
    for (const std::string& path : arguments) {
        if (path != "--all") bench(path, all);
    }
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
}
