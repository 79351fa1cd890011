// The processor probe.
#include "kernels/cpu.h"

#include <cpuid.h>

namespace kovra {
namespace {

struct cpuid_leaf {
    u32 eax, ebx, ecx, edx;

    // Yields the flag itself or zero, so that the results can be ORed into one mask: with bit 26
    // of EDX set, the SSE2 test gives cpu_sse2.
    [[nodiscard]] u32 flag_if_edx_bit(int bit, cpu_flag flag) const {
        return (edx >> bit & 1) != 0 ? u32{flag} : 0;
    }
};

cpuid_leaf read_leaf(u32 number) {
    cpuid_leaf leaf{};
    __cpuid(number, leaf.eax, leaf.ebx, leaf.ecx, leaf.edx);
    return leaf;
}

bool is_amd(const cpuid_leaf& vendor) {
    return vendor.ebx == signature_AMD_ebx && vendor.edx == signature_AMD_edx &&
           vendor.ecx == signature_AMD_ecx;
}

}  // namespace

// Asks for each further leaf only once the processor has said that it exists. Even the earliest
// return carries cpu_probed, so the result is never zero.
u32 probe_cpu_flags() {
    constexpr u32 first_extended_leaf = 0x80000000;

    u32 flags = cpu_probed;
    const cpuid_leaf vendor = read_leaf(0);
    if (vendor.eax == 0) return flags;

    const cpuid_leaf standard = read_leaf(1);
    flags |= cpu_leaf1 | standard.flag_if_edx_bit(4, cpu_tsc) |
             standard.flag_if_edx_bit(12, cpu_mtrr) | standard.flag_if_edx_bit(15, cpu_cmov) |
             standard.flag_if_edx_bit(23, cpu_mmx) | standard.flag_if_edx_bit(25, cpu_mmxext) |
             standard.flag_if_edx_bit(26, cpu_sse2) | standard.flag_if_edx_bit(28, cpu_htt);
    if (read_leaf(first_extended_leaf).eax < first_extended_leaf) return flags;

    const cpuid_leaf extended = read_leaf(first_extended_leaf + 1);
    flags |= cpu_ext_leaves | extended.flag_if_edx_bit(31, cpu_3dnow);
    if (!is_amd(vendor)) return flags;

    // Bit 22 means the MMX extensions only on AMD's processors, hence the vendor test above.
    flags |= extended.flag_if_edx_bit(30, cpu_3dnowext) | extended.flag_if_edx_bit(22, cpu_mmxext);
    // The low twelve bits hold family, model and stepping: 0x58C is family 5, model 8, stepping
    // 12, and falls in the range below.
    const u32 signature = extended.eax & 0xFFF;
    if (signature >= 0x588 && signature < 0x600) flags |= cpu_k6_cxt;
    return flags;
}

}  // namespace kovra
