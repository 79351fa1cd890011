// Everything of a coded macroblock that precedes its blocks (ISO/IEC 13818-2, 6.2.5).
#pragma once

#include "engine/syntax/bit_packer.h"
#include "picture/macroblock.h"
#include "picture/picture_parameters.h"

namespace kovra {

/// PMV: the vectors that the next ones are coded against.
using vector_predictors = per_vector<motion_vector>;

/// What the picture coder adds to a macroblock's record.
struct macroblock_coding {
    int address_increment;
    int quantiser;
    u32 coded_block_pattern;  ///< Block 0 in the highest of `block_count` bits; all set for intra.
    int block_count;
};

/// The caller has reserved macroblock_reserve bytes.
void put_macroblock_header(bit_writer& writer, const picture_parameters& picture, const mb_info& mb,
                           const macroblock_coding& coding, vector_predictors& pmv);

}  // namespace kovra
