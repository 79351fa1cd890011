// Codes written as the standard prints them: "0000 101"_vlc.
#pragma once

#include <string_view>

#include "engine/syntax/bit_packer.h"

namespace kovra {

constexpr vlc operator""_vlc(const char* digits, std::size_t size) {
    vlc result{};
    for (const char digit : std::string_view(digits, size)) {
        if (digit != ' ') result = result.then(digit == '1' ? 1 : 0, 1);
    }
    return result;
}

}  // namespace kovra
