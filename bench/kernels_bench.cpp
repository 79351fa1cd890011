// How many times faster than the plain member each slot is, at each level.
#include <cstdio>
#include <random>

#include "kernels/kernel_table.h"
#include "timings.h"

namespace kovra {
namespace {

// Wider than the 720 pixels that the mean map covers, and a multiple of 32, so each row of the
// arrays starts as well aligned as the first.
constexpr int stride = 736;
alignas(32) u8 current[24 * stride], reference[24 * stride], target[24 * stride];
std::array<block, 6> input, blocks;
halfpel_planes planes;
quantiser_tables tables;
u16 scratch[mean_map_scratch_rows * stride];

// The two requests differ in height alone: 16 rows for the 16x16 members, 8 for the 16x8 ones.
constexpr sad_request whole = {current, stride, 16, no_sad_limit};
constexpr sad_request half = {current, stride, 8, no_sad_limit};
// The offsets 3 and 37 are not multiples of 8, so both predictions start at unaligned addresses.
constexpr halfpel_block past = {reference + 3, 1, 1};
constexpr halfpel_block future = {reference + 37, 1, 0};
// Bound at start-up, while the tables are still unfilled; `prepare` fills them before a benchmark
// reads through this reference.
const quantiser_matrix& matrix = tables.matrices.intra_quantiser_matrix;

// One line of the table. The entries are lambdas without captures, which convert to this plain
// pointer, so whatever they work on has to be a global.
struct slot {
    const char* name;
    void (*call)(const kernel_table&);
};

/// The plain level has no triple SAD: it makes three calls.
void three_sads(const kernel_table& k, triple_sad_kernel triple) {
    // A null member selects the separate calls below. Where the member exists, its result is
    // discarded by the cast and the function ends here.
    if (triple != nullptr) return void(triple(past.pixels, future.pixels, current, stride, 16));
    k.sad_16x16_limit(past.pixels, whole);
    k.sad_16x16_limit(future.pixels, whole);
    k.sad_bidir({past.pixels, 0, 0}, {future.pixels, 0, 0}, current, stride, 16);
}

// Members that work in place get their input anew, and the copy counts against them.
// clang-format off
const slot slots[] = {
    {"block_mean_map",       [](auto& k) { k.block_mean_map(target, reference, stride, 720, 24, scratch); }},
    {"field_reorder_blocks", [](auto& k) { k.field_reorder_blocks(blocks[0], blocks[2]); }},
    {"block_variance_8x8",   [](auto& k) { k.block_variance_8x8(current, stride); }},
    {"block_deviation_16",   [](auto& k) { k.block_deviation_16(current, stride, 16, 99); }},
    {"reconstruct_block",    [](auto& k) { k.reconstruct_block(reference, 16, target, stride, input[0]); }},
    {"store_intra_block",    [](auto& k) { k.store_intra_block(target, stride, input[0]); }},
    {"block_residual",       [](auto& k) { k.block_residual(reference, 16, current, stride, blocks[0]); }},
    {"block_intra_input",    [](auto& k) { k.block_intra_input(current, stride, blocks[0]); }},
    {"fdct",                 [](auto& k) { for (block& values : blocks = input) k.fdct(values); }},
    {"idct",                 [](auto& k) { for (block& values : blocks = input) k.idct(values); }},
    {"quantise intra",       [](auto& k) { k.quantise_macroblock(blocks = input, tables, {8, true, 0}); }},
    {"quantise non-intra",   [](auto& k) { k.quantise_macroblock(blocks = input, tables, {8, false, 0}); }},
    {"dequantise_intra",     [](auto& k) { k.dequantise_intra(blocks = input, 0, matrix, 8); }},
    {"dequantise_non_intra", [](auto& k) { k.dequantise_non_intra(blocks = input, matrix, 8); }},
    {"sad_packed_block",     [](auto& k) { k.sad_packed_block(past.pixels, whole); }},
    {"build_halfpel_planes", [](auto& k) { k.build_halfpel_planes(past.pixels, stride, planes, 16); }},
    {"sad_packed_quad",      [](auto& k) { k.sad_packed_quad(past.pixels, whole); }},
    {"sad_halfpel",          [](auto& k) { k.sad_halfpel(past, whole); }},
    {"sad_16x8_estimate",    [](auto& k) { k.sad_16x8_estimate(past.pixels, half); }},
    {"sad_16x16_estimate",   [](auto& k) { k.sad_16x16_estimate(past.pixels, whole); }},
    {"sad_16x8_limit",       [](auto& k) { k.sad_16x8_limit(past.pixels, half); }},
    {"sad_16x16_limit",      [](auto& k) { k.sad_16x16_limit(past.pixels, whole); }},
    {"ssd_halfpel",          [](auto& k) { k.ssd_halfpel(past, current, stride, 16); }},
    {"sad_bidir",            [](auto& k) { k.sad_bidir(past, future, current, stride, 16); }},
    {"ssd_bidir",            [](auto& k) { k.ssd_bidir(past, future, current, stride, 16); }},
    {"sad_triple",           [](auto& k) { three_sads(k, k.sad_triple); }},
    {"sad_triple_estimate",  [](auto& k) { three_sads(k, k.sad_triple_estimate); }},
};
// clang-format on

const std::pair<std::string, u32> levels[] = {
    {"plain", 0}, {"MMX", cpu_mmx}, {"SSE", cpu_mmxext}, {"SSE2", cpu_sse2}};

// Takes variable arguments as a printf does, and drops what `install_block_kernels` reports, so
// the output holds only the table.
void ignore_message(const char* /*format*/, ...) {}

// Fills the shared inputs, then registers each slot once per level. Nothing is timed yet.
void prepare() {
    std::mt19937 random(1);
    // `std::ref` makes both calls draw from one generator. Passed by value, it would be copied,
    // and the two pictures would hold the same bytes.
    std::ranges::generate(current, std::ref(random));
    std::ranges::generate(reference, std::ref(random));
    // Coefficients and residuals lie between -100 and 99, so both signs occur.
    for (block& values : input)
        std::ranges::generate(values.values, [&] { return random() % 200 - 100; });
    // With 16 in each place, both matrices weigh all coefficients alike.
    quantiser_matrix flat{};
    flat.fill(16);
    build_quantiser_tables(tables, {flat, flat});

    host_services host{};
    host.inf_printf = ignore_message;
    for (const auto& [level, flags] : levels) {
        // Built once per level and captured by value, since the benchmarks run after this loop has
        // ended. `row` can be captured by reference because `slots` is static. The names join
        // without a space, as in "fdctSSE2", and `main` must form them the same way.
        const kernel_table kernels = install_block_kernels({flags, false, true}, host);
        for (const slot& row : slots)
            timings::add(row.name + level, [kernels, &row] { row.call(kernels); });
    }
}

}  // namespace
}  // namespace kovra

int main(int argc, char** argv) {
    using namespace kovra;
    // Must come before `measured`, whose constructor runs the benchmarks registered here.
    prepare();
    timings measured(argc, argv);
    std::printf("\n%-24s%8s%8s%8s   (times as fast as the plain member)\n", "Kernel", "MMX", "SSE",
                "SSE2");
    for (const slot& row : slots) {
        std::printf("%-24s", row.name);
        // Skips the plain level, which is the yardstick. The plain time is the one divided, so
        // larger is better: 80 ns against 10 ns prints 8.0.
        for (const auto& level : std::span(levels).subspan(1))
            std::printf("%8.1f",
                        measured.ratio(row.name + levels[0].first, row.name + level.first));
        std::printf("\n");
    }
}
