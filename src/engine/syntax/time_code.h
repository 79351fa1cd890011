// The time code of a GOP header (ISO/IEC 13818-2, 6.3.8).
#pragma once

#include "engine/syntax/sequence_settings.h"

namespace kovra {

/// The 25 bits that stand for a coded frame. The clock wraps at midnight, in both directions.
u32 time_code_of(const sequence_settings& sequence, i64 frame);

}  // namespace kovra
