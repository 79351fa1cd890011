// Proves every variable-length code through the decoders. Pictures are made up macroblock by
// macroblock, so that each code is certain to be used, and each shows in the samples.
#include <deque>
#include <random>

#include "engine/coding/macroblock_blocks.h"
#include "engine/coding/slice_writer.h"
#include "engine/syntax/headers.h"
#include "engine/syntax/scans.h"
#include "interface/apply_settings.h"
#include "kernels/quantiser_scale.h"
#include "support/decoders.h"
#include "support/processor.h"

namespace kovra::test {
namespace {

// Builds streams from chosen levels, vectors and quantisers, and keeps beside them the pictures
// that the engine's own prediction and reconstruction give. A test sets stream.parameters, then
// calls add_picture once for each picture in coding order, with a callback that fills in each
// macroblock. The samples rebuilt there are both the expected output and the reference for later
// pictures. expect_decoders_agree comes last, because it closes the writer, and it compares the
// pictures in display order.
constexpr int columns = 72;  // Room for an address increment with two escapes.
constexpr int rows = 72;

// Left as it is, this is an intra macroblock without any levels. `quantiser` is the scale itself
// and not the code that stands for it.
struct made_macroblock {
    mb_info mb{.macroblock_type = mb_intra, .motion_type = frame_motion::frame};
    std::array<block, max_block_count> levels{};
    int quantiser = 8;
};

/// Writes pictures and works out what a decoder must show for them.
class made_stream {
public:
    explicit made_stream(const tarsk_settings& settings)
        : sequence_(apply_settings(settings).sequence),
          geometry_(make_geometry(16 * columns, 16 * rows, true, sequence_.chroma_format)),
          kernels_(kernels_for(0, sequence_.is_mpeg1())) {
        // Flat matrices give all AC positions the same weight, so a level shows as strongly at the
        // end of the scan as at its start. They must be set before the sequence header is written,
        // as it carries them.
        sequence_.matrices.intra_quantiser_matrix.fill(16);
        sequence_.matrices.intra_quantiser_matrix[0] = 8;
        sequence_.matrices.non_intra_quantiser_matrix.fill(16);
        sequence_.load_intra_quantiser_matrix = sequence_.load_non_intra_quantiser_matrix = true;
        EXPECT_TRUE(bit_writer_open(writer_, sink_));
        put_sequence_header(writer_, marks_, sequence_, {false, 9000000, 9000000});
        put_gop_header(writer_, marks_, sequence_, 0, true);
        parameters.f_code.fill({1, 1});
        parameters.frame_pred_frame_dct = sequence_.is_mpeg1();
    }

    [[nodiscard]] int block_count() const { return geometry_.block_count; }

    /// `make` is called for each macroblock with its column and row.
    template <class Make>
    void add_picture(picture_type type, Make make) {
        const bool is_b = type == picture_type::b;
        picture& shown = pictures_.emplace_back(16 * columns, 16 * rows, block_count() == 8);
        const planes samples = {&shown.at(0, 0, 0), &shown.at(1, 0, 0), &shown.at(2, 0, 0)};
        if (!is_b)
            references_.forward_picture =
                std::exchange(references_.backward_picture, {{}, samples, nullptr});
        // A B picture is shown before the reference that came before it.
        order_.insert(order_.end() - (is_b ? 1 : 0), &shown);
        parameters.picture_coding_type = type;
        parameters.temporal_reference = static_cast<int>(order_.size()) - (is_b ? 2 : 1);

        put_picture_header(writer_, marks_, sequence_, parameters);
        slice_writer slices(writer_, sequence_.is_mpeg1(), geometry_, parameters);
        for (int index = 0; index < columns * rows; ++index) {
            made_macroblock made;
            make(made, index % columns, index / columns);
            add_macroblock(slices, made, {index % columns, index / columns}, samples);
        }
        align(writer_);
    }

    /// Inverse transforms may differ by 1, for each picture that a sample has come through.
    void expect_decoders_agree(int tolerance) {
        host_close(writer_);
        clip expected;
        for (const picture* shown : order_) expected.push_back(*shown);
        expect_decodes_to(sink_.stream, expected, 58);
        const clip decoded = decode(sink_.stream);
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_TRUE(
                std::ranges::equal(decoded[i].samples, expected.at(i).samples,
                                   [=](int a, int b) { return std::abs(a - b) <= tolerance; }))
                << "picture " << i;
        }
    }

    picture_parameters parameters{};

private:
    void add_macroblock(slice_writer& slices, made_macroblock& made, xy at, const planes& samples) {
        const std::span<block> levels(made.levels.data(), block_count());
        u32 pattern = 0;
        // The first block ends up in the highest bit: with six blocks, levels in the first alone
        // give 100000, or 32.
        for (const block& values : levels) pattern = pattern << 1 | (values != block{} ? 1 : 0);
        alignas(32) u8 store[max_block_count * 64];
        const planes predicted = prediction_planes(store, block_count(), 0);
        if (!made.mb.is_intra())
            predict_macroblock(select_mb_predictor(geometry_, {}), predicted, references_,
                               parameters, made.mb, 16 * at);

        ASSERT_TRUE(bit_writer_reserve(writer_, macroblock_reserve));
        // The slice header carries the quantiser of its first macroblock, so it has to be written
        // before that macroblock. The reserve above covers both.
        if (slices.starts_slice(at.x, at.y)) slices.start_slice(at.y, made.quantiser);
        ASSERT_TRUE(slices.put_macroblock(made.mb, at.x, levels, pattern, made.quantiser));

        const int chroma = geometry_.chroma_offset(16 * at.x, 16 * at.y);
        const macroblock_samples target = {{samples.y + geometry_.luma_offset(16 * at.x, 16 * at.y),
                                            samples.cb + chroma, samples.cr + chroma},
                                           geometry_.width16};
        reconstruct_macroblock(
            levels, kernels_, made.mb, {{}, {predicted, prediction_luma_stride}, target},
            sequence_.matrices,
            {made.quantiser, made.mb.is_intra(), parameters.pic_intra_dc_precision}, pattern);
        // MMX code shares its registers with the x87 unit, so floating-point work after a kernel
        // needs them released.
        empty_mmx_state();
    }

    // Must stay ahead of geometry_ and kernels_, which are initialised from it in order of
    // declaration.
    sequence_settings sequence_;
    picture_geometry geometry_;
    kernel_table kernels_;
    memory_sink sink_;
    bit_writer writer_{};
    stream_marks marks_{};
    picture_set references_{};
    // A deque, because references_ and order_ point into its pictures and adding at the end must
    // not move them.
    std::deque<picture> pictures_;
    std::vector<const picture*> order_;
};

enum class variant { mpeg1, mpeg2, mpeg2_new_tools, chroma_422 };

class CodeTables : public testing::TestWithParam<variant> {
protected:
    static tarsk_settings settings() {
        tarsk_settings made =
            preset(is_mpeg1() ? video_type_mpeg1 : video_type_mpeg2, 16 * columns, 16 * rows);
        made.level = level_high;
        if (GetParam() == variant::chroma_422) set_422(made);
        return made;
    }

    static bool is_mpeg1() { return GetParam() == variant::mpeg1; }

    CodeTables() {
        const bool new_tools = GetParam() == variant::mpeg2_new_tools;
        picture_parameters& picture = stream.parameters;
        picture.intra_vlc_format = picture.alternate_scan = picture.q_scale_type =
            picture.top_field_first = new_tools;
        picture.pic_intra_dc_precision = new_tools ? 3 : 0;
    }

    int between(int lowest, int highest) {
        return lowest + static_cast<int>(random() % (highest - lowest + 1));
    }

    /// Flat blocks, with differences of every size between them.
    void add_mosaic(picture_type type) {
        stream.add_picture(type, [this](made_macroblock& made, int, int) {
            // At precision 0 the reach is 128 >> 0 to 128 >> 10, so levels run from -128 to 127 at
            // the widest and are all 0 at the narrowest. At precision 3 it starts from 1024. The
            // std::max keeps the range from being empty when the reach is 0, which would divide by
            // zero in between().
            const int reach = (128 << stream.parameters.pic_intra_dc_precision) >> between(0, 10);
            for (block& values : made.levels)
                values[0] = static_cast<i16>(between(-reach, std::max(reach - 1, 0)));
        });
    }

    /// The `number`th pair of run and level, with both signs, at a quantiser that tells it from its
    /// neighbours. Levels beyond 41 stand for the escapes' edges.
    void set_run_and_level(made_macroblock& made, int number) {
        constexpr int large[] = {127, 128, 129, 255, 256, 1023};
        const int first = made.mb.is_intra() ? 1 : 0;
        // The run changes fastest and the level every 64 numbers. Number 200 has step 3, so level
        // 4, and 200 % 64 = 8 gives a run of 8. The 47 steps take 3008 numbers, which the 5184
        // macroblocks of a picture cover in full.
        const int step = number / 64 % 47;
        const int level =
            step < 41 ? step + 1 : std::min(large[step - 41], is_mpeg1() ? 255 : 2047);
        const int position = std::min(first + number % 64, 63);
        const auto& scan =
            (stream.parameters.alternate_scan ? scan_alternate : scan_zigzag).index_at;
        // With the flat matrix an intra coefficient is level times scale, and it saturates at
        // 2047. Small levels get a coarse scale to stand apart, as 8 * 48 = 384, while 1023 * 2 =
        // 2046 just fits.
        made.quantiser = level <= 8 ? 48 : level <= 41 ? 16 : 2;
        made.levels[0][scan[position]] = static_cast<i16>(level);
        made.levels[1][scan[position]] = static_cast<i16>(-level);
        made.levels[2][scan[first]] = 2;  // The same again, not as the block's first code.
        // One place further on, since the 2 takes the first place: the run between them is again
        // position - first, except where the end of the block cuts it short.
        made.levels[2][scan[std::min(position + 1, 63)]] = static_cast<i16>(level);
    }

    void set_random_motion(made_macroblock& made, bool is_b, bool has_room) {
        mb_info& mb = made.mb;
        constexpr u8 types[] = {0, mb_forward, mb_intra, mb_backward, mb_interpolated};
        // A P picture draws from the first three types and a B picture from the last four, since
        // type 0, without a direction, is for P pictures only.
        mb.macroblock_type = types[is_b ? between(1, 4) : between(0, 2)];
        if (!has_room || !(mb.macroblock_type & mb_interpolated)) return;
        if (!is_mpeg1()) mb.motion_type = static_cast<frame_motion>(between(1, is_b ? 2 : 3));
        mb.dmvector = {static_cast<i16>(between(-1, 1)), static_cast<i16>(between(-1, 1))};
        for (int index = 0; index < 4; ++index) {
            // An f_code of 1 allows -16 to 15 half samples and one of 3 allows -64 to 63, or 32
            // samples. The margin of three macroblocks that the caller asks for is 48 samples, so
            // these vectors stay inside the reference.
            const xy f_code = stream.parameters.f_code[index % 2];
            const int mask = mb.motion_type == frame_motion::frame ? ~0 : ~1;
            mb.mv[index / 2][index % 2] = {
                static_cast<i16>(between(-8 << f_code.x, (8 << f_code.x) - 1)),
                static_cast<i16>(mask & between(-8 << f_code.y, (8 << f_code.y) - 1))};
            mb.motion_vertical_field_select[index / 2][index % 2] = between(0, 1);
        }
    }

    std::mt19937 random{1};
    made_stream stream{settings()};
};

TEST_P(CodeTables, RunsAndLevels) {
    stream.add_picture(picture_type::i, [this](made_macroblock& made, int x, int y) {
        set_run_and_level(made, y * columns + x);
    });
    // Intra macroblocks without levels make a flat picture, so the next one adds its levels to an
    // even ground and not to the patterns of the first.
    stream.add_picture(picture_type::p, [](made_macroblock&, int, int) {});
    stream.add_picture(picture_type::p, [this](made_macroblock& made, int x, int y) {
        // Has to come before set_run_and_level, which starts at position 0 or 1 depending on
        // whether the macroblock is intra.
        made.mb.macroblock_type = 0;
        set_run_and_level(made, y * columns + x);
    });
    stream.expect_decoders_agree(1);
}

TEST_P(CodeTables, DcSizesAndAddressIncrements) {
    add_mosaic(picture_type::i);
    stream.add_picture(picture_type::p, [](made_macroblock& made, int x, int y) {
        // Only the diagonal is sure to carry data; the rest repeats the reference and can be
        // skipped. From column 0 to the diagonal the increment grows with the row up to 71, which
        // is 33 + 33 + 5 and so takes two escapes.
        if (x != y) made.mb.macroblock_type = 0;
    });
    stream.expect_decoders_agree(1);
}

TEST_P(CodeTables, TypesPatternsQuantisersAndVectors) {
    add_mosaic(picture_type::i);
    stream.parameters.f_code = {{{1, 1}, {3, is_mpeg1() ? 3 : 2}}};
    for (const picture_type type : {picture_type::p, picture_type::b}) {
        stream.add_picture(type, [&](made_macroblock& made, int x, int y) {
            set_random_motion(made, type == picture_type::b,
                              std::min({x, y, columns - 1 - x, rows - 1 - y}) >= 3);
            // Half of the macroblocks share code 8, so that neighbours often keep the quantiser
            // and the types without a new one occur too.
            const int code = between(0, 1) == 0 ? 8 : between(1, 31);
            made.quantiser = stream.parameters.q_scale_type ? non_linear_qscale[code] : 2 * code;
            made.mb.dct_type = !is_mpeg1() && between(0, 1) == 1;
            // A quarter of the macroblocks have no coded block at all. Here bit 0 is the first
            // block, so 5 fills blocks 0 and 2; with six blocks the two top bits go unused.
            const int pattern = between(0, 3) == 0 ? 0 : between(0, 255);
            for (int index = 0; index < stream.block_count(); ++index)
                made.levels[index][8] = static_cast<i16>(3 * (pattern >> index & 1));
        });
    }
    // A sample of the B picture may have come through three inverse transforms, those of the I, P
    // and B pictures.
    stream.expect_decoders_agree(3);
}

INSTANTIATE_TEST_SUITE_P(Syntax, CodeTables,
                         testing::Values(variant::mpeg1, variant::mpeg2, variant::mpeg2_new_tools,
                                         variant::chroma_422));

}  // namespace
}  // namespace kovra::test
