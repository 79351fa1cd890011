// The planner decides each frame's picture type and bit target. It does so through one of three
// sets of methods: for a single pass, for the first of two, and for the second.
#pragma once

#include <optional>

#include "engine/planning/pass_data.h"
#include "engine/planning/plan_ring.h"
#include "engine/rate/rate_control.h"

namespace kovra {

struct planner;
struct planning_context;

/// The frame that becomes the next reference picture.
struct reference_choice {
    int frames_back;  ///< 0 for the newest planned frame, 1 for the one before it.
    picture_type type;
    int entry;
};

/// A picture that is about to be coded, or just has been.
struct planned_picture {
    int frame;
    const picture_parameters& parameters;
    const motion_sums& sums;
};

struct planning_methods {
    /// Takes in the next frame.
    void (*plan_frame)(const planning_context& context, int frame, const frame_requests& requests);
    /// Nothing when the newest frame is to wait as a B picture, after `held` others. `flush` forces
    /// a reference.
    std::optional<reference_choice> (*choose_picture_type)(const planning_context& context,
                                                           int held, bool flush);
    u32 (*gop_flags_of)(const planner& plan, i64 frame);
    /// Takes note of the picture's motion estimation. True turns a P picture into an I picture.
    bool (*check_scene_change)(const planning_context& context, const planned_picture& picture,
                               bool permitted);
    i64 (*picture_bit_target)(const planning_context& context, const planned_picture& picture);
    void (*after_picture)(const planning_context& context, const planned_picture& picture);
    void (*retire_plan_entries)(v_content& ring, int index);
};

enum class pass_mode : int { single = 0, first = 1, second = 2 };

/// Repeat codes from which B pictures are sent as copies of their references.
enum repeat_code : int { copy_first_b = 12, copy_outer_bs = 13, copy_all_bs = 14 };

struct planner {
    gop_settings gop;
    host_ptr<v_content> v_content_ptr;
    const planning_methods* methods;

    frame_request_list forced_types;  ///< The requests not yet passed, or null.
    i64 frame_offset;                 ///< From input frame numbers to those of the time code.
    int frame_code;    ///< The newest reference's repeat code; planning may raise it.
    int rc_requested;  ///< B pictures that planning asked to have copied.

    // The running average of the look-ahead's complexity, as a fraction.
    double target_avg_num;
    double target_avg_den;

    pass_mode multipass_mode;  ///< Settled before the encoder thread starts.
    host_stream* multipass_object;
    record_checker records;
    bool lost_records;  ///< Writing the first pass has failed, and the host knows.

    [[nodiscard]] v_content& ring() const { return *v_content_ptr; }
    [[nodiscard]] v_content_entry& entry_of(i64 frame) const {
        return ring()[find_plan_entry(ring(), frame)];
    }
    [[nodiscard]] pass_channel channel(u32 number) const { return {multipass_object, number}; }
};

struct planning_context {
    const host_services& host;
    planner& plan;
    rate_control& rate;
};

/// Resets the ring and settles which pass this is; for a second pass, analyses the first. A run
/// with a start picture gives its `start_frame`. False, after a message, when it cannot go on.
[[nodiscard]] bool install_planning_methods(const planning_context& context,
                                            std::optional<int> start_frame);

void close_pass_channels(const planner& plan);

/// The GOP request that came with a frame.
inline u32 get_gop_flags(const planner& plan, i64 frame) {
    return plan.entry_of(frame).entry_gop_flags;
}

}  // namespace kovra
