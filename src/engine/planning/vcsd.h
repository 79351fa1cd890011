// The scene-change detector of frame intake. It compares coarse maps of successive pictures, and
// gives each its verdict two pictures later, when a cut can be told from a flash.
#pragma once

#include <array>

#include "engine/planning/plan_ring.h"
#include "picture/geometry.h"
#include "platform/host_services.h"

namespace kovra {

struct vcsd_entry {
    host_ptr<u8[]> map;     ///< The mean luma of every macroblock.
    frame_requests* frame;  ///< Where the verdict goes; null for the pushes that end a run.
    frame_info_record info;
    std::array<u32, 4> info_padding;  ///< A callback may take the copy for 64 bytes.
};

struct vcsd {
    int map_width;
    int map_height;
    u32 pushed;  ///< Pictures so far.
    std::array<vcsd_entry, 4> entries;
};

/// Null when memory is short.
host_ptr<vcsd> vcsd_new(const picture_geometry& geometry, const host_services& host);

/// Takes in the next picture, and gives the verdict on the one before the last. Without `luma` the
/// picture repeats its predecessor. `record` and `frame` may be null.
void vcsd_push_picture(vcsd& detector, const frame_info_record* record, frame_requests* frame,
                       const u8* luma);

/// Has a cut ask for a GOP, then lets the host's callback have the last word.
void settle_frame_info(frame_info_record& info);

}  // namespace kovra
