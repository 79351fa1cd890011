// Run-level coding of blocks (ISO/IEC 13818-2, 7.2; ISO/IEC 11172-2, 2.4.3.7).
#include "engine/syntax/block_coders.h"

#include <bit>
#include <cstdlib>

#include "engine/syntax/coefficient_codes.h"
#include "engine/syntax/scans.h"

namespace kovra {
namespace {

using escape_rule = vlc (*)(int run, int level);

/// Levels up to 127 take one byte; those up to 255 a second one after 0x00 or 0x80.
vlc mpeg1_escape(int run, int level) {
    vlc bits = coefficient_escape.then(run, 6);
    if (std::abs(level) > 127) bits = bits.then(level < 0 ? 0x80 : 0x00, 8);
    return bits.then(level & 0xFF, 8);
}

vlc mpeg2_escape(int run, int level) {
    return coefficient_escape.then(run, 6).then(level & 0xFFF, 12);
}

constexpr u32 sign_bit(int level) {
    return level < 0 ? 1 : 0;
}

template <const coefficient_table& Table, escape_rule Escape>
vlc run_level_vlc(int run, int level) {
    const int magnitude = std::abs(level);
    if (magnitude <= coefficient_table::largest_level) [[likely]] {
        const auto [code, length] = Table.by_run_and_level[run][magnitude];
        if (length != 0) [[likely]] {
            return vlc{code, length}.then(sign_bit(level), 1);
        }
    }
    return Escape(run, level);
}

/// Writes the levels from scan position `first` on, and the end of the block.
template <const coefficient_table& Table, escape_rule Escape>
[[gnu::always_inline]] inline void put_levels(bit_packer& packer, const coefficient_scan& scan,
                                              const block& levels, int first) {
    u64 remaining = scan.nonzero_positions(levels) >> first << first;
    for (int run_start = first; remaining != 0; remaining &= remaining - 1) {
        const int position = std::countr_zero(remaining);
        const int level = levels[scan.index_at[position]];
        packer.put(run_level_vlc<Table, Escape>(position - run_start, level));
        run_start = position + 1;
    }
    packer.put(Table.end_of_block);
}

vlc dc_difference_vlc(int difference, colour_component component) {
    const int size = static_cast<int>(std::bit_width(static_cast<u32>(std::abs(difference))));
    const auto& sizes = component == component_y ? dc_size_luma_vlc : dc_size_chroma_vlc;
    return sizes[size].then((difference - sign_bit(difference)) & ((1U << size) - 1), size);
}

template <const coefficient_table& Table, escape_rule Escape>
void put_intra_block(bit_writer& writer, const coefficient_scan& scan, const block& levels,
                     int dc_difference, colour_component component) {
    bit_packer packer(writer);
    packer.put(dc_difference_vlc(dc_difference, component));
    put_levels<Table, Escape>(packer, scan, levels, 1);
}

template <escape_rule Escape>
void put_nonintra_block(bit_writer& writer, const coefficient_scan& scan, const block& levels) {
    bit_packer packer(writer);
    // A coded block cannot begin with its end, which frees that code for a leading level of 1.
    const bool short_first = std::abs(levels[0]) == 1;
    if (short_first) packer.put(vlc{1, 1}.then(sign_bit(levels[0]), 1));
    put_levels<dct_coef_b14, Escape>(packer, scan, levels, short_first ? 1 : 0);
}

constexpr auto put_intra_block_mpeg1 = put_intra_block<dct_coef_b14, mpeg1_escape>;
constexpr auto put_intra_block_b14 = put_intra_block<dct_coef_b14, mpeg2_escape>;
constexpr auto put_intra_block_b15 = put_intra_block<dct_coef_b15, mpeg2_escape>;
constexpr auto put_nonintra_block_mpeg1 = put_nonintra_block<mpeg1_escape>;
constexpr auto put_nonintra_block_mpeg2 = put_nonintra_block<mpeg2_escape>;

}  // namespace

block_coders select_block_coders(bool mpeg1, const picture_parameters& picture) {
    const coefficient_scan* scan = picture.alternate_scan ? &scan_alternate : &scan_zigzag;
    if (mpeg1) return {scan, put_intra_block_mpeg1, put_nonintra_block_mpeg1};
    return {scan, picture.intra_vlc_format ? put_intra_block_b15 : put_intra_block_b14,
            put_nonintra_block_mpeg2};
}

}  // namespace kovra
