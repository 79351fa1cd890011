// One encoder. Each part is declared beside the code that writes it.
#pragma once

#include <atomic>

#include "engine/coding/picture_stages.h"
#include "engine/frame_queue.h"
#include "engine/planning/planner.h"
#include "engine/planning/vbrdata.h"
#include "engine/planning/vcsd.h"
#include "engine/rate/rate_control.h"
#include "engine/settings.h"
#include "engine/syntax/headers.h"

namespace kovra {

/// Belongs to the host's thread.
struct intake_state {
    int frames_in;
    int frame_drop_counter;
    host_ptr<vcsd> vcsd_ptr;
};

/// The B picture that comes after the one being coded, in the same run between two references.
struct following_picture {
    frame_buffer* frame;  ///< Null when there is none.
    int b_index;
    skip skip_mode;
};

/// Where the picture being coded stands in the run. Frames are numbered in input order.
struct picture_counters {
    int frame_number;
    int coded_count;      ///< Pictures before it in coding order.
    i64 gop_start_frame;  ///< The number of the latest I picture.
    i64 gop_start_count;  ///< The number of the first picture of that GOP in display order.
    bool closed_gop;
};

}  // namespace kovra

struct encoder_instance {
    // Fixed once the run has started.
    bool was_started;
    kovra::u32 cpu_flags;
    kovra::u32 conversion_flags;  ///< `cpu_flags` without what this processor cannot run.
    kovra::host_services host;
    kovra::encoder_settings settings;
    kovra::picture_geometry geometry;
    kovra::kernel_table kernels;
    kovra::quantiser_tables quantisers;
    kovra::vbrdata_ptr own_multipass_object;

    kovra::intake_state intake;
    kovra::frame_queue queue;
    std::atomic<bool> quit_flag;
    std::atomic<int> encoder_error;  ///< kovra_failed once coding has failed and said so.

    // The encoder thread's, and the host's after that has been joined.
    kovra::planner planning;
    kovra::rate_control rate;
    kovra::motion_state motion;
    kovra::picture_counters counters;
    kovra::picture_parameters picture;
    kovra::picture_set pictures;
    kovra::macroblock_arrays macroblocks;
    kovra::bit_writer writer;
    kovra::stream_marks marks;
    kovra::mean_plane_job new_mean_plane;  ///< Built while the reference's own picture is.

    // The estimate of the following B picture while one is coded.
    kovra::following_picture following_b;
    kovra::macroblock_arrays spare_macroblocks;  ///< Empty when pictures are never estimated so.
    kovra::background_estimate next_estimate;
    /// Last, so that its helpers end before anything that they work on is released.
    kovra::work_pool workers;

    kovra::i64 start_time;  ///< In seconds.
    kovra::thread encoder_thread_handle;

    kovra::planning_context planning_context() { return {host, planning, rate}; }
};
