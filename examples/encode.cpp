// A sample host: encodes a Y4M file to an MPEG-1 or MPEG-2 video elementary stream.
#include <kovrenc/kovrenc.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "y4m_reader.h"

namespace {

// What the command line asks for. An empty optional means that the option was not given, which
// lets the preset's own value stand; an empty `standard` means that the clip decides.
struct options {
    std::string input, output, standard;
    std::string preset = "dvd";
    std::optional<int> quality, speed, quantiser;
    std::optional<double> constant_rate, average_rate;
    int passes = 1;
};

// The order is significant: `settings_for` passes a name's position to the encoder as the video
// type.
const std::vector<std::string> preset_names = {"mpeg1", "vcd", "mpeg2", "svcd", "dvd"};
const bool is_on_terminal = isatty(STDERR_FILENO) != 0;

// Serves both the encoder and `main`. Text beyond 511 characters is cut off.
void print_message(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Keeps the first line only, as the newline is added below. Without a newline in the text,
    // `strcspn` returns its length and this rewrites the terminator.
    text[std::strcspn(text, "\n")] = '\0';
    // On a terminal the escape sequence wipes the progress line first, so that the message doesn't
    // run into it.
    std::fprintf(stderr, "%s%s\n", is_on_terminal ? "\r\033[K" : "", text);
}

// Every name that ends in "_printf" gets the same printer, whatever its kind of message; null
// answers the rest.
kovra_function resources(const char* name) {
    const bool is_message = std::string_view(name).ends_with("_printf");
    return is_message ? reinterpret_cast<kovra_function>(print_message) : nullptr;
}

/// Writes the stream to a file, or nowhere while none is open, and counts what it is given.
struct file_stream : host_stream {
    std::ofstream file;
    std::array<std::uint8_t, 65536> buffer{};
    // Atomic, like the count below, so `progress` may read it whichever thread the callbacks run
    // on.
    std::atomic<std::int64_t> committed = 0;  ///< Bytes.
    std::atomic<int> pictures = 0;            ///< Coded and committed.

    file_stream() : host_stream{} {
        buffer_size = [](host_stream*) -> std::uint32_t { return sizeof buffer; };
        // Each loan is the same buffer, so its bytes must be committed before the next loan is
        // filled.
        get_buffer = [](host_stream* self, std::uint32_t) {
            return static_cast<file_stream*>(self)->buffer.data();
        };
        commit = [](host_stream* self, std::uint32_t count) {
            auto& out = *static_cast<file_stream*>(self);
            if (out.file.is_open())
                out.file.write(reinterpret_cast<char*>(out.buffer.data()), count);
            out.committed += count;
            // A failed write answers 0 in place of the count. The file stays in its failed state,
            // which `encode` tests at the end. A file that was never opened is in a good state, so
            // a first pass gets its full count.
            return out.file ? count : 0;
        };
        control = [](host_stream* self, std::uint32_t, std::uint32_t id, void*, std::uint32_t) {
            if (id == notice_picture_end) ++static_cast<file_stream*>(self)->pictures;
            return 0;
        };
    }
};

/// Adds to `text` as printf would print.
[[gnu::format(printf, 2, 3)]] void append(std::string& text, const char* format, ...) {
    // Limits one call to 127 characters; the line itself may grow longer through several calls.
    char part[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(part, sizeof part, format, arguments);
    va_end(arguments);
    text += part;
}

/// Shows how far a pass has come: on a terminal in one line that it rewrites up to ten times a
/// second, elsewhere in a line of its own once a second. The last is shown in any case.
class progress {
public:
    // `total` is empty when the number of pictures can't be told, as with standard input; the
    // lines then lack the total and the time left.
    progress(int pass, std::optional<std::int64_t> total, double frame_rate)
        : pass_(pass), total_(total), frame_rate_(frame_rate) {}

    void show(int pictures, const file_stream& out, bool last = false) {
        using namespace std::chrono_literals;
        const auto now = clock::now();
        // Since `shown_` begins as the starting time, even the first line waits out the interval,
        // so the rates below are not worked out from a few microseconds.
        if (!last && now - shown_ < (is_on_terminal ? 100ms : 1s)) return;
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        std::string line;
        append(line, "Pass %d, picture %d", pass_, pictures);
        if (total_) append(line, " out of %lld", static_cast<long long>(*total_));
        append(line, ", %.1f fps", pictures / seconds);
        // Divides by the pictures coded, not by those handed in, as the encoder may still hold
        // some. The count is read once, so the test and the division agree. 1,000,000 bytes for 50
        // pictures at 25 fps give 0.008 * 1,000,000 * 25 / 50 = 4000 kbit/s.
        if (const int coded = out.pictures; coded > 0)
            append(line, ", %.0f kbit/s", 0.008 * out.committed * frame_rate_ / coded);
        if (last) {
            append(line, ", %s in all", minutes(seconds).c_str());
        } else if (total_) {
            // Assumes that the rest goes at the average speed so far: 300 of 900 pictures in 30 s
            // leave 0.1 * 600 = 60 s, shown as 1:00.
            append(line, ", %s left", minutes(seconds / pictures * (*total_ - pictures)).c_str());
        }
        std::fprintf(stderr, is_on_terminal ? "\r\033[K%s%s" : "%s%s", line.c_str(),
                     last || !is_on_terminal ? "\n" : "");
    }

private:
    using clock = std::chrono::steady_clock;

    static std::string minutes(double seconds) {
        // Rounded before it is split, so 59.6 s becomes 1:00 and not 0:60.
        const long whole = std::lround(seconds);
        std::string text;
        append(text, "%ld:%02ld", whole / 60, whole % 60);
        return text;
    }

    int pass_;
    std::optional<std::int64_t> total_;
    double frame_rate_;
    // Declared before `shown_`, which is initialised from it; members are initialised in this
    // order.
    clock::time_point start_ = clock::now();
    clock::time_point shown_ = start_;
};

/// Keeps in memory what the first pass tells the second.
struct pass_store : host_stream {
    // A channel is empty until it is first opened for writing, and keeps its contents when closed,
    // so that the second pass can read them.
    std::array<std::optional<std::stringstream>, 2> channels;

    pass_store() : host_stream{} {
        control = [](host_stream* self, std::uint32_t index, std::uint32_t id, void* data,
                     std::uint32_t size) {
            // An index past the two channels throws, through `at`.
            auto& channel = static_cast<pass_store*>(self)->channels.at(index);
            // Opening for writing replaces what an earlier pass left with an empty stream.
            if (id == vbr_open_write) channel.emplace();
            // Closing a channel that was never opened succeeds; any other request on it fails.
            if (!channel) return id == vbr_close ? 0 : -1;
            // Reading past the end leaves error flags that would make later requests fail as well,
            // so each request starts without them. The result below then speaks of this request
            // alone: a record that can't be read in full gives -1.
            channel->clear();
            if (id == vbr_open_read) channel->seekg(0);
            if (id == vbr_write_record) channel->write(static_cast<char*>(data), size);
            if (id == vbr_read_record) channel->read(static_cast<char*>(data), size);
            return *channel ? 0 : -1;
        };
    }
};

// Returns the position in the list, counted from 1.
int frame_rate_code_of(double rate) {
    constexpr double rates[] = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60};
    for (int code = 1; code <= 8; ++code) {
        // The tolerance takes in exact fractions such as 30000/1001 = 29.97003, yet keeps
        // neighbours apart: 23.976 and 24 differ by 0.024. A rate of 0, from a header without a
        // usable one, matches nothing and throws.
        if (std::abs(rate - rates[code - 1]) < 0.01) return code;
    }
    throw std::runtime_error("MPEG has no frame rate of " + std::to_string(rate));
}

// Relies on the command line letting through at most one of the three choices. The two that are
// absent become zero or keep the preset's value.
void set_rate(tarsk_settings& settings, const options& chosen) {
    // With no choice made, all of the preset's rates stand.
    if (!chosen.constant_rate && !chosen.average_rate && !chosen.quantiser) return;
    settings.constant_bitrate = chosen.constant_rate ? 1 : 0;
    settings.fixed_vbv_delay = 1 - settings.constant_bitrate;
    // Options are in kbit/s and settings in bit/s, so 6000 becomes 6,000,000.
    settings.bit_rate = 1000 * chosen.constant_rate.value_or(0);
    settings.average_bit_rate = 1000 * chosen.average_rate.value_or(0);
    // Raises the preset's maximum where the average asked for is above it; otherwise the maximum
    // stays.
    settings.maximum_bit_rate = std::max(settings.maximum_bit_rate, settings.average_bit_rate);
    settings.minimum_bit_rate = 0;
    settings.vbr_quant = chosen.quantiser.value_or(settings.vbr_quant);
}

tarsk_settings settings_for(const options& chosen, const y4m_reader& clip) {
    const int type =
        static_cast<int>(std::ranges::find(preset_names, chosen.preset) - preset_names.begin());
    const int rate_code = frame_rate_code_of(clip.frame_rate);
    // Without an explicit standard, 25 or 50 pictures a second (codes 3 and 6) or a height of 576
    // means PAL.
    const bool pal = chosen.standard.empty()
                         ? rate_code == 3 || rate_code == 6 || clip.height == 576
                         : chosen.standard == "pal";
    tarsk_settings settings;
    // Comes first because it fills in the preset; the lines after it replace single values with
    // those of the clip and the command line.
    kovraVideoDefaults(&settings, type, pal ? 1 : 0);
    settings.horizontal_size = clip.width;
    settings.vertical_size = clip.height;
    settings.frame_rate_code = rate_code;
    if (type >= video_type_mpeg2) {
        // Whatever isn't marked as top or bottom field first counts as progressive, including an
        // unknown mark.
        const bool progressive = clip.interlacing != 't' && clip.interlacing != 'b';
        settings.topfirst = clip.interlacing == 't' ? 1 : 0;
        settings.progressive_frame = progressive ? 1 : 0;
        for (int i = 0; i < 3; ++i) settings.frame_pred_dct_tab[i] = settings.progressive_frame;
        // Applies to the disc presets after "mpeg2" in the list, and only to progressive clips at
        // 23.976 pictures a second.
        if (type != video_type_mpeg2 && rate_code == 1 && progressive) settings.pulldown = 1;
        // A silent trial, as it gets no function for messages: settings that don't pass at the
        // preset's level are moved to the high one. `run_pass` checks again, with messages.
        if (kovraVideoChkSettings(nullptr, &settings, skip_disc_checks) != 0)
            settings.level = level_high;
    }
    set_rate(settings, chosen);
    // The speed scale wins if it was given; otherwise the quality scale is used, at 16 by default.
    kovraVideoPerformance(&settings, chosen.speed ? 1 : 0,
                          chosen.speed.value_or(chosen.quality.value_or(16)));
    return settings;
}

// Opens the input afresh, since each pass reads the clip from its header on. `out` and `store`
// belong to the caller and outlive the encoder made here.
void run_pass(const options& chosen, int pass, file_stream& out, pass_store& store) {
    std::ifstream file;
    if (chosen.input != "-") file.open(chosen.input, std::ios::binary);
    // For standard input the file is never opened and so is still in a good state; only a failed
    // opening gets here.
    if (!file)
        throw std::runtime_error("cannot read " + chosen.input + ": " + std::strerror(errno));
    y4m_reader clip(file.is_open() ? file : std::cin);
    tarsk_settings settings = settings_for(chosen, clip);
    // A stream that breaks a disc's rules is still worth having, with the message.
    if (kovraVideoChkSettings(resources, &settings, report_all) >= check_rule_base) {
        throw std::runtime_error("the settings do not suit this input");
    }
    // Only the last pass writes. During the first of two, `out` merely counts.
    if (pass == chosen.passes) out.file.open(chosen.output, std::ios::binary);
    if (!out.file)
        throw std::runtime_error("cannot create " + chosen.output + ": " + std::strerror(errno));

    // The deleter frees the encoder on each way out, exceptions included.
    const std::unique_ptr<encoder_instance, void (*)(encoder_instance*)> encoder(
        kovraVideoNew(resources, &settings, 0, mmx_mode_probe, 0, 0), kovraVideoFree);
    // Converts to the base class before taking the number, so that the address is that of the
    // `host_stream` part. The encoder is passed a pointer to this word.
    const auto store_word = reinterpret_cast<std::uintptr_t>(static_cast<host_stream*>(&store));
    if (!encoder ||
        kovraVideoInit(encoder.get(), &out, chosen.passes == 2 ? multipass_host_first : 0,
                       &store_word) != kovra_ok) {
        throw std::runtime_error("the encoder does not start");
    }
    // Both passes share `out`, so the counts start again here; otherwise the second pass would
    // show a bit rate that includes the first.
    out.committed = out.pictures = 0;
    std::optional<std::int64_t> total;  // Told by a file's length alone.
    // A pipe may be named as the input too, but has no length to work from.
    if (file.is_open() && std::filesystem::is_regular_file(chosen.input))
        total = clip.pictures_in(std::filesystem::file_size(chosen.input));
    progress shown(pass, total, clip.frame_rate);
    std::vector<std::uint8_t> picture;
    int frames = 0;
    // Stops at the clip's end or at the first picture that the encoder doesn't accept.
    while (clip.read(picture) &&
           kovraVideoPutFrame(encoder.get(), picture.data(), clip.width, clip.width, clip.height,
                              fourcc_i420, 0, nullptr) == kovra_ok) {
        shown.show(++frames, out);
    }
    // Comes before the last progress line, so that what is committed while finishing is in the
    // figures.
    kovraVideoDone(encoder.get(), 0);
    if (frames == 0) throw std::runtime_error("the input holds no picture");
    shown.show(frames, out, true);
}

void encode(const options& chosen) {
    // `run_pass` starts over from the header in each pass, and standard input can't be rewound.
    if (chosen.passes == 2 && chosen.input == "-")
        throw std::runtime_error("two passes need a file to read twice");
    file_stream out;
    // Lives across the passes, as it carries the records of the first to the second.
    pass_store store;
    for (int pass = 1; pass <= chosen.passes; ++pass) run_pass(chosen, pass, out, store);
    // Closing flushes the last buffered bytes, and a full disk may show only then, so the state is
    // tested afterwards.
    out.file.close();
    if (!out.file) throw std::runtime_error("cannot write " + chosen.output);
}

}  // namespace

int main(int argc, char** argv) try {
    options chosen;
    CLI::App app("Encodes a 4:2:0 Y4M clip to an MPEG-1 or MPEG-2 video elementary stream.");
    app.add_option("input", chosen.input, "The clip, or - for standard input")->required();
    app.add_option("output", chosen.output, "The stream")->required();
    app.add_option("-p,--preset", chosen.preset)
        ->check(CLI::IsMember(preset_names))
        ->capture_default_str();
    app.add_option("-s,--standard", chosen.standard, "By default that of the clip")
        ->check(CLI::IsMember({"pal", "ntsc"}));
    // Kept so that `--speed` can exclude it: both set the same performance level, on different
    // scales.
    auto* quality = app.add_option("--quality", chosen.quality, "Search effort; by default 16")
                        ->check(CLI::Range(0, 47));
    app.add_option("--speed", chosen.speed, "Search effort on the faster scale; 0 is fastest")
        ->check(CLI::Range(0, 63))
        ->excludes(quality);
    // Allows none or one of the three rates, which `set_rate` depends on.
    auto* rate =
        app.add_option_group("Rate", "By default that of the preset")->require_option(0, 1);
    rate->add_option("--cbr", chosen.constant_rate, "Constant rate in kbit/s")
        ->check(CLI::PositiveNumber);
    rate->add_option("--vbr", chosen.average_rate, "Average rate in kbit/s")
        ->check(CLI::PositiveNumber);
    rate->add_option("--quantiser", chosen.quantiser, "Fixed quantiser")->check(CLI::Range(1, 62));
    app.add_option("--passes", chosen.passes)->check(CLI::Range(1, 2))->capture_default_str();
    // Returns from `main` by itself after a wrong argument or a request for help, so `encode` sees
    // only values that passed the checks above.
    CLI11_PARSE(app, argc, argv);
    encode(chosen);
    return 0;
} catch (const std::exception& failure) {
    print_message("kovra_encode: %s", failure.what());
    return 1;
}
