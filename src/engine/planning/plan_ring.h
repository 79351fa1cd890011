// The planning ring: one entry for each input frame, from the recent past to a GOP or two ahead.
#pragma once

#include <array>
#include <span>

#include "engine/rate/rate_model.h"
#include "picture/picture_parameters.h"

namespace kovra {

/// What a frame is expected to cost as each type of picture, all per macroblock: squared errors,
/// and the bits of macroblock headers.
struct frame_statistics {
    i64 activity;
    i64 p_intra, p_inter, p_header_bits;
    i64 b_intra, b_inter, b_bidir, b_header_bits;
};

/// Stands in until pictures have been measured.
inline constexpr frame_statistics start_statistics = {90000, 900, 13456, 8, 256, 900, 5476, 12};

enum entry_flag : u32 {
    entry_measured = 0x1,  ///< The statistics are the picture's own, not estimates.
    entry_valid = 0x1000000,
    entry_coded = 0x2000000,
};

enum plan_flag : u32 {
    plan_scene_change = scene_cut,  ///< Nothing older is of use for estimates.
    plan_badly_predicted = 0x4,
};

/// The planning words that arrive with a frame.
struct frame_requests {
    u32 gop_flags;   ///< Above 1 asks for a GOP to start here.
    u32 plan_flags;  ///< plan_flag bits.
    u32 request;     ///< request_* bits.
};

struct v_content_entry {
    int entry_frame;
    u32 entry_flags;
    u32 entry_gop_flags;
    u32 entry_plan_flags;
    u32 entry_request;
    bool entry_closed_gop;  ///< Second pass: the first pass's choice.
    picture_type entry_picture_type;
    frame_statistics entry_stats;
    error_parts entry_measures;
    i64 entry_target_bits;
    double entry_complexity;
    double entry_header_bits;  ///< Per macroblock.

    [[nodiscard]] bool is(entry_flag flag) const { return (entry_flags & flag) != 0; }
    [[nodiscard]] bool is_b() const { return entry_picture_type == picture_type::b; }
    [[nodiscard]] bool requests_gop() const { return entry_gop_flags > 1; }
    [[nodiscard]] bool starts_scene() const { return (entry_plan_flags & plan_scene_change) != 0; }
};

struct gop_settings {
    int i_frame_distance;  ///< N
    int p_frame_distance;  ///< M
    int refs_per_gop;
    int closed_gop_interval;  ///< 0 or more.
};

struct v_content {
    static constexpr int capacity = 512;

    int history_len;    ///< Entries behind the newest that lookups and estimates consider.
    int lookahead_len;  ///< Pictures that bits are shared between: the current GOP's length.
    int head;           ///< The newest planned entry.

    int gop_ref_counter;  ///< References since the I picture; at 0 the next one is an I picture.
    bool gop_state;       ///< No reference exists yet: the next frame is an I picture at once.
    int gop_position;     ///< Counts GOPs down; one that is laid out at 0 is closed.
    bool closed_gop_flag;
    bool scene_flag;  ///< The last reference was itself taken for a scene change.

    std::array<v_content_entry, capacity> entries;

    /// Indexes wrap, in both directions.
    v_content_entry& operator[](int index) { return entries[index & (capacity - 1)]; }
};

/// Some entries of the ring, in an order of their own.
class entry_list {
public:
    void add(v_content_entry& entry) { entries_[size_++] = &entry; }
    [[nodiscard]] int size() const { return size_; }
    [[nodiscard]] std::span<v_content_entry* const> entries() const {
        return {entries_.data(), static_cast<std::size_t>(size_)};
    }

private:
    /// The longest GOP and the B pictures that lead the next, with room to spare.
    std::array<v_content_entry*, 160> entries_;
    int size_ = 0;
};

/// Empties the ring for a run that begins `start_frame` pictures into a GOP.
void reset_plan_ring(v_content& ring, const gop_settings& gop, int start_frame);

/// The index of a frame's entry, or `head` when it is no longer there.
int find_plan_entry(v_content& ring, i64 frame);

/// Lays out the types of a new GOP and of the one after it. The I picture is frame `i_frame`, which
/// `leading_b` B pictures precede. Returns whether the GOP is closed.
bool plan_gop_types(v_content& ring, const gop_settings& gop, int i_frame, int leading_b);

/// Lays out the rest of the running GOP and the next one; entry `index` follows a reference.
void plan_continued_types(v_content& ring, const gop_settings& gop, int index);

/// The next `lookahead_len` pictures in coding order, beginning with entry `index`.
entry_list build_coding_order_list(v_content& ring, int index);

/// Frees the entries that have left the history of the reference at `index`.
void retire_coded_entries(v_content& ring, int index);

}  // namespace kovra
