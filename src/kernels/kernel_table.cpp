// Fills the kernel table, level upon level.
#include "kernels/kernel_table.h"

#include "kernels/plain/plain_kernels.h"
#include "kernels/simd/members.h"

namespace kovra {

// Starts from a complete plain table and lays the members of each level over it, lowest first. A
// slot that a higher level leaves alone therefore keeps its member from below.
kernel_table install_block_kernels(const kernel_options& options, const host_services& host) {
    constexpr const char* level_lines[] = {"NO SIMD", "SIMD: MMX", "SIMD: SSE or 3DNowExt",
                                           "SIMD: SSE2"};
    const kernel_level level = kernel_level_of(options.cpu_flags);
    // The level is the index, so the lines must stay in the order of kernel_level.
    host.inf_printf(level_lines[static_cast<int>(level)]);

    kernel_table plain{};
    install_plain_transforms(plain);
    install_plain_quantisers(plain, options.mpeg1);
    install_plain_block_moves(plain);
    install_plain_distortions(plain);

    kernel_table table = plain;
    if (level >= kernel_level::mmx) install_mmx_members(table, options.mpeg1);
    if (level >= kernel_level::sse) install_sse_members(table);
    if (level >= kernel_level::sse2) install_sse2_members(table);
    if (!options.simd_quantisers) {
        table.fdct = plain.fdct;
        table.quantise_macroblock = plain.quantise_macroblock;
    }
    // Compared after the plain pair may have come back, so the flag describes the final choice.
    table.fdct_is_scaled = table.fdct != plain.fdct;
    return table;
}

}  // namespace kovra
