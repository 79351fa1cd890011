// Reads a YUV4MPEG2 stream of 4:2:0 pictures. What is wrong with the input is thrown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <vector>

class y4m_reader {
public:
    int width = 0;
    int height = 0;
    double frame_rate = 0;
    char interlacing = 'p';  ///< 'p' progressive, 't' top field first, 'b' bottom field first.
    std::streamsize header_bytes = 0;  ///< Of the stream's header, with its newline.

    explicit y4m_reader(std::istream& input) : input_(input) {
        std::istringstream header(line());
        header_bytes = input_.gcount();
        std::string word;
        if (!(header >> word) || word != "YUV4MPEG2")
            throw std::runtime_error("the input is not a Y4M stream");
        while (header >> word) read_parameter(word);
        if (width <= 0 || height <= 0 || width > 4095 || height > 4095 || width % 2 != 0 ||
            height % 2 != 0) {
            throw std::runtime_error("the picture size must be even, and 4094 at most");
        }
    }

    /// How many pictures a stream of `bytes` holds, each after a plain "FRAME" line.
    [[nodiscard]] std::int64_t pictures_in(std::uintmax_t bytes) const {
        return (static_cast<std::int64_t>(bytes) - header_bytes) /
               (6 + std::int64_t{width} * height * 3 / 2);
    }

    /// Reads the next "I420" picture; false at the end of the stream.
    bool read(std::vector<std::uint8_t>& picture) {
        if (input_.peek() == EOF && !input_.bad()) return false;
        if (!line().starts_with("FRAME"))
            throw std::runtime_error("the input is damaged: FRAME expected");
        picture.resize(width * height * 3 / 2);
        if (!input_.read(reinterpret_cast<char*>(picture.data()), std::ssize(picture))) {
            throw std::runtime_error("the input ends in the middle of a picture");
        }
        return true;
    }

private:
    std::string line() {
        char text[1024] = "";
        input_.getline(text, sizeof text);
        return text;
    }

    void read_parameter(const std::string& word) {
        std::istringstream value(word.substr(1));
        char colon = 0;
        double denominator = 0;
        switch (word[0]) {
            case 'W': value >> width; break;
            case 'H': value >> height; break;
            case 'I': value >> interlacing; break;
            case 'F':
                frame_rate =
                    value >> frame_rate >> colon >> denominator ? frame_rate / denominator : 0;
                break;
            case 'C':
                if (word == "C420" || word == "C420jpeg" || word == "C420mpeg2" ||
                    word == "C420paldv")
                    break;
                throw std::runtime_error("the input is " + word + ", not 4:2:0 with 8 bits");
            default: break;
        }
    }

    std::istream& input_;
};
