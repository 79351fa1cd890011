// What the stages of picture coding tell each other about one macroblock.
#pragma once

#include <array>

#include "kernels/block.h"
#include "platform/host_services.h"

namespace kovra {

/// Bits of macroblock_type. A P macroblock with none of them has no motion compensation.
enum macroblock_bit : u8 {
    mb_intra = 0x01,
    mb_pattern = 0x02,
    mb_backward = 0x04,
    mb_forward = 0x08,
    mb_quant = 0x10,
    mb_interpolated = mb_forward | mb_backward,
};

/// frame_motion_type (13818-2, Table 6-17).
enum class frame_motion : u8 { field = 1, frame = 2, dual_prime = 3 };

/// Indexes everything that exists once for each reference.
enum direction : int { forward = 0, backward = 1 };

constexpr u8 direction_bit(direction which) {
    return which == forward ? mb_forward : mb_backward;
}

/// In half pels. The vertical part of a field vector is kept in frame lines (13818-2, 7.6.3).
struct motion_vector {
    i16 x;
    i16 y;

    friend bool operator==(motion_vector, motion_vector) = default;
};

/// Indexed by [first or second vector][direction]; only field motion has a second vector.
template <class T>
using per_vector = std::array<std::array<T, 2>, 2>;

struct mb_info {
    u8 macroblock_type;
    frame_motion motion_type;
    bool dct_type;  ///< Field DCT.
    per_vector<motion_vector> mv;
    per_vector<u8> motion_vertical_field_select;
    motion_vector dmvector;

    // About 256 times a variance per pixel.
    i32 var_min;  ///< Of the flattest block.
    i32 var_max;  ///< Of the busiest block.
    i32 var;      ///< Of the macroblock.
    i32 act;      ///< The luma activity; after estimation, the error of the chosen prediction.

    /// Luma sums of the upper and lower half, or of the two fields when these were analysed.
    std::array<u16, 2> field_sums;

    [[nodiscard]] bool is_intra() const { return (macroblock_type & mb_intra) != 0; }
    [[nodiscard]] bool is_interpolated() const {
        return (macroblock_type & mb_interpolated) == mb_interpolated;
    }
    [[nodiscard]] bool predicts(direction which) const {
        return (macroblock_type & direction_bit(which)) != 0;
    }
};

/// The decision of the last P picture at one place, from which B pictures start their searches.
struct mb_P_info {
    u8 p_macroblock_type;
    frame_motion p_motion_type;
    std::array<motion_vector, 2> p_mv;  ///< The first vector of each direction.
    std::array<u8, 2> p_field_select;
};

/// One record for each macroblock, row by row. Nothing clears them between pictures.
/// What the stages of coding tell each other about a macroblock's blocks.
struct quantised_macroblock {
    bool made_intra;  ///< Transformed as intra, though estimated otherwise.
    bool is_zero;     ///< Predicted, and every coefficient is zero.
    u8 quantiser;
    u8 coded_block_pattern;
};

struct macroblock_arrays {
    host_ptr<mb_info[]> mb_info_array;
    host_ptr<mb_P_info[]> mb_P_info_array;
    u8* prediction_store;  ///< block_count * 64 bytes for each macroblock, 32-byte aligned.
    host_ptr<u8[]> prediction_memory;  ///< When the store is not one of the pool's buffers.
    /// block_count blocks for each macroblock: its coefficients, and then its levels. Blocks are
    /// aligned beyond what the host's allocator promises, so they lie inside `coefficient_memory`.
    block* coefficient_store;
    host_ptr<u8[]> coefficient_memory;
    host_ptr<quantised_macroblock[]> quantised;
};

}  // namespace kovra
