// Start-up: from the settings to a waiting encoder thread.
#include <algorithm>
#include <ctime>
#include <memory>

#include "engine/coding_order.h"
#include "engine/conversions.h"
#include "engine/engine.h"
#include "engine/syntax/standard_tables.h"

namespace kovra {
namespace {

// Takes an encoder from its settings to a running thread. start_encoder opens the writer, derives
// the start values and then runs the remaining steps as one chain that ends at the first failure;
// fail reports a message and returns false, so that a step can return it directly. The order
// matters: the geometry sizes the stores, the frame pool sets the semaphores' counts, and a start
// picture needs the pool, the semaphores and the motion search's mean planes. The encoder thread
// and planning come after these, and the helper threads last.
bool fail(const host_services& host, const char* message) {
    host.err_printf(message);
    return false;
}

/// A matrix is sent in the sequence header only when it differs from the standard's default.
void init_quant_matrices(sequence_settings& sequence) {
    const auto settle = [](bool& load, quantiser_matrix& matrix, const quantiser_matrix& standard) {
        // The flag is settled first, as it decides whether the given matrix survives. A matrix
        // that is not sent is overwritten with the default, so that the quantiser tables built
        // later match what a decoder assumes.
        load = load && matrix != standard;
        if (!load) matrix = standard;
    };
    quantiser_matrix intra{};
    quantiser_matrix non_intra{};
    std::ranges::copy(default_intra_matrix, intra.begin());
    // The standard's default for non-intra blocks is 16 in every position.
    non_intra.fill(16);
    settle(sequence.load_intra_quantiser_matrix, sequence.matrices.intra_quantiser_matrix, intra);
    settle(sequence.load_non_intra_quantiser_matrix, sequence.matrices.non_intra_quantiser_matrix,
           non_intra);
}

// Must run before the allocations, which read the geometry, and before init_rate_control, which is
// given the settings with mb_count filled in.
void set_start_values(encoder_instance& encoder) {
    encoder_settings& settings = encoder.settings;
    const sequence_settings& sequence = settings.sequence;
    init_quant_matrices(settings.sequence);
    encoder.geometry = make_geometry(sequence.horizontal_size, sequence.vertical_size,
                                     sequence.progressive_sequence, sequence.chroma_format);
    settings.rate.mb_count = encoder.geometry.mb_count;
    settings.motion.cpus_available = count_cpus(cpu_set::available);

    encoder.conversion_flags = runnable_cpu_flags(encoder.cpu_flags);
    // Half the period, rounded down: a period of 5 starts the counter at 2.
    encoder.intake.frame_drop_counter = settings.frame_drop_period >> 1;
    encoder.planning.gop = settings.gop;
    encoder.planning.frame_offset = settings.frame_number_offset;
    encoder.picture.pic_intra_dc_precision = settings.picture.intra_dc_precision;
    encoder.picture.top_field_first = settings.picture.topfirst;
    encoder.picture.repeat_first_field = settings.picture.repeatfirst;
    encoder.picture.pic_progressive_frame = settings.picture.progressive_frame;
    encoder.start_time = std::time(nullptr);
}

/// `size` bytes at a multiple of `alignment` inside a new allocation, or null.
u8* allocate_aligned(host_ptr<u8[]>& memory, const host_services& host, std::size_t size,
                     std::size_t alignment) {
    // The extra `alignment` bytes leave room to move the start up: with an alignment of 32, a
    // block at address 72 is used from 96. `memory` keeps the block's own address, which is the
    // one to release; the returned pointer only looks into it. The alignment must be a power of
    // two, as std::align requires.
    memory = host_new_array<u8>(host, size + alignment);
    void* start = memory.get();
    std::size_t room = size + alignment;
    return memory ? static_cast<u8*>(std::align(alignment, size, start, room)) : nullptr;
}

/// The records of one picture's macroblocks, with a prediction store of their own when asked.
bool allocate_macroblocks(macroblock_arrays& macroblocks, const host_services& host,
                          const picture_geometry& geometry, bool own_predictions) {
    macroblocks.mb_info_array = host_new_array<mb_info>(host, geometry.mb_count);
    if (!macroblocks.mb_info_array) return fail(host, "V014:Cannot allocate memory for mb info");
    macroblocks.mb_P_info_array = host_new_array<mb_P_info>(host, geometry.mb_count);
    if (!macroblocks.mb_P_info_array) {
        return fail(host, "V015:Cannot allocate memory for mb_P info");
    }
    // Widened before the multiplication. A 720 by 576 picture in 4:2:0 has 1620 macroblocks of 6
    // blocks, so 9720 blocks, and its predictions take 622,080 bytes at 64 a block.
    const auto blocks = static_cast<std::size_t>(geometry.mb_count) * geometry.block_count;
    macroblocks.coefficient_store = reinterpret_cast<block*>(allocate_aligned(
        macroblocks.coefficient_memory, host, blocks * sizeof(block), alignof(block)));
    macroblocks.quantised = host_new_array<quantised_macroblock>(host, geometry.mb_count);
    // Without a store of its own, prediction_store has to be set by the caller, as
    // allocate_pictures does with planes from the frame pool.
    if (own_predictions) {
        macroblocks.prediction_store =
            allocate_aligned(macroblocks.prediction_memory, host, blocks * 64, 32);
    }
    // Checks the last three allocations together; a missing prediction store counts as a failure
    // only when one was asked for.
    if (!macroblocks.coefficient_store || !macroblocks.quantised ||
        (own_predictions && !macroblocks.prediction_store)) {
        return fail(host, "V014:Cannot allocate memory for mb info");
    }
    return true;
}

/// Whether a picture may be estimated while the one before it is coded: B pictures follow one
/// another, and there are threads to share the work.
bool estimates_in_background(const encoder_settings& settings) {
    // A distance of 3 puts two B pictures between references, the least that lets one B picture
    // follow another.
    return settings.motion.me_ahead && settings.motion.cpus_available > 1 &&
           settings.gop.p_frame_distance > 2;
}

bool allocate_pictures(encoder_instance& encoder) {
    const host_services& host = encoder.host;
    if (!allocate_macroblocks(encoder.macroblocks, host, encoder.geometry, false)) return false;
    frame_queue& queue = encoder.queue;
    if (!allocate_pool(queue, host, encoder.geometry, encoder.settings.gop.p_frame_distance)) {
        return fail(host,
                    "V016:Cannot allocate memory for picture buffers, try reducing M setting");
    }
    // The pool must exist by now: both reconstructions and the main prediction store are planes
    // inside it, not allocations of their own.
    encoder.pictures.backward_picture.recon_planes = queue.planes_of(frame_queue::backward_recon);
    encoder.pictures.forward_picture.recon_planes = queue.planes_of(frame_queue::forward_recon);
    encoder.macroblocks.prediction_store = queue.planes_of(frame_queue::predictions).y;
    // The spare records are needed only to estimate one picture while another is coded. They get
    // their own prediction store, because the pool's is in use by the main records.
    return !estimates_in_background(encoder.settings) ||
           allocate_macroblocks(encoder.spare_macroblocks, host, encoder.geometry, true);
}

bool set_up_coding(encoder_instance& encoder) {
    const encoder_settings& settings = encoder.settings;
    const quantiser_matrices& matrices = settings.sequence.matrices;
    // The non-linear scale, if a picture type uses it, starts at 1, and the linear one at 2. The
    // smallest quantiser matters to whether the SIMD quantisers can handle the matrices.
    const int least_quantiser = std::ranges::max(settings.picture.qscale_tab) ? 1 : 2;
    encoder.host.inf_printf("Number of CPU: %d, available: %d", count_cpus(cpu_set::installed),
                            settings.motion.cpus_available);
    // The kernels are chosen before the motion search is set up, which takes them as an argument.
    encoder.kernels = install_block_kernels(
        {.cpu_flags = encoder.cpu_flags,
         .mpeg1 = settings.sequence.is_mpeg1(),
         .simd_quantisers = simd_quantisers_handle(matrices, least_quantiser)},
        encoder.host);
    build_quantiser_tables(encoder.quantisers, matrices);
    init_rate_control(encoder.rate, settings.rate, settings.sequence);
    return setup_motion_search(encoder.motion, settings.motion, encoder.geometry, encoder.kernels,
                               encoder.host) ||
           fail(encoder.host, "V000:Cannot allocate memory for mean planes");
}

bool allocate_planning(encoder_instance& encoder) {
    const host_services& host = encoder.host;
    encoder.planning.v_content_ptr = host_new<v_content>(host);
    if (!encoder.planning.v_content_ptr) {
        return fail(host, "V000:Cannot allocate memory for v_content");
    }
    encoder.intake.vcsd_ptr = vcsd_new(encoder.geometry, host);
    return encoder.intake.vcsd_ptr || fail(host, "V000:Cannot allocate memory for vcsd");
}

bool create_semaphores(frame_queue& queue, const host_services& host) {
    const int count = queue.frame_buffer_count;
    // Nothing is queued at first and every buffer is free, so the two counts start at 0 and at the
    // full number of buffers.
    return (queue.sem_frames_queued.create(0, count) &&
            queue.sem_free_buffers.create(count, count)) ||
           fail(host, "Cannot create the semaphores of the frame queue");
}

/// The start picture enters the queue as a reference that has been coded already, and is its own
/// reconstruction.
bool install_start_picture(encoder_instance& encoder, const start_picture_record& start) {
    const frame_descriptor& described = start.picture;
    const host_picture source = {described.plane[0], described.stride[0], described.width,
                                 described.height, described.fourcc};
    if (!check_host_picture(encoder.host, source)) return false;

    frame_queue& queue = encoder.queue;
    // Takes the start picture's buffer off the free count, as for a frame from the host; otherwise
    // the semaphore would promise one buffer too many.
    queue.sem_free_buffers.wait();
    frame_buffer& buffer = find_free_buffer(queue);
    enqueue_frame(queue, buffer, buffer_has_data);
    // The read index is saved as the last reference before the next line moves it. Moving both the
    // read and the write index up to the input index then steps past the start picture, so that it
    // is not coded again.
    queue.idx_last_ref = queue.idx_queue_read;
    queue.idx_queue_write = queue.idx_queue_read = queue.idx_queue_in;

    coded_picture& reference = encoder.pictures.backward_picture;
    // Converted twice, into the queue's buffer as the source and into the reference's
    // reconstruction, so that later pictures can predict from either.
    import_picture(encoder, buffer.picture, source);
    import_picture(encoder, encoder.geometry.padded_picture(reference.recon_planes), source);
    reference.source_planes = buffer.picture.planes;
    reference.mean_plane = next_mean_plane(encoder.motion);
    // The search may have no mean plane to give; otherwise the whole plane is built now, from row
    // 0 to the last.
    if (reference.mean_plane != nullptr) {
        build_mean_plane_rows(reference.mean_plane, buffer.picture.planes.y, encoder.geometry,
                              encoder.kernels, 0, mean_plane_rows(encoder.geometry));
    }

    // Widened before the sign change and the subtraction. A start_frame of 100 with a gop_i_frame
    // of 97 gives a count of -100 and a start of -3.
    encoder.counters.gop_start_count = -i64{start.start_frame};
    encoder.counters.gop_start_frame = i64{start.gop_i_frame} - start.start_frame;
    return true;
}

/// Planning comes last, so that a start that fails leaves no empty first pass behind.
bool start_planning(encoder_instance& encoder, const start_picture_record* start) {
    // The thread only waits until the first frame is handed over.
    if (!encoder.encoder_thread_handle.start(encoder_thread_start, &encoder, thread::stack::full)) {
        return fail(encoder.host, "Cannot create the encoder thread");
    }
    // An empty optional tells planning that the run has no start picture.
    if (install_planning_methods(encoder.planning_context(),
                                 start ? std::optional(start->start_frame) : std::nullopt)) {
        return true;
    }
    // The encoder thread is already waiting at this point, so a failed installation has to stop it
    // as well as close the pass channels.
    close_pass_channels(encoder.planning);
    stop_encoder_thread(encoder);
    return false;
}

}  // namespace

bool start_encoder(encoder_instance& encoder, host_stream& out, const start_picture_record* start) {
    const host_services& host = encoder.host;
    // Checked first, so that output buffers that are too small end the start before anything is
    // allocated here.
    if (!bit_writer_open(encoder.writer, out)) {
        host.err_printf("The output buffers must be larger than %u bytes", macroblock_reserve);
        return false;
    }
    host.inf_printf("Initializing video encoder");
    set_start_values(encoder);
    // The chain stops at the first step that returns false, and what earlier steps stored stays in
    // the encoder.
    const bool started = allocate_pictures(encoder) && set_up_coding(encoder) &&
                         allocate_planning(encoder) && create_semaphores(encoder.queue, host) &&
                         (start == nullptr || install_start_picture(encoder, *start)) &&
                         start_planning(encoder, start);
    if (!started) return false;
    // The helpers that share each picture's work come once the encoder thread has its own; fewer,
    // or none, when the system has no more threads.
    encoder.workers.start(encoder.settings.motion.cpus_available);
    host.inf_printf(" Video encoder initialized");
    return true;
}

}  // namespace kovra
