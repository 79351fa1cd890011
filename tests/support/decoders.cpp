/*
 * Runs two external decoders on a stream and compares their pictures with the encoder's own
 * reconstruction. Each decoding enters a scratch folder, writes the stream there, runs a shell
 * command and cuts the raw output into pictures shaped after the parsed headers. The folder
 * becomes the current directory of the whole process, so two decodings must not run at once in one
 * process. encode_and_verify ties this together, and the shared host record tells it of errors and
 * leaks.
 */
#include "support/decoders.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/stream_syntax.h"

namespace kovra::test {
namespace {

// A failing command marks the test as failed but does not stop the caller.
void run(const std::string& command) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

picture blank_picture_of(const bytes& stream) {
    const parsed_stream parsed = parse_stream(stream);
    return {parsed.width, parsed.height, parsed.chroma_format == chroma_format_422};
}

/// mpeg2dec writes whole macroblocks, with Cb and Cr side by side below the luma.
clip decode_with_mpeg2dec(const bytes& stream) {
    // The folder must outlive every use of the relative file names below.
    const scratch_folder folder;
    bytes ended = stream;  // It holds the last pictures back until a sequence ends.
    ended.insert(ended.end(), {0, 0, 1, 0xB7});
    write_file("stream", ended);
    run("mpeg2dec -c -o pgmpipe stream >pictures 2>/dev/null");
    const bytes output = read_file("pictures");

    clip pictures;
    const picture blank = blank_picture_of(stream);
    for (std::size_t at = 0; at < output.size();) {
        const std::string header(&output[at], &output[at + 20]);
        int stride = 0, rows = 0, length = 0;
        // %n is not counted as a conversion, so success is 2. It gives the header's length, and
        // one more byte is the white space before the samples.
        if (std::sscanf(header.c_str(), "P5 %d %d 255%n", &stride, &rows, &length) != 2) break;
        // With 4:2:0 the chroma adds half the luma rows, so 168 rows hold 112 of luma; with
        // full-height chroma it adds as many again.
        const int luma_rows = blank.chroma_rows == blank.height ? rows / 2 : rows * 2 / 3;
        const int origins[] = {0, luma_rows * stride, luma_rows * stride + stride / 2};
        picture& frame = pictures.emplace_back(blank);
        at += length + 1;
        for (int plane = 0; plane < 3; ++plane) {
            // Copying by rows crops the padding that fills up the last macroblocks.
            for (int y = 0; y < frame.plane_rows(plane); ++y) {
                std::memcpy(&frame.at(plane, 0, y), &output[at + origins[plane] + y * stride],
                            frame.plane_width(plane));
            }
        }
        at += std::size_t{1} * stride * rows;
    }
    return pictures;
}

void expect_close(const char* decoder, const clip& decoded, const clip& expected,
                  double least_psnr) {
    // A failed assertion leaves only this function, so the other decoder is still judged.
    ASSERT_EQ(decoded.size(), expected.size()) << decoder;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // An empty expected picture offers nothing to compare, but it still counts towards the
        // number of pictures.
        if (expected[i].samples.empty()) continue;
        ASSERT_GE(psnr(decoded[i], expected[i]), least_psnr) << decoder << ", picture " << i;
    }
}

}  // namespace

scratch_folder::scratch_folder() {
    std::string name = std::filesystem::temp_directory_path() / "kovra-XXXXXX";
    // mkdtemp replaces the X characters in place. By now the member initialiser has already stored
    // the previous directory.
    path_ = mkdtemp(name.data());
    std::filesystem::current_path(path_);
}

scratch_folder::~scratch_folder() {
    // The process leaves the folder before it is removed.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
}

bytes read_file(const std::filesystem::path& path) {
    bytes content(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(content.data()), std::ssize(content));
    return content;
}

void write_file(const std::filesystem::path& path, const bytes& content) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::ssize(content));
}

clip decode(const bytes& stream) {
    const scratch_folder folder;
    write_file("stream", stream);
    // The timestamps are renumbered and passed through, so ffmpeg neither repeats nor drops
    // pictures to keep a frame rate.
    run("ffmpeg -nostdin -v error -err_detect explode -threads 1 -f mpegvideo -i stream "
        "-vf setpts=N/TB -fps_mode passthrough -f rawvideo pictures 2>complaints");
    const bytes complaints = read_file("complaints");
    EXPECT_EQ(std::string(complaints.begin(), complaints.end()).substr(0, 200), "");

    // A missing output file counts as no pictures, since read_file would throw when asking for its
    // size.
    const bytes output = std::filesystem::exists("pictures") ? read_file("pictures") : bytes();
    const picture blank = blank_picture_of(stream);
    clip pictures(output.size() / blank.samples.size(), blank);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Raw planar output has the same layout as a picture, so each one is a single copy.
        std::memcpy(pictures[i].samples.data(), &output[i * blank.samples.size()],
                    blank.samples.size());
    }
    return pictures;
}

void expect_decodes_to(const bytes& stream, const clip& expected, double least_psnr) {
    expect_close("ffmpeg", decode(stream), expected, least_psnr);
    expect_close("mpeg2dec", decode_with_mpeg2dec(stream), expected, least_psnr);
}

encode_result encode_and_verify(const encode_job& job, const clip& frames, double least_psnr) {
    // The reset makes the error list and the allocation count below speak of this run alone.
    host = {};
    encode_result result = encode(job, frames);
    EXPECT_THAT(host.errors, testing::IsEmpty());
    EXPECT_EQ(host.live_allocations, 0);
    EXPECT_EQ(result.frame_results, std::vector<int>(frames.size(), kovra_ok));
    // The number of reconstructed pictures is checked only when no frames are dropped on purpose.
    if (job.settings.frame_drop_period == 0) {
        EXPECT_EQ(result.reconstruction.size(), frames.size());
    }
    if (!result.reconstruction.empty())
        expect_decodes_to(result.stream, result.reconstruction, least_psnr);
    return result;
}

}  // namespace kovra::test
