// Maps of macroblock means, and a distance between them that forgives motion and fades.
#include "engine/planning/vcsd.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace kovra {
namespace {

/// A map difference above this is a cut.
constexpr int cut_threshold = 128;

// Expects rows of luma packed without padding. The 256 samples of a block sum to at most 65280, so
// the rounded mean never exceeds 255 and fits a byte.
void vcsd_mean_map(u8* map, const u8* luma, int columns, int rows) {
    const int stride = 16 * columns;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const u8* line = luma + 16 * (row * stride + column);
            int sum = 0;
            for (int y = 0; y < 16; ++y, line += stride) {
                sum = std::accumulate(line, line + 16, sum);
            }
            *map++ = static_cast<u8>((sum + 128) >> 8);
        }
    }
}

struct block_map {
    const u8* means;
    int width;
    int height;

    /// Taking a quarter of the brightness off both maps softens a fade, but not a flash.
    [[nodiscard]] int quarter_brightness() const {
        const int count = width * height;
        // Adding half the divisor rounds to nearest: a mean of 100 gives 25, one of 140 gives 35.
        return (std::accumulate(means, means + count, 0) + 2 * count) / (4 * count);
    }

    /// How near to `value` a block within four places of (x, y) comes.
    [[nodiscard]] int nearest(int value, int x, int y) const {
        constexpr int reach = 4;
        int least = 0xFFFF;
        const int last_row = std::min(y + reach, height - 1);
        const int last_column = std::min(x + reach, width - 1);
        // The window is clipped at the map's edges and covers at most 9 by 9 blocks. An exact
        // match cannot be bettered, so the search stops after the row that holds one.
        for (int row = std::max(y - reach, 0); row <= last_row && least != 0; ++row) {
            for (int column = std::max(x - reach, 0); column <= last_column; ++column) {
                least = std::min(least, std::abs(means[row * width + column] - value));
            }
        }
        return least;
    }
};

/// 0 to 255; cut_threshold when the average block finds its like to within half of `tolerance`.
int vcsd_map_difference(const block_map& a, const block_map& b) {
    constexpr int tolerance = 5;
    constexpr int border = 2;
    // A map this small has no blocks inside the border; returning 0 means no cut and keeps `scale`
    // from being 0.
    if (a.width <= 2 * border || a.height <= 2 * border) return 0;

    const int brightening = b.quarter_brightness() - a.quarter_brightness();
    int total = 0;
    for (int y = border; y < a.height - border; ++y) {
        for (int x = border; x < a.width - border; ++x) {
            // Searching both ways catches content that vanished as well as content that appeared.
            // The worse result counts, capped at 10 to limit what a single block can add.
            const int lost = b.nearest(a.means[y * a.width + x] + brightening, x, y);
            const int found = a.nearest(b.means[y * a.width + x] - brightening, x, y);
            total += std::min(std::max(lost, found), 2 * tolerance);
        }
    }
    const int scale = (a.width - 2 * border) * (a.height - 2 * border) * tolerance;
    return std::min((total * 256 + scale / 2) / scale, 255);
}

// During a push, 0 is the picture being pushed, because `pushed` goes up only at the end. With
// four entries `pictures` may be at most 3, and unsigned wrap-around keeps the slots in order as 4
// divides 2^32.
vcsd_entry& entry_back(vcsd& detector, u32 pictures) {
    return detector.entries[(detector.pushed - pictures) % detector.entries.size()];
}

int difference_to(vcsd& detector, u32 pictures_back) {
    const auto map_back = [&detector](u32 pictures) {
        return block_map{entry_back(detector, pictures).map.get(), detector.map_width,
                         detector.map_height};
    };
    return vcsd_map_difference(map_back(0), map_back(pictures_back));
}

void classify_newest(vcsd& detector) {
    frame_info_record& info = entry_back(detector, 0).info;
    const int margin = difference_to(detector, 1) - cut_threshold;
    const bool differs = margin > 0;
    // Both cases can reach 255: the margin goes up to 127 for a cut and down to -128 otherwise,
    // hence the two divisors. A difference of 192 has margin 64 and yields 255 * 65 / 128 = 129.
    info.info_scene_confidence = 255 * (std::abs(margin) + 1) / (differs ? 128 : 129);
    info.info_scene_flag = differs ? scene_cut : 0;

    // A picture like the one before the last shows that the last was only a flash.
    if (differs && detector.pushed >= 2 && difference_to(detector, 2) <= cut_threshold) {
        // The last picture's flag can still be changed here, as its verdict is not given until the
        // next push.
        u32& flash_flag = entry_back(detector, 1).info.info_scene_flag;
        flash_flag = (flash_flag & ~u32{scene_cut}) | scene_flash;
        info.info_scene_flag = 0;
    }
}

void give_verdict(vcsd_entry& entry) {
    // Comes before the copy, so that what the callback changes reaches the frame, and runs even
    // without a frame.
    settle_frame_info(entry.info);
    if (entry.frame == nullptr) return;
    *entry.frame = {entry.info.info_request, entry.info.info_scene_flag,
                    entry.info.info_request_value};
}

frame_info_record copy_of(const frame_info_record* record) {
    frame_info_record copy = record ? *record : frame_info_record{};
    copy.unused_00 = 0;
    std::ranges::fill(copy.unused_14, 0);
    return copy;
}

}  // namespace

host_ptr<vcsd> vcsd_new(const picture_geometry& geometry, const host_services& host) {
    host_ptr<vcsd> detector = host_new<vcsd>(host);
    if (!detector) return nullptr;
    detector->map_width = geometry.mb_width;
    detector->map_height = geometry.mb_height;
    for (vcsd_entry& entry : detector->entries) {
        entry.map = host_new_array<u8>(host, geometry.mb_count);
        if (!entry.map) return nullptr;
    }
    return detector;
}

void vcsd_push_picture(vcsd& detector, const frame_info_record* record, frame_requests* frame,
                       const u8* luma) {
    vcsd_entry& newest = entry_back(detector, 0);
    newest.info = copy_of(record);
    newest.frame = frame;
    if (luma != nullptr) {
        vcsd_mean_map(newest.map.get(), luma, detector.map_width, detector.map_height);
    } else {
        // Compared with its predecessor, the identical map gives a difference of 0, hence no cut,
        // with confidence 255.
        std::copy_n(entry_back(detector, 1).map.get(), detector.map_width * detector.map_height,
                    newest.map.get());
    }
    if (detector.pushed >= 1) classify_newest(detector);
    // classify_newest changes only the newest entry and the one before it, so the entry two back
    // is final by now.
    if (detector.pushed >= 2) give_verdict(entry_back(detector, 2));
    ++detector.pushed;
}

void settle_frame_info(frame_info_record& info) {
    constexpr u32 gop_request = 2;
    if (info.info_scene_flag & scene_cut) {
        // Only raises the request: 0 or 1 becomes 2, while a higher one stays.
        info.info_request = std::max(info.info_request, gop_request);
    }
    if (info.info_callback != nullptr) info.info_callback(&info);
}

}  // namespace kovra
