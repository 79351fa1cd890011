// The block coders against the run-level rules read plainly: coefficient by coefficient in scan
// order, each code written on its own through the header path of the bit writer.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>

#include "engine/syntax/block_coders.h"
#include "engine/syntax/coefficient_codes.h"
#include "engine/syntax/scans.h"
#include "support/test_host.h"

namespace kovra::test {
namespace {

// Feeds the same random blocks to two writers and demands the same bits from both: the coders that
// select_block_coders picks for a picture, and put_plainly, which serves as the reference. The
// test alternates intra and non-intra blocks from random_levels for each listed mix of standard,
// table and scan. The two streams must stay in step, so each block and the final alignment go to
// both writers in the same order.
struct coder_case {
    bool mpeg1;
    bool intra_vlc_format;
    bool alternate_scan;
};

void put_code(bit_writer& writer, vlc code) {
    putbits(writer, code.code, code.length);
}

// An MPEG-2 level takes 12 bits in two's complement, so -200 is 0xF38. MPEG-1 takes 8 bits up to a
// magnitude of 127 and 16 beyond it: -200 becomes 0x80, then 0x38.
void put_escape(bit_writer& writer, bool mpeg1, int run, int level) {
    put_code(writer, coefficient_escape.then(run, 6));
    if (!mpeg1) return putbits(writer, level & 0xFFF, 12);
    if (std::abs(level) > 127) putbits(writer, level < 0 ? 0x80 : 0x00, 8);
    putbits(writer, level & 0xFF, 8);
}

void put_dc(bit_writer& writer, int difference, colour_component component) {
    const auto size = static_cast<int>(std::bit_width(static_cast<u32>(std::abs(difference))));
    put_code(writer, (component == component_y ? dc_size_luma_vlc : dc_size_chroma_vlc)[size]);
    // A negative difference is sent as the low bits of itself minus one, so that its top bit is 0:
    // 5 gives 101 and -5 gives 010, both of size 3. A difference of 0 has size 0 and adds no bits.
    putbits(writer, (difference < 0 ? difference - 1 : difference) & ((1U << size) - 1), size);
}

/// `component` is null for a non-intra block.
void put_plainly(bit_writer& writer, const coder_case& coder, const block& levels,
                 int dc_difference, const colour_component* component) {
    const bool intra = component != nullptr;
    const coefficient_table& table =
        intra && coder.intra_vlc_format && !coder.mpeg1 ? dct_coef_b15 : dct_coef_b14;
    const auto& order = (coder.alternate_scan ? scan_alternate : scan_zigzag).index_at;
    int position = 0;
    if (intra) {
        put_dc(writer, dc_difference, *component);
        // levels[0] is passed over here, even when random_levels has filled it: the DC comes from
        // dc_difference alone.
        position = 1;
    } else if (std::abs(levels[0]) == 1) {
        // A non-intra block that opens with run 0 and level 1 has a two-bit code of its own, 10 or
        // 11 by sign, in place of the table's.
        putbits(writer, levels[0] < 0 ? 3 : 2, 2);
        position = 1;
    }
    for (int run = 0; position < 64; ++position) {
        const int level = levels[order[position]];
        if (level == 0) {
            ++run;
            continue;
        }
        const int magnitude = std::abs(level);
        // The bound keeps the lookup inside the table. A larger level gets an empty entry, whose
        // length of 0 leads to the escape, as for a pair without a code.
        const auto [code, length] = magnitude <= coefficient_table::largest_level
                                        ? table.by_run_and_level[run][magnitude]
                                        : coefficient_table::entry{};
        if (length != 0) {
            put_code(writer, vlc{code, length}.then(level < 0 ? 1 : 0, 1));
        } else {
            put_escape(writer, coder.mpeg1, run, level);
        }
        run = 0;
    }
    put_code(writer, table.end_of_block);
}

/// From empty to full, with levels of every kind of code: short ones, the table's last ones, and
/// escapes of each length, the longest ones often side by side.
block random_levels(std::mt19937& random, bool mpeg1, bool intra) {
    const auto between = [&random](int lowest, int highest) {
        return lowest + static_cast<int>(random() % (highest - lowest + 1));
    };
    const int largest = mpeg1 ? 255 : 2047;
    // Each coefficient is filled with a chance of density / 4, so 0 leaves the block empty and 4
    // fills all 64.
    const int density = between(0, 4);
    block levels{};
    do {
        for (int index = 0; index < 64; ++index) {
            if (between(0, 3) >= density) continue;
            const int kind = between(0, 9);
            const int magnitude = kind < 4    ? 1
                                  : kind < 6  ? between(2, 39)
                                  : kind == 6 ? between(40, 41)
                                  : kind == 7 ? between(42, 127)
                                              : between(128, largest);
            levels[index] = static_cast<i16>(between(0, 1) == 0 ? magnitude : -magnitude);
        }
        // Density is not drawn again, so at density 0 this lone 1 is the only way out of the loop
        // for a non-intra block, which must not be empty.
        if (density == 0 && between(0, 1) == 0) levels[between(0, 63)] = 1;
    } while (!intra && levels == block{});
    return levels;
}

TEST(BlockCoders, WriteWhatTheRulesSay) {
    for (const coder_case coder : {coder_case{true, false, false}, coder_case{false, false, false},
                                   coder_case{false, true, false}, coder_case{false, false, true},
                                   coder_case{false, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "MPEG-" << (coder.mpeg1 ? 1 : 2) << ", intra_vlc_format "
                     << coder.intra_vlc_format << ", alternate_scan " << coder.alternate_scan);
        picture_parameters picture{};
        picture.intra_vlc_format = coder.intra_vlc_format;
        picture.alternate_scan = coder.alternate_scan;
        const block_coders coders = select_block_coders(coder.mpeg1, picture);

        memory_sink fast_sink, plain_sink;
        bit_writer fast{}, plain{};
        ASSERT_TRUE(bit_writer_open(fast, fast_sink));
        ASSERT_TRUE(bit_writer_open(plain, plain_sink));
        std::mt19937 random{7};
        for (int trial = 0; trial < 6000; ++trial) {
            const bool intra = trial % 2 == 0;
            const block levels = random_levels(random, coder.mpeg1, intra);
            // The shift spreads the differences over all sizes from 0 to 11; without it most would
            // have size 10 or 11. For example, 2047 >> 8 is 7, of size 3.
            const int dc_difference = (static_cast<int>(random() % 4095) - 2047) >> random() % 12;
            const auto component = static_cast<colour_component>(random() % 3);
            ASSERT_TRUE(bit_writer_reserve(fast, block_reserve));
            if (intra) {
                coders.write_intra_block(fast, *coders.scan_block, levels, dc_difference,
                                         component);
            } else {
                coders.write_non_intra_block(fast, *coders.scan_block, levels);
            }
            put_plainly(plain, coder, levels, dc_difference, intra ? &component : nullptr);
            // Lengths are compared after each block, so that a failure names the first block where
            // they part; the bits are compared once both streams are closed.
            ASSERT_EQ(fast.bit_count, plain.bit_count) << "block " << trial;
        }
        align(fast);
        align(plain);
        host_close(fast);
        host_close(plain);
        EXPECT_TRUE(fast_sink.stream == plain_sink.stream);
    }
}

}  // namespace
}  // namespace kovra::test
