// The plain members: the readable reference for every slot of the kernel table.
#pragma once

#include "kernels/kernel_table.h"

namespace kovra {

void install_plain_transforms(kernel_table& table);
void install_plain_quantisers(kernel_table& table, bool mpeg1);
void install_plain_block_moves(kernel_table& table);
void install_plain_distortions(kernel_table& table);

/// The sample of a prediction at `offset` from its start (13818-2, 7.6.4).
inline int halfpel_sample(const halfpel_block& source, int offset, int stride) {
    const u8* const upper = source.pixels + offset;
    const u8* const lower = upper + source.y_half * stride;
    return (upper[0] + upper[source.x_half] + lower[0] + lower[source.x_half] + 2) >> 2;
}

}  // namespace kovra
