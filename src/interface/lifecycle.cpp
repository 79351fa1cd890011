// The exported functions that build, start, end and release an encoder.
#include <cstdlib>
#include <utility>

#include "engine/engine.h"
#include "interface/apply_settings.h"
#include "interface/checks.h"
#include "interface/settings_dialog.h"
#include "platform/modules.h"

namespace kovra {
namespace {

// Looks up each service by name through the host's callback, with the C library's functions as the
// fallback for memory. The message functions do nothing when the host has none, so callers use
// them without a null test.
host_services ask_for_services(resource_callback resources) {
    host_services host{};
    host.malloc = host_function<void*(std::size_t)>(resources, "malloc", std::malloc);
    host.free = host_function<void(void*)>(resources, "free", std::free);
    host.err_printf = message_function_of(resources, "err_printf");
    host.wrn_printf = message_function_of(resources, "wrn_printf");
    host.inf_printf = message_function_of(resources, "inf_printf");
    host.prg_printf = message_function_of(resources, "prg_printf");
    return host;
}

// Runs the checks on the caller's own record. The dialog edits that same record, so its changes
// reach the later steps of kovraVideoNew, and an edited record has to pass a second time.
bool passes_checks(resource_callback resources, tarsk_settings* settings) {
    const auto passes = [&] {
        return kovraVideoChkSettings(resources, settings, skip_disc_checks) == 0;
    };
    if (!passes()) return false;
    // The dialog opens only when requested, and only for a record that has already passed.
    const bool was_edited = settings_dialog_requested() && show_settings_dialog(*settings);
    return !was_edited || passes();
}

struct mmx_mode_choice {
    u32 cpu_flags;
    const char* line;  ///< A format, which may take the mode's number.
};

/// By MMX-Mode.
constexpr mmx_mode_choice mmx_modes[] = {
    {0, " Plain C/C++ Unsupported\n"},
    {cpu_mmx, " Vanilla MMX\n"},
    {cpu_mmx | cpu_3dnow, " 3DNOW\n"},
    {cpu_mmx | cpu_cmov | cpu_mmxext, " Intel SSE\n"},
    {cpu_mmx | cpu_cmov | cpu_3dnow | cpu_3dnowext, " AMD 3DNOWEXT\n"},
    {cpu_mmx | cpu_cmov | cpu_mmxext | cpu_sse2, " Unsupported MMX-Mode (%d)"},
};

// A mode named by the host takes its table row's flags without probing; a negative mode, or one
// above mmx_mode_sse2, falls back to the plain row.
mmx_mode_choice choose_mmx_mode(int mmx_mode) {
    if (mmx_mode != mmx_mode_probe) {
        return mmx_modes[mmx_mode >= 0 && mmx_mode <= mmx_mode_sse2 ? mmx_mode : mmx_mode_plain];
    }
    const u32 flags = probe_cpu_flags();
    // The order decides the line: a processor with the extended 3DNow also has plain 3DNow, so the
    // weaker test must come later. Only the text comes from the table. A probed SSE2 processor
    // without 3DNowExt gets the SSE line, while its returned flags still include SSE2.
    if (flags & cpu_3dnowext) return {flags, mmx_modes[mmx_mode_3dnowext].line};
    if (flags & cpu_mmxext) return {flags, mmx_modes[mmx_mode_sse].line};
    if (flags & cpu_3dnow) return {flags, mmx_modes[mmx_mode_3dnow].line};
    return {flags, mmx_modes[flags & cpu_mmx ? mmx_mode_mmx : mmx_mode_plain].line};
}

u32 announce_cpu_flags(int mmx_mode, kovra_message_function inf_printf) {
    const mmx_mode_choice choice = choose_mmx_mode(mmx_mode);
    const auto has = [&choice](cpu_flag flag) { return choice.cpu_flags & flag ? 'y' : 'n'; };
    // Only the last table line has a place for the number; printf rules let the other lines ignore
    // the extra argument.
    inf_printf(choice.line, mmx_mode);
    inf_printf("MMX:%c SSE:%c SSE2:%c 28:%c 3DNowExt:%c 3DNow:%c CMOV:%c", has(cpu_mmx),
               has(cpu_mmxext), has(cpu_sse2), choice.cpu_flags & cpu_htt ? '1' : '0',
               has(cpu_3dnowext), has(cpu_3dnow), has(cpu_cmov));
    return choice.cpu_flags;
}

/// What the option words of kovraVideoInit hold.
struct start_options {
    host_stream* multipass_object;
    frame_request_list forced_types;
    const start_picture_record* start_picture;
};

// The takes share one object and must keep this order. The reserved word is taken first and
// dropped, and braced initialisers run from left to right, so reordering the members would reorder
// the takes.
start_options read_option_words(flagged_words words) {
    words.take(init_reserved_word);
    return {.multipass_object = words.take<host_stream*>(init_multipass_object),
            .forced_types = words.take<frame_request_list>(init_frame_requests),
            .start_picture = words.take<const start_picture_record*>(init_start_picture)};
}

/// Files left by earlier runs are of no use without an average rate, and must not outlive this one.
void use_own_multipass_object(encoder_instance& encoder) {
    // The encoder owns this object, and the planner only borrows the pointer. A null result is
    // left for choose_multipass_mode to report.
    encoder.own_multipass_object = vbrdata_new("vbrdata");
    host_stream* const object = encoder.planning.multipass_object =
        encoder.own_multipass_object.get();
    // Without an average rate the mode returns to single, which works only because the caller has
    // already set it to first. The object stays in place, so the caller's null test still passes.
    if (object != nullptr && encoder.settings.rate.bit_rate_mode != rate_mode::average) {
        object->control(object, 0, vbr_delete_all, nullptr, 0);
        encoder.planning.multipass_mode = pass_mode::single;
    }
}

/// False, after a message, when passes are asked for and there is nowhere to keep their data.
bool choose_multipass_mode(encoder_instance& encoder, u32 init_flags, host_stream* host_object) {
    constexpr u32 multipass_mask = 0xF00;
    // The masked bits are compared as one value, so other start flags have no influence here, and
    // a value that matches none of the three modes leaves the planner untouched.
    const u32 multipass_flags = init_flags & multipass_mask;
    planner& plan = encoder.planning;
    if (multipass_flags == multipass_host_second) {
        plan.multipass_mode = pass_mode::second;
    } else if (multipass_flags == multipass_host_first || multipass_flags == multipass_internal) {
        plan.multipass_mode = pass_mode::first;
    } else {
        return true;
    }

    plan.multipass_object = host_object;
    if (multipass_flags == multipass_internal) use_own_multipass_object(encoder);
    if (plan.multipass_object != nullptr) return true;
    encoder.host.err_printf("There is no object to keep the multi-pass data in");
    return false;
}

}  // namespace
}  // namespace kovra

using namespace kovra;

// The checks come first because the dialog may change the record that is_codable and
// apply_settings read. A failing step returns null. On success the caller owns the instance and
// gives it back through kovraVideoFree.
encoder_instance* kovraVideoNew(resource_callback resources, tarsk_settings* settings,
                                uint32_t /*unused_1*/, int32_t mmx_mode, int32_t time_stamp_offset,
                                int32_t /*unused_2*/) {
    if (!passes_checks(resources, settings)) return nullptr;
    const host_services host = ask_for_services(resources);
    if (!is_codable(*settings, host.err_printf)) return nullptr;
    host_ptr<encoder_instance> encoder = host_new<encoder_instance>(host);
    if (!encoder) return nullptr;

    // The instance keeps its own copy of the services, since later calls bring no resource
    // callback, and kovraVideoFree needs the matching free function.
    encoder->host = host;
    encoder->cpu_flags = announce_cpu_flags(mmx_mode, host.inf_printf);
    encoder->settings = apply_settings(*settings);
    // This must follow apply_settings, whose result replaces the whole settings object.
    encoder->settings.stamp_frame_offset = time_stamp_offset;
    return encoder.release();
}

int32_t kovraVideoInit(encoder_instance* encoder, host_stream* out, uint32_t init_flags,
                       const uintptr_t* option_words) {
    // Tested before the encoder is marked as started, so a call without a stream can be repeated
    // with one.
    if (out == nullptr) {
        encoder->host.err_printf("There is no output stream");
        return kovra_failed;
    }
    // The mark is set before the real work, so a start that fails further down uses up the encoder
    // as well.
    if (std::exchange(encoder->was_started, true)) {
        encoder->host.err_printf("An encoder can be started only once");
        return kovra_failed;
    }
    encoder_settings& settings = encoder->settings;
    // With this flag the search threshold also serves as the prefilter's strength.
    if (init_flags & init_prefilter) settings.prefilter_strength = settings.motion.search_threshold;
    const start_options options = read_option_words({init_flags, option_words});
    encoder->planning.forced_types = options.forced_types;

    const bool started = choose_multipass_mode(*encoder, init_flags, options.multipass_object) &&
                         start_encoder(*encoder, *out, options.start_picture);
    return started ? kovra_ok : kovra_failed;
}

int32_t kovraVideoGetMaxBitrate(encoder_instance* encoder) {
    return static_cast<int32_t>(encoder->rate.statistics.window.max_rate);
}

int32_t kovraVideoDone(encoder_instance* encoder, int32_t abort) {
    // A run that never started, or has ended, has nothing to finish.
    if (encoder->encoder_thread_handle.joinable()) finish_encoder(*encoder, abort != 0);
    return 0;
}

// Accepts null. The thread has to stop before the memory goes, as it works on this instance. The
// free function is copied out of the instance before the release begins.
void kovraVideoFree(encoder_instance* encoder) {
    if (encoder == nullptr) return;
    stop_encoder_thread(*encoder);
    host_release{encoder->host.free}(encoder);
}
