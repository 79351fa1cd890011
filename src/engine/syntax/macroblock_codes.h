// The variable-length codes of the macroblock header (ISO/IEC 13818-2, Annex B).
#pragma once

#include <array>

#include "engine/syntax/vlc_literal.h"
#include "picture/macroblock.h"
#include "picture/picture_parameters.h"

namespace kovra {

// Each escape adds 33 to the increment and may be repeated before the final code, which must stand
// for 1 to 33. An increment of 70 is two escapes and the code for 4, found at index 3 of the table
// below; 66 is one escape and the code for 33.
inline constexpr vlc macroblock_escape = "0000 0001 000"_vlc;

// clang-format off

/// Table B.1, for the increments 1 to 33.
inline constexpr std::array<vlc, 33> addrinc_vlc = {
    "1"_vlc,             "011"_vlc,           "010"_vlc,           "0011"_vlc,
    "0010"_vlc,          "0001 1"_vlc,        "0001 0"_vlc,        "0000 111"_vlc,
    "0000 110"_vlc,      "0000 1011"_vlc,     "0000 1010"_vlc,     "0000 1001"_vlc,
    "0000 1000"_vlc,     "0000 0111"_vlc,     "0000 0110"_vlc,     "0000 0101 11"_vlc,
    "0000 0101 10"_vlc,  "0000 0101 01"_vlc,  "0000 0101 00"_vlc,  "0000 0100 11"_vlc,
    "0000 0100 10"_vlc,  "0000 0100 011"_vlc, "0000 0100 010"_vlc, "0000 0100 001"_vlc,
    "0000 0100 000"_vlc, "0000 0011 111"_vlc, "0000 0011 110"_vlc, "0000 0011 101"_vlc,
    "0000 0011 100"_vlc, "0000 0011 011"_vlc, "0000 0011 010"_vlc, "0000 0011 001"_vlc,
    "0000 0011 000"_vlc,
};

/// Tables B.2 to B.4, by picture type and macroblock_type.
inline constexpr auto mb_type_vlc = [] {
    // Combinations that get no code below keep length 0. Writing one would append nothing and
    // leave the decoder out of step, so the caller must choose only types that are listed for the
    // picture type.
    per_type<std::array<vlc, 32>> table{};
    // The binding has to be a reference, or the codes would go into a copy and the returned table
    // would stay empty.
    auto& [i, p, b] = table;

    i[mb_intra]                                = "1"_vlc;
    i[mb_intra | mb_quant]                     = "01"_vlc;

    // The shortest codes go to the types expected most often. The same bits can differ in meaning
    // between picture types: 0001 0 here is a forward macroblock with a new quantiser, but an
    // interpolated one in B pictures.
    p[mb_forward | mb_pattern]                 = "1"_vlc;
    // Without mb_forward no vector is sent, and the prediction uses a zero vector.
    p[mb_pattern]                              = "01"_vlc;
    p[mb_forward]                              = "001"_vlc;
    p[mb_intra]                                = "0001 1"_vlc;
    // mb_quant appears only together with mb_pattern or mb_intra, since a new quantiser needs
    // coefficients to act on. A quantiser change on a macroblock without them has to wait for a
    // later one.
    p[mb_forward | mb_pattern | mb_quant]      = "0001 0"_vlc;
    p[mb_pattern | mb_quant]                   = "0000 1"_vlc;
    p[mb_intra | mb_quant]                     = "0000 01"_vlc;

    // Unlike P pictures, B pictures have no code for mb_pattern alone: a macroblock that is not
    // intra always names its prediction direction, even when its vectors are zero.
    b[mb_interpolated]                         = "10"_vlc;
    b[mb_interpolated | mb_pattern]            = "11"_vlc;
    b[mb_backward]                             = "010"_vlc;
    b[mb_backward | mb_pattern]                = "011"_vlc;
    b[mb_forward]                              = "0010"_vlc;
    b[mb_forward | mb_pattern]                 = "0011"_vlc;
    b[mb_intra]                                = "0001 1"_vlc;
    b[mb_interpolated | mb_pattern | mb_quant] = "0001 0"_vlc;
    b[mb_forward | mb_pattern | mb_quant]      = "0000 11"_vlc;
    b[mb_backward | mb_pattern | mb_quant]     = "0000 10"_vlc;
    b[mb_intra | mb_quant]                     = "0000 01"_vlc;
    return table;
}();

/// Table B.9, by pattern.
inline constexpr std::array<vlc, 64> cbp_vlc = {
    "0000 0000 1"_vlc, "0101 1"_vlc,      "0100 1"_vlc,      "0011 01"_vlc,
    "1101"_vlc,        "0010 111"_vlc,    "0010 011"_vlc,    "0001 1111"_vlc,
    "1100"_vlc,        "0010 110"_vlc,    "0010 010"_vlc,    "0001 1110"_vlc,
    "1001 1"_vlc,      "0001 1011"_vlc,   "0001 0111"_vlc,   "0001 0011"_vlc,
    "1011"_vlc,        "0010 101"_vlc,    "0010 001"_vlc,    "0001 1101"_vlc,
    "1000 1"_vlc,      "0001 1001"_vlc,   "0001 0101"_vlc,   "0001 0001"_vlc,
    "0011 11"_vlc,     "0000 1111"_vlc,   "0000 1101"_vlc,   "0000 0001 1"_vlc,
    "0111 1"_vlc,      "0000 1011"_vlc,   "0000 0111"_vlc,   "0000 0011 1"_vlc,
    "1010"_vlc,        "0010 100"_vlc,    "0010 000"_vlc,    "0001 1100"_vlc,
    "0011 10"_vlc,     "0000 1110"_vlc,   "0000 1100"_vlc,   "0000 0001 0"_vlc,
    "1000 0"_vlc,      "0001 1000"_vlc,   "0001 0100"_vlc,   "0001 0000"_vlc,
    "0111 0"_vlc,      "0000 1010"_vlc,   "0000 0110"_vlc,   "0000 0011 0"_vlc,
    "1001 0"_vlc,      "0001 1010"_vlc,   "0001 0110"_vlc,   "0001 0010"_vlc,
    "0110 1"_vlc,      "0000 1001"_vlc,   "0000 0101"_vlc,   "0000 0010 1"_vlc,
    "0110 0"_vlc,      "0000 1000"_vlc,   "0000 0100"_vlc,   "0000 0010 0"_vlc,
    "111"_vlc,         "0101 0"_vlc,      "0100 0"_vlc,      "0011 00"_vlc,
};

/// Table B.10, by the magnitude of motion_code; a sign bit follows all but the first.
inline constexpr std::array<vlc, 17> motion_code_table = {
    "1"_vlc,            "01"_vlc,           "001"_vlc,          "0001"_vlc,
    "0000 11"_vlc,      "0000 101"_vlc,     "0000 100"_vlc,     "0000 011"_vlc,
    "0000 0101 1"_vlc,  "0000 0101 0"_vlc,  "0000 0100 1"_vlc,  "0000 0100 01"_vlc,
    "0000 0100 00"_vlc, "0000 0011 11"_vlc, "0000 0011 10"_vlc, "0000 0011 01"_vlc,
    "0000 0011 00"_vlc,
};

// clang-format on

}  // namespace kovra
