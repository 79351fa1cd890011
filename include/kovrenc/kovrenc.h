/*
 * Kovra: an MPEG-1 (ISO/IEC 11172-2) and MPEG-2 (ISO/IEC 13818-2) video encoder.
 *
 * The host hands over raw pictures and receives a video elementary stream through callbacks:
 *
 *     kovraVideoDefaults      fill a tarsk_settings with a preset, then adjust it
 *     kovraVideoPerformance   optional: trade speed against quality
 *     kovraVideoChkSettings   optional: have the settings checked
 *     kovraVideoNew           build an encoder
 *     kovraVideoInit          start it on a host_stream
 *     kovraVideoPutFrame      once per picture
 *     kovraVideoDone          code what is left and end the stream
 *     kovraVideoFree          release the encoder
 *
 * Calls on one encoder must not overlap; different encoders are independent. Each started encoder
 * codes on a thread of its own, so the host_stream and the message functions are called on that
 * thread as well as on the host's.
 *
 * This header is valid C99 and C++. All functions, the host's included, use the C calling
 * convention (cdecl). Words called "reserved" or "unused" are never read.
 */
#ifndef KOVRENC_KOVRENC_H
#define KOVRENC_KOVRENC_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define KOVRA_API /* The DLL's exports are listed in its module definition. */
#else
#define KOVRA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------- */
/* Results                                                                                        */

/** Results of the lifecycle and picture calls. */
enum {
    kovra_ok = 0,
    kovra_unsupported = 1, /**< The picture calls with user data: nothing was done. */
    kovra_failed = 2       /**< The reason went to the host's "err_printf". */
};

/**
 * Result of a settings check: 0 when all is well, kovra_failed for a null record, or one of the
 * bases below plus the number of the first rule broken.
 */
typedef int32_t check_result;

enum {
    check_vcd_base = 0x100,   /**< The stream would not conform to VideoCD. */
    check_svcd_base = 0x800,  /**< The stream would not conform to SuperVCD. */
    check_dvd_base = 0x4000,  /**< The stream would not conform to DVD. */
    check_rule_base = 0x20000 /**< From here up: kovraVideoNew refuses the record. */
};

/** Bits of `check_options`. */
enum {
    skip_disc_checks = 0x1, /**< Leave out the VideoCD, SuperVCD and DVD rules. */
    report_all = 0x2        /**< Send a message for every broken rule, not only the first. */
};

/* ---------------------------------------------------------------------------------------------- */
/* Settings                                                                                       */

/** tarsk_settings::mpeg_type. The first two use the MPEG-1 syntax, the others MPEG-2. */
enum {
    video_type_mpeg1 = 0,
    video_type_vcd = 1,
    video_type_mpeg2 = 2,
    video_type_svcd = 3,
    video_type_dvd = 4
};

/** tarsk_settings::profile. */
enum {
    profile_high = 1,
    profile_main = 4,
    profile_simple = 5,
    profile_422 = 7,
    profile_multiview = 8
};

/** tarsk_settings::level. */
enum { level_high = 4, level_high_1440 = 6, level_main = 8, level_low = 10 };

/** tarsk_settings::chroma_format. The checks refuse 4:4:4. */
enum { chroma_format_420 = 1, chroma_format_422 = 2, chroma_format_444 = 3 };

/** Bits of tarsk_settings::encoder_options. */
enum {
    opt_scene_cut = 0x10,      /**< Code a badly predicted P picture as I (needs me_ahead). */
    opt_scene_analysis = 0x20, /**< Look for cuts in the input and start a GOP at each. */
    opt_prefilter = 0x100,     /**< Filter noise, with search_threshold as the strength. */
    keep_input_levels = 0x200, /**< RGB input is studio range; packed 4:2:2 is not clamped. */
    opt_threads = 0x1000       /**< No effect: every encoder has its own thread. */
};

#pragma pack(push, 1)

/** Search ranges in whole pixels, each at most (4 << its f_code) - 1. */
typedef struct motion_data_entry {
    int32_t forw_hor_f_code;
    int32_t forw_vert_f_code;
    int32_t sxf; /**< Forward, horizontal. */
    int32_t syf; /**< Forward, vertical. */
    int32_t back_hor_f_code;
    int32_t back_vert_f_code;
    int32_t sxb; /**< Backward, horizontal. */
    int32_t syb; /**< Backward, vertical. */
} motion_data_entry;

/**
 * The description of an encoding: 877 bytes without padding, owned by the host. Start from
 * kovraVideoDefaults. Fields named after an MPEG syntax element carry that element's value; a
 * switch is on when it is not zero; tables of three hold the values for I, P and B pictures.
 */
typedef struct tarsk_settings {
    int32_t mpeg_type; /**< A video_type_* value. */
    int32_t pulldown;  /**< 3:2 pulldown: 0 none, 1 two fields first, 2 three fields first. */
    int32_t constrained_parameters_flag;
    int32_t i_frame_distance;    /**< N, pictures per GOP: 1 to 128, a multiple of M. */
    int32_t p_frame_distance;    /**< M, distance between reference pictures: 1 to 8. */
    int32_t drop_frame_flag;     /**< Switch: drop-frame time codes at 29.97 frames a second. */
    int32_t frame_number_offset; /**< Added to frame numbers for time codes and pulldown. */
    int32_t closed_gop_interval; /**< K > 0 closes every K-th GOP. */
    int32_t field_drop;          /**< Switch: keep the even lines, interpolate the odd ones. */
    int32_t frame_drop_period;   /**< P > 0 drops one input frame in every P. */
    uint32_t encoder_options;    /**< opt_* bits and keep_input_levels. */
    int32_t fieldpic;            /**< No effect: frame pictures are coded in every case. */
    int32_t aspect_ratio_information;
    int32_t frame_rate_code; /**< 1 to 8: 23.976, 24, 25, 29.97, 30, 50, 59.94, 60. */
    double frame_rate;       /**< Written by kovraVideoDefaults for the host; never read. */
    double bit_rate;         /**< Bits a second at a constant rate. */
    double maximum_bit_rate; /**< Peak bits a second at a variable rate. */
    uint8_t reserved_050[4];
    int32_t vbv_buffer_size;  /**< In units of 16384 bits; 0 lets the library choose. */
    int32_t constant_bitrate; /**< 1 constant rate; 0 variable, see average_bit_rate. */
    int32_t vbr_quant;        /**< The quantiser when average_bit_rate is 0. */
    /**
     * Switch: a sequence header before every GOP. Off: only before frame number 0, so that a run
     * with a frame_number_offset has none, and decodes only when appended to an earlier stream.
     */
    int32_t write_sequence_header;
    int32_t write_sequence_end_code; /**< Switch. */
    int32_t profile;                 /**< A profile_* value (MPEG-2). */
    int32_t level;                   /**< A level_* value (MPEG-2). */
    int32_t progressive_sequence;
    int32_t chroma_format; /**< A chroma_format_* value. */
    uint8_t reserved_078[4];
    /** Entry 0 serves P pictures, entry k the k-th B picture after a reference. */
    motion_data_entry motion_data[8];
    uint8_t reserved_17c[12];
    int32_t video_format;
    int32_t colour_primaries;
    int32_t transfer_characteristics;
    int32_t matrix_coefficients;
    int32_t display_horizontal_size;
    int32_t display_vertical_size;
    int32_t write_sequence_display_extension; /**< Switch: send the six fields above. */
    uint8_t reserved_1a4[8];
    int32_t load_intra_quantiser_matrix;       /**< Switch: use intra_quantiser_matrix. */
    int32_t load_non_intra_quantiser_matrix;   /**< Switch: use non_intra_quantiser_matrix. */
    int32_t intra_dc_precision;                /**< 0 to 2 for 8 to 10 bits. */
    int32_t topfirst;                          /**< top_field_first. */
    int32_t frame_pred_dct_tab[3];             /**< frame_pred_frame_dct. */
    int32_t concealment_motion_vectors_tab[3]; /**< No effect. */
    int32_t qscale_tab[3];                     /**< q_scale_type. */
    int32_t intravlc_tab[3];                   /**< intra_vlc_format. */
    int32_t altscan_tab[3];                    /**< alternate_scan. */
    int32_t repeatfirst;                       /**< repeat_first_field. */
    int32_t progressive_frame;
    int32_t reserved_200[3];
    int32_t r;                   /**< Pictures over which the average rate reacts; 0 means 200. */
    int32_t d0i;                 /**< Initial rate factor of I pictures in percent; 0 means 100. */
    int32_t d0p;                 /**< The same for P pictures. */
    int32_t d0b;                 /**< The same for B pictures. */
    int32_t avg_act;             /**< No effect. */
    int32_t fixed_vbv_delay;     /**< 1 at a variable rate (vbv_delay 0xFFFF), else 0. */
    int32_t vbv_initial_space;   /**< Percent of the buffer empty when decoding starts. */
    int32_t min_picture_percent; /**< Average rate: pad pictures to this share of their target. */
    uint8_t intra_quantiser_matrix[64];     /**< Row by row; weights 1 to 255. */
    uint8_t non_intra_quantiser_matrix[64]; /**< Row by row; weights 1 to 255. */
    uint8_t reserved_2ac[128];
    uint8_t motion_search_flags; /**< Bit 0: half-pel refinement. Bits 1 to 4: search mode. */
    uint8_t reserved_32d[4];
    int32_t embed_svcd_user_blocks; /**< 1 for SuperVCD; only the checks read it. */
    double average_bit_rate;        /**< Variable rate: bits a second to aim at, or 0. */
    double minimum_bit_rate;        /**< Variable rate: the least bits a second to plan with. */
    uint8_t reserved_345[8];
    int32_t me_ahead;         /**< Switch: estimate whole pictures ahead, on up to 8 threads. */
    int32_t search_threshold; /**< The larger, the earlier a motion search is content. */
    uint8_t reserved_355[4];
    int32_t use_frame_centre_offsets;       /**< Switch: the DVD checks test the next two. */
    int32_t frame_centre_horizontal_offset; /**< Sixteenths of a pixel; only checked. */
    int32_t frame_centre_vertical_offset;   /**< Only checked. */
    int32_t horizontal_size;
    int32_t vertical_size;
} tarsk_settings;

/**
 * What the optional settings dialog receives (see kovraVideoNew). Its entry is
 * `int kovraDialog(dialog_buffer*, 0, 103, 0)`; a result of 0 accepts the edited settings.
 */
typedef struct dialog_buffer {
    tarsk_settings settings;
    uint8_t reserved_36d[148]; /**< Zero. */
    int32_t marker;            /**< -1. */
    uint8_t reserved_405[8];   /**< Zero. */
} dialog_buffer;

#pragma pack(pop)

/* ---------------------------------------------------------------------------------------------- */
/* Host services                                                                                  */

/** Stands for any function; cast to and from the real type. */
typedef void (*kovra_function)(void);

/** A printf-style receiver of messages. Most texts carry no line end. */
typedef void (*kovra_message_function)(const char* format, ...);

/**
 * Returns the host's function of the given name, or null for the default:
 *
 *     "malloc", "free"   the allocator, as in <stdlib.h>; by default the runtime library's
 *     "err_printf"       errors       (a kovra_message_function; by default silent)
 *     "wrn_printf"       warnings
 *     "inf_printf"       start-up lines and the report at the end of a run
 *     "prg_printf"       asked for, never called
 *
 * A null resource_callback means all defaults.
 */
typedef kovra_function (*resource_callback)(const char* name);

/* ---------------------------------------------------------------------------------------------- */
/* The output stream                                                                              */

typedef struct host_stream host_stream;

/**
 * The host's output object, or its store for multi-pass data. The host owns it and keeps it valid
 * until kovraVideoDone returns; to carry state, make it the first member of a larger record.
 *
 * An output stream needs get_buffer, commit, buffer_size and control; a multi-pass object needs
 * control alone. The library calls them from one thread at a time and calls no other member.
 */
struct host_stream {
    kovra_function slot_0;
    /** Lends the library a buffer of `size` bytes until the next commit. Null fails the run. */
    uint8_t* (*get_buffer)(host_stream* self, uint32_t size);
    /** Takes the first `count` bytes (maybe 0) of that buffer. Returning less fails the run. */
    uint32_t (*commit)(host_stream* self, uint32_t count);
    uint32_t (*read_data)(host_stream* self, uint8_t* buffer, uint32_t size);
    /** The size of the next buffer: more than 1024 bytes. */
    uint32_t (*buffer_size)(host_stream* self);
    /** Receives the notice_* or vbr_* requests below. `data` is valid during the call only. */
    int32_t (*control)(host_stream* self, uint32_t arg, uint32_t id, void* data, uint32_t size);
    kovra_function slot_6;
    void (*close_stream)(host_stream* self, uint32_t arg);
    void (*destroy)(host_stream* self);
    uintptr_t hook_context;
    kovra_function hook;
    uintptr_t hook_data;
    kovra_function slot_12;
};

/**
 * Notices sent to an output stream's `control`, whose result is ignored. Every start code is
 * announced before it is written, with the code as `id` and `size` 0; its offset in the stream is
 * `arg` plus the bytes committed so far.
 */
enum {
    notice_picture_start = 0x100,   /**< data: picture_start_info. */
    notice_first_slice = 0x101,     /**< Plus the macroblock row; data: that row as int32_t. */
    notice_user_data = 0x1B2,       /**< data: the bytes that follow the code. */
    notice_sequence_header = 0x1B3, /**< data: sequence_start_info. */
    notice_extension = 0x1B5,
    notice_sequence_end = 0x1B7,
    notice_gop_header = 0x1B8,
    notice_picture_end = 0xF0001, /**< data: picture_end_record; the picture is committed. */
    notice_gop_start = 0xF0008    /**< data: gop_start_record; before an I picture's headers. */
};

typedef struct sequence_start_info {
    uint32_t mpeg_type;
    uint32_t frame_rate_code; /**< As in the settings, also with pulldown. */
    uint32_t bit_rate;        /**< Bits a second currently planned with. */
    uint32_t max_bit_rate;
    uint32_t pulldown_flag;
    uint32_t vbv_buffer_size; /**< In units of 16384 bits. */
} sequence_start_info;

typedef struct picture_start_info {
    uint32_t picture_coding_type; /**< 1 I, 2 P, 3 B. */
    uint32_t temporal_reference;
    uint32_t repeat_first_field;
} picture_start_info;

/** Bits of picture_end_record::header_flags: what came with the picture. */
enum { header_sequence = 0x1, header_gop = 0x2, header_scan_information = 0x4 };

/** What a multiplexer needs to know of one picture. Times are ticks of a 27 MHz clock. */
typedef struct picture_end_record {
    uint32_t bytes; /**< Since the previous record: headers, picture and stuffing. */
    uint16_t picture_coding_type;
    uint16_t header_flags;
    uint16_t data_offset;       /**< Within `bytes`: past the picture header and extension. */
    uint16_t start_code_offset; /**< Within `bytes`: the picture start code. */
    uint32_t i_picture_offset;  /**< I pictures: display time after the GOP's first picture. */
    uint64_t dts;
    uint64_t pts;
} picture_end_record;

typedef struct gop_start_record {
    uint32_t closed;           /**< 1 when the GOP starts here on request or at a scene cut. */
    uint32_t time_code_frame;  /**< The frame number that the GOP's time code stands for. */
    uint32_t time_stamp_frame; /**< The GOP's first frame plus the time_stamp_offset. */
    uint32_t reserved;
} gop_start_record;

/* ---------------------------------------------------------------------------------------------- */
/* Two passes                                                                                     */

/** The channels of a multi-pass object that the encoder uses, passed as `arg` of `control`. */
enum { first_pass_channel = 0, second_pass_channel = 1 };

/** Requests to a multi-pass object's `control`, which returns 0 for success and -1 for failure. */
enum {
    vbr_open_write = 0x100001,   /**< Discards what the channel held. */
    vbr_open_read = 0x100002,    /**< Must fail for a channel that was never written. */
    vbr_close = 0x100003,        /**< Succeeds for a closed channel too. */
    vbr_write_record = 0x100004, /**< Appends the `size` bytes at `data`. */
    vbr_read_record = 0x100005,  /**< Reads the next `size` bytes; fails at the end. */
    vbr_rewind = 0x100006,       /**< The last three are never sent to a host's object. */
    vbr_delete = 0x100007,
    vbr_delete_all = 0x100008
};

/** One picture on a multi-pass channel. A host only has to store it. */
typedef struct two_pass_record {
    int32_t tp_picture_type; /**< 1 I, 2 P, 3 B. */
    int32_t tp_closed_gop;
    uint32_t tp_gop_flags;
    uint32_t tp_plan_flags;
    int32_t tp_frame;          /**< Time-code frame number. */
    int32_t tp_value;          /**< Complexity. */
    int32_t tp_header_bits;    /**< Header bits per macroblock. */
    uint32_t tp_sqrt_stats[4]; /**< Roots of activity, intra, inter and bidirectional error. */
    int32_t tp_target_bits;    /**< The bits allocated; 0 on the first-pass channel. */
} two_pass_record;

/* ---------------------------------------------------------------------------------------------- */
/* Pictures                                                                                       */

#define KOVRA_FOURCC(a, b, c, d) ((a) | (b) << 8 | (c) << 16 | (d) << 24)

/** Picture layouts. Each serves input and previews unless marked. Rows run downward. */
enum {
    /** Planar 4:2:0: Y, Cb, Cr. As input, one buffer whose chroma rows have half the stride. */
    fourcc_i420 = KOVRA_FOURCC('I', '4', '2', '0'),
    fourcc_yv12 = KOVRA_FOURCC('Y', 'V', '1', '2'), /**< As I420 in the order Y, Cr, Cb. */
    fourcc_yuy2 = KOVRA_FOURCC('Y', 'U', 'Y', '2'), /**< Y Cb Y Cr, clamped to studio levels. */
    fourcc_yuyv = KOVRA_FOURCC('Y', 'U', 'Y', 'V'), /**< The same. */
    fourcc_yuy2_unclamped = KOVRA_FOURCC('Y', 'u', 'Y', 'v'),
    fourcc_uyvy = KOVRA_FOURCC('U', 'Y', 'V', 'Y'),           /**< Cb Y Cr Y, clamped as input. */
    fourcc_uyvy_unclamped = KOVRA_FOURCC('U', 'y', 'V', 'y'), /**< Input only. */
    fourcc_vuya = KOVRA_FOURCC('V', 'U', 'Y', 'A'),           /**< Cr Cb Y X. Input only. */
    fourcc_bgr4 = KOVRA_FOURCC('B', 'G', 'R', '4'),           /**< B G R X, 0 to 255. */
    fourcc_bgra = KOVRA_FOURCC('B', 'G', 'R', 'A'),           /**< The same. */
    fourcc_r32c = KOVRA_FOURCC('R', '3', '2', 'C'),           /**< B G R X, 16 to 235. */
    fourcc_bgr3 = KOVRA_FOURCC('B', 'G', 'R', '3'),           /**< B G R, 0 to 255. */
    fourcc_r24c = KOVRA_FOURCC('R', '2', '4', 'C'),           /**< B G R, 16 to 235. Input only. */
    fourcc_r565 = KOVRA_FOURCC('R', '5', '6', '5'),           /**< 16-bit RGB. Previews only. */
    fourcc_r555 = KOVRA_FOURCC('R', '5', '5', '5')            /**< 15-bit RGB. Previews only. */
};

/** Bits that the library ORs into frame_descriptor::flags. */
enum {
    desc_has_picture = 0x20, /**< The pixels were written. */
    desc_done = 0x100        /**< The library has let go of the descriptor. */
};

/**
 * A picture in the host's memory that the library fills. A descriptor passed with a frame must
 * stay valid until desc_done is set, at the latest when kovraVideoDone returns. The bit is set
 * atomically after the pixels, on the encoder's thread: poll it with an acquiring load.
 */
typedef struct frame_descriptor {
    int32_t width;  /**< Clipped to the picture's. */
    int32_t height; /**< Clipped to the picture's. */
    uint32_t fourcc;
    uint32_t flags;
    uint8_t* plane[4]; /**< One for packed layouts; three, in the layout's order, for planar. */
    int32_t stride[4]; /**< Bytes from a row to the one below it; may be negative. */
} frame_descriptor;

/**
 * Bits of `frame_flags`. Those from 0x1000 up count only with an `extra` list; each one marked
 * "word" takes one word of that list, in the order given here.
 */
enum {
    /** On a reference picture, 12, 13 or 14 codes one, two or all B pictures before it as copies.
     */
    frame_repeat_code_mask = 0xF,
    frame_no_data = 0x100,          /**< Repeat the previous picture; `source` may be null. */
    frame_smooth_lines = 0x200,     /**< Smooth this frame horizontally. */
    frame_toggle_scene_cut = 0x400, /**< Reverse opt_scene_cut for this frame. */
    frame_preview_source = 0x1000,  /**< Word: frame_descriptor* for the picture as it is coded. */
    frame_preview_recon = 0x2000,   /**< Word: frame_descriptor* for what a decoder will show. */
    frame_convert_only = 0x4000,    /**< Fill the descriptors at once and code nothing. */
    frame_skipped_word_1 = 0x10000, /**< Word: ignored. */
    frame_parameters = 0x20000,     /**< Word: ignored. With a null `source` nothing is queued. */
    frame_skipped_word_2 = 0x40000, /**< Word: ignored. */
    frame_with_info = 0x100000      /**< Word: frame_info_record*. */
};

/** Bits of a request value (frame_request::value, frame_info_record::info_request_value). */
enum {
    request_open_gop = 0x1,  /**< The GOP may be open; without this bit it is closed. */
    request_i_picture = 0x2, /**< The frame is the I picture, not a leading B picture. */
    request_time_code = 0x4, /**< Bits 8 to 31 are the frame's new time-code frame number. */
    request_time_code_shift = 8
};

/** Bits of frame_info_record::info_scene_flag. */
enum { scene_cut = 0x1, scene_flash = 0x2 };

/**
 * Planning input for one frame; ignored in a second pass. Without opt_scene_analysis the library
 * works on the host's record during the picture call. With it, the library takes a copy, and calls
 * info_callback with that copy two picture calls later (or from kovraVideoDone).
 */
typedef struct frame_info_record {
    uint32_t unused_00;
    /** May be null. Called on the host's thread with the verdict, which it may change. */
    void (*info_callback)(struct frame_info_record* record);
    uint32_t info_context[2]; /**< For the host. */
    uint32_t info_scene_cut;  /**< Bit 0: the host marks a cut at this frame. */
    uint32_t unused_14[3];
    uint32_t info_request;          /**< 2 or more starts a GOP; the library sets 2 at a cut. */
    uint32_t info_request_value;    /**< request_* bits; only with opt_scene_analysis. */
    uint32_t info_scene_flag;       /**< Written by the library: scene_cut or scene_flash. */
    uint32_t info_scene_confidence; /**< Written by the scene analysis: 1 to 255. */
} frame_info_record;

/** The arguments of kovraVideoPutFrame as a record, without the `extra` list. */
typedef struct put_frame_record {
    const uint8_t* source;
    int32_t stride;
    int32_t width;
    int32_t height;
    uint32_t fourcc;
    uint32_t frame_flags;
    uint32_t unused_18;
    /** May be null. Called before kovraVideoPutFrameV returns, whatever its result. */
    void (*done_callback)(struct put_frame_record* record);
} put_frame_record;

/* ---------------------------------------------------------------------------------------------- */
/* Start options                                                                                  */

/** `mmx_mode` of kovraVideoNew. A forced level must be one that the processor can run. */
enum {
    mmx_mode_probe = -1, /**< The best that the processor offers. */
    mmx_mode_plain = 0,
    mmx_mode_mmx = 1,
    mmx_mode_3dnow = 2,
    mmx_mode_sse = 3,
    mmx_mode_3dnowext = 4,
    mmx_mode_sse2 = 5
};

/** Bits of `init_flags`. Each one marked "word" takes one of the `option_words`, in this order. */
enum {
    init_flag_1 = 0x1,             /**< No effect. */
    init_prefilter = 0x2,          /**< As opt_prefilter. */
    init_reserved_word = 0x10,     /**< Word: ignored. */
    init_multipass_object = 0x100, /**< Word: the host_stream* that stores multi-pass data. */
    init_multipass = 0x800,        /**< Use one of the multipass_* combinations. */
    init_frame_requests = 0x1000,  /**< Word: a frame_request_list. */
    init_start_picture = 0x2000    /**< Word: start_picture_record*. */
};

/**
 * Two passes are two runs over the same pictures with the same settings. A run that finds the
 * first-pass channel readable is a second pass; one that doesn't is a first pass and writes it.
 */
enum {
    /** The channels are the files vbrdata.md0 and .md1 in the current directory; they stay. */
    multipass_internal = 0x800,
    multipass_host_first = 0x900, /**< The channels are in the host's object. */
    multipass_host_second = 0xF00 /**< The same, but never writes a first pass. */
};

/** Asks for a GOP to start at a frame, for instance at a chapter point. */
typedef struct frame_request {
    uint32_t frame; /**< Counted from 0. */
    uint32_t value; /**< request_* bits. */
} frame_request;

/** The `frame` of the pair that ends a frame_request_list. */
#define KOVRA_END_OF_REQUESTS 0xFFFFFFFFu

/** Requests by ascending frame. Not copied: it must stay valid until kovraVideoDone returns. */
typedef const frame_request* frame_request_list;

/**
 * Continues an earlier stream in the middle of a GOP. The picture, which is that stream's last
 * reference as decoded, is not coded; the first pictures of the run are predicted from it.
 */
typedef struct start_picture_record {
    uint32_t unused_00[2];
    int32_t start_frame; /**< Position in its GOP of the first frame that will be handed over. */
    int32_t gop_i_frame; /**< Position in that GOP of its I picture. */
    uint32_t unused_10[4];
    frame_descriptor picture; /**< An input layout; only plane[0] and stride[0] are used. */
} start_picture_record;

/* ---------------------------------------------------------------------------------------------- */
/* Functions: settings. They keep no state and may be called on any thread.                       */

/**
 * Overwrites `settings` with the preset of a video_type_* value, for PAL when `pal` is not 0, else
 * for NTSC, and returns the preset's name, a constant string. The MPEG-1 and MPEG-2 presets leave
 * horizontal_size and vertical_size for the host to set.
 */
KOVRA_API const char* kovraVideoDefaults(tarsk_settings* settings, int32_t video_type, int32_t pal);

/**
 * Sets up the motion search. Call it when size, type, level and M are final. Mode 0 is the quality
 * scale (levels 0 to 47; the disc presets use 16) and mode 1 the speed scale (levels 0 to 63), each
 * slower and better as the level rises. Any other mode sets the search ranges alone, to
 * `performance_level` pixels per frame of distance.
 */
KOVRA_API void kovraVideoPerformance(tarsk_settings* settings, int32_t performance_mode,
                                     int32_t performance_level);

/** Checks `settings`, sending a numbered message to "err_printf" for what is wrong. */
KOVRA_API check_result kovraVideoChkSettings(resource_callback resources,
                                             const tarsk_settings* settings,
                                             uint32_t check_options);

/** kovraVideoChkSettings without options. */
KOVRA_API check_result kovraVideoCheckFirst(resource_callback resources,
                                            const tarsk_settings* settings);

/** kovraVideoChkSettings without options or messages. */
KOVRA_API check_result kovraVideoCheckSettings(const tarsk_settings* settings);

/** Always 0; use report_all to learn of every broken rule. */
KOVRA_API check_result kovraVideoCheckNext(void);

/** Always the empty string; errors go to "err_printf". */
KOVRA_API const char* kovraVideoGetLastErrString(void);

/* ---------------------------------------------------------------------------------------------- */
/* Functions: the life of an encoder                                                              */

typedef struct encoder_instance encoder_instance;

/**
 * Builds an encoder from a copy of `settings`. Returns null, after a message, when the settings
 * break a rule (the disc rules are not applied), and without one when memory is short.
 * `time_stamp_offset` delays all time stamps by that many frames.
 *
 * When the user has switched the settings dialog on (Windows: DisplaySettings in the profile
 * section KOVRENC; elsewhere: the environment variable KOVRENC_DISPLAYSETTINGS) and kovrpanel.dll
 * or libkovrpanel.so lies beside this library, the dialog is shown first and may change `settings`.
 */
KOVRA_API encoder_instance* kovraVideoNew(resource_callback resources, tarsk_settings* settings,
                                          uint32_t unused_1, int32_t mmx_mode,
                                          int32_t time_stamp_offset, int32_t unused_2);

/**
 * Starts the encoder, once, on the stream `out`. `option_words` may be null when `init_flags` asks
 * for no word. Returns kovra_ok or kovra_failed; after a failure only kovraVideoFree may follow.
 */
KOVRA_API int32_t kovraVideoInit(encoder_instance* encoder, host_stream* out, uint32_t init_flags,
                                 const uintptr_t* option_words);

/**
 * Hands over the next picture. It is copied before the call returns and coded later; the call
 * blocks while the encoder's queue is full. A picture wider than the coded size is cropped about
 * its centre, a taller one at the bottom; a smaller one is padded with black. `extra` may be null.
 *
 * Returns kovra_ok or kovra_failed. A picture that cannot be read (unknown FourCC, negative size,
 * no source) fails alone; once the output has failed, every call fails. Go on to kovraVideoDone.
 */
KOVRA_API int32_t kovraVideoPutFrame(encoder_instance* encoder, const uint8_t* source,
                                     int32_t stride, int32_t width, int32_t height, uint32_t fourcc,
                                     uint32_t frame_flags, const uintptr_t* extra);

/** kovraVideoPutFrame with its arguments in a record. */
KOVRA_API int32_t kovraVideoPutFrameV(encoder_instance* encoder, put_frame_record* record);

/**
 * kovraVideoPutFrame for a "BGR4" picture of the coded size, whose stride is four times the width
 * rounded up to a multiple of 16.
 */
KOVRA_API int32_t kovraVideoPut(encoder_instance* encoder, const uint8_t* picture);

/**
 * The most bits that about one second of pictures has taken so far; 0 until a second is complete.
 * After kovraVideoDone a shorter run gives its average rate.
 */
KOVRA_API int32_t kovraVideoGetMaxBitrate(encoder_instance* encoder);

/**
 * Ends the run: codes the pictures still queued, ends the stream, sends a report to "inf_printf"
 * and releases the run's memory. With `abort` not 0 the last B pictures, the end code and the
 * report are left out. Always returns 0: a failure shows only as a message to "err_printf".
 */
KOVRA_API int32_t kovraVideoDone(encoder_instance* encoder, int32_t abort);

/** Releases the encoder. A null pointer is ignored. */
KOVRA_API void kovraVideoFree(encoder_instance* encoder);

/* User data is not supported. These read no argument and do nothing. */

/** Returns kovra_failed. */
KOVRA_API int32_t kovraVideoPutSeqUD(encoder_instance* encoder, ...);
/** Returns kovra_unsupported. */
KOVRA_API int32_t kovraVideoPut_UD(encoder_instance* encoder, ...);
/** Returns kovra_unsupported. */
KOVRA_API int32_t kovraVideoPutFrame_UD(encoder_instance* encoder, ...);
/** Returns kovra_unsupported. */
KOVRA_API int32_t kovraVideoPutFrameV_UD(encoder_instance* encoder, ...);

#ifdef __cplusplus
}
#endif

#endif /* KOVRENC_KOVRENC_H */
