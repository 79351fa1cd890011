// The judges of every stream: two decoders that have nothing to do with this library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_host.h"

namespace kovra::test {

/// A new folder that is the current one until the end of scope, and then removed.
class scratch_folder {
public:
    scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    ~scratch_folder();

private:
    std::filesystem::path previous_ = std::filesystem::current_path();
    std::filesystem::path path_;
};

bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const bytes& content);

/// The pictures as `ffmpeg -err_detect explode` sees them. Any complaint fails the test.
clip decode(const bytes& stream);

/// Both decoders give every picture, silently and no further than `least_psnr` from `expected`.
void expect_decodes_to(const bytes& stream, const clip& expected, double least_psnr = 50);

/// A run that must succeed without an error message and decode to its own reconstruction.
encode_result encode_and_verify(const encode_job& job, const clip& frames, double least_psnr = 50);

}  // namespace kovra::test
