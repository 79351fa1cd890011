// Run-level coding of blocks (ISO/IEC 13818-2, 7.2; ISO/IEC 11172-2, 2.4.3.7).
#include "engine/syntax/block_coders.h"

#include <bit>
#include <cstdlib>

#include "engine/syntax/coefficient_codes.h"
#include "engine/syntax/scans.h"

namespace kovra {
namespace {

using escape_rule = vlc (*)(int run, int level);

constexpr int magnitude_of(int level) {
    return level < 0 ? -level : level;
}

/// Levels up to 127 take one byte; those up to 255 a second one after 0x00 or 0x80.
constexpr vlc mpeg1_escape(int run, int level) {
    vlc bits = coefficient_escape.then(run, 6);
    if (magnitude_of(level) > 127) bits = bits.then(level < 0 ? 0x80 : 0x00, 8);
    return bits.then(level & 0xFF, 8);
}

constexpr vlc mpeg2_escape(int run, int level) {
    return coefficient_escape.then(run, 6).then(level & 0xFFF, 12);
}

constexpr u32 sign_bit(int level) {
    return level < 0 ? 1 : 0;
}

/// The whole code of every pair whose level is within the table's reach, sign or escape included,
/// so that writing one is a lookup. By level, so that the common small ones lie together.
struct run_level_codes {
    static constexpr int reach = coefficient_table::largest_level;

    std::array<std::array<packed_vlc, 64>, 2 * reach + 1> by_level_and_run{};

    constexpr run_level_codes(const coefficient_table& table, escape_rule escape) {
        for (int level = -reach; level <= reach; ++level) {
            for (int run = 0; run < 64; ++run) {
                const auto [code, length] = table.by_run_and_level[run][magnitude_of(level)];
                const vlc bits =
                    length != 0 ? vlc{code, length}.then(sign_bit(level), 1) : escape(run, level);
                by_level_and_run[level + reach][run] = packed_vlc::of(bits);
            }
        }
    }
};

static_assert(mpeg1_escape(63, -run_level_codes::reach).length <= packed_vlc::longest);
static_assert(mpeg2_escape(63, -run_level_codes::reach).length <= packed_vlc::longest);

constexpr run_level_codes codes_b14_mpeg1(dct_coef_b14, mpeg1_escape);
constexpr run_level_codes codes_b14_mpeg2(dct_coef_b14, mpeg2_escape);
constexpr run_level_codes codes_b15_mpeg2(dct_coef_b15, mpeg2_escape);

/// Writes `lead`, the levels from scan position `first` on, and the end of the block.
template <const coefficient_table& Table, const run_level_codes& Codes, escape_rule Escape>
[[gnu::always_inline]] inline void put_levels(bit_packer& packer, const coefficient_scan& scan,
                                              const block& levels, int first, vlc lead) {
    constexpr unsigned reach = run_level_codes::reach;
    u64 remaining = scan.nonzero_positions(levels) >> first << first;
    auto run_start = static_cast<unsigned>(first);
    // The code of the next level; the caller knows that there is one.
    const auto next_vlc = [&]() -> vlc {
        const auto position = static_cast<unsigned>(std::countr_zero(remaining));
        remaining &= remaining - 1;
        const int level = levels[scan.index_at[position]];
        const unsigned run = position - run_start;
        run_start = position + 1;
        const unsigned row = static_cast<unsigned>(level) + reach;
        if (row <= 2 * reach) [[likely]] {
            return Codes.by_level_and_run[row][run].unpacked();
        }
        return Escape(static_cast<int>(run), level);
    };
    // Codes go out two at a time; `lead` may be empty.
    vlc held = lead;
    for (;;) {
        if (remaining == 0) {
            packer.put(held, Table.end_of_block);
            return;
        }
        packer.put(held, next_vlc());
        if (remaining == 0) {
            packer.put(Table.end_of_block);
            return;
        }
        held = next_vlc();
    }
}

vlc dc_difference_vlc(int difference, colour_component component) {
    const int size = static_cast<int>(std::bit_width(static_cast<u32>(std::abs(difference))));
    const auto& sizes = component == component_y ? dc_size_luma_vlc : dc_size_chroma_vlc;
    return sizes[size].then((difference - sign_bit(difference)) & ((1U << size) - 1), size);
}

template <const coefficient_table& Table, const run_level_codes& Codes, escape_rule Escape>
void put_intra_block(bit_writer& writer, const coefficient_scan& scan, const block& levels,
                     int dc_difference, colour_component component) {
    bit_packer packer(writer);
    put_levels<Table, Codes, Escape>(packer, scan, levels, 1,
                                     dc_difference_vlc(dc_difference, component));
}

template <const run_level_codes& Codes, escape_rule Escape>
void put_nonintra_block(bit_writer& writer, const coefficient_scan& scan, const block& levels) {
    bit_packer packer(writer);
    // A coded block cannot begin with its end, which frees that code for a leading level of 1.
    const bool short_first = std::abs(levels[0]) == 1;
    const vlc lead = short_first ? vlc{1, 1}.then(sign_bit(levels[0]), 1) : vlc{0, 0};
    put_levels<dct_coef_b14, Codes, Escape>(packer, scan, levels, short_first ? 1 : 0, lead);
}

constexpr auto put_intra_block_mpeg1 = put_intra_block<dct_coef_b14, codes_b14_mpeg1, mpeg1_escape>;
constexpr auto put_intra_block_b14 = put_intra_block<dct_coef_b14, codes_b14_mpeg2, mpeg2_escape>;
constexpr auto put_intra_block_b15 = put_intra_block<dct_coef_b15, codes_b15_mpeg2, mpeg2_escape>;
constexpr auto put_nonintra_block_mpeg1 = put_nonintra_block<codes_b14_mpeg1, mpeg1_escape>;
constexpr auto put_nonintra_block_mpeg2 = put_nonintra_block<codes_b14_mpeg2, mpeg2_escape>;

}  // namespace

block_coders select_block_coders(bool mpeg1, const picture_parameters& picture) {
    const coefficient_scan* scan = picture.alternate_scan ? &scan_alternate : &scan_zigzag;
    if (mpeg1) return {scan, put_intra_block_mpeg1, put_nonintra_block_mpeg1};
    return {scan, picture.intra_vlc_format ? put_intra_block_b15 : put_intra_block_b14,
            put_nonintra_block_mpeg2};
}

}  // namespace kovra
