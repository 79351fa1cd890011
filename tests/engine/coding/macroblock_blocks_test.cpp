// The path of a macroblock into coefficients, at every level alike where decisions are made on it.
#include <gtest/gtest.h>

#include <random>

#include "engine/coding/macroblock_blocks.h"
#include "support/processor.h"

namespace kovra::test {
namespace {

/// A 4:2:2 macroblock and its prediction: a whole 16 x 16 luma area, two 8 x 16 chroma areas.
struct macroblock_areas {
    std::array<u8, 3 * 256> source, prediction;

    macroblock_place place() {
        const auto samples = [](std::array<u8, 3 * 256>& area) {
            return macroblock_samples{{area.data(), area.data() + 256, area.data() + 384}, 16};
        };
        return {samples(source), samples(prediction), {}};
    }
};

TEST(MacroblockBlocks, DcTermsAreTwiceTheBlockSumsAtEveryLevel) {
    std::mt19937 random(3);
    std::vector<u32> levels = runnable_levels();
    levels.insert(levels.begin(), 0);
    std::vector<kernel_table> tables;
    for (const u32 flags : levels) tables.push_back(kernels_for(flags));

    // Full contrast both ways, then random residuals of every size.
    for (int trial = 0; trial < 200; ++trial) {
        macroblock_areas areas{};
        for (std::size_t i = 0; i < areas.source.size(); ++i) {
            const bool extreme = trial < 2;
            areas.source[i] = extreme ? (trial == 0 ? 255 : 0) : static_cast<u8>(random());
            areas.prediction[i] = extreme ? 255 - areas.source[i] : static_cast<u8>(random());
        }
        mb_info mb{};
        mb.macroblock_type = mb_forward;
        mb.dct_type = trial % 2 == 1;
        for (const kernel_table& kernels : tables) {
            std::array<block, max_block_count> blocks;
            const dc_terms dc = transform_macroblock(blocks, kernels, mb, areas.place());
            // Block 0 holds the upper left quadrant, or the top field's left half.
            int sum = 0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const int at = 16 * (mb.dct_type ? 2 * y : y) + x;
                    sum += areas.source[at] - areas.prediction[at];
                }
            }
            EXPECT_EQ(dc[0], 2 * sum) << trial << ", level " << kernels.fdct_is_scaled;
            EXPECT_EQ(dc, transform_macroblock(blocks, tables[0], mb, areas.place())) << trial;
        }
    }
}

}  // namespace
}  // namespace kovra::test
