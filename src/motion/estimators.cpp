// One skeleton for the four estimators; each member adds to the one before it.
#include "motion/estimators.h"

#include "motion/search_centres.h"

namespace kovra {
namespace {

// Decides how one macroblock is coded, intra or predicted from one or both references, and writes
// the type, vectors and error into its record. run() picks a path by the picture's prediction kind
// and the macroblock's activity; the path fills choice_, which then passes the intra test and is
// stored. The template's flags turn steps on and off by comparing these enumerators, so their
// order matters: the two that decide by SAD come first. The vectors of the left and upper
// neighbours serve as starting points, so those records have to be decided before this one.
enum class member { zero_motion, left_sad, left_ssd, blend_ssd };

/// A squared error of 9 a pixel, which no vector or intra coding is worth removing.
constexpr int negligible_error = 2304;

/// About half the squared error that goes with a SAD.
constexpr int sad_energy(int sad) {
    // Shifting before squaring keeps the product within an int, even for 65280, the largest SAD of
    // 256 pixels. A SAD of 768, or 3 a pixel, gives 192 * 192 >> 4 = 2304, just the negligible
    // error.
    return (sad >> 2) * (sad >> 2) >> 4;
}

/// Ties go to the forward prediction, then to the backward one.
void take_least(motion_choice& choice, const triple_sad& errors) {
    choice.error = std::min({errors.forward, errors.backward, errors.interpolated});
    choice.directions = choice.error == errors.forward    ? mb_forward
                        : choice.error == errors.backward ? mb_backward
                                                          : mb_interpolated;
}

/// The lengths of the vectors, from the predicted centre, stand in for their bits.
int frame_vector_cost(const reference_match& match, xy centre) {
    // The centre is in whole pixels and the position in half pels, hence the doubling. A match at
    // (70, 40) found from the centre (32, 20) costs 6 + 0 + 2 = 8.
    return city_block_distance(match.frame.position, 2 * centre) + 2;
}

int field_vector_cost(const reference_match& match, xy centre) {
    // Only x is doubled, since a line of the frame is already a half pel of a field.
    const xy predicted = {2 * centre.x, centre.y};
    return city_block_distance(match.fields[0], predicted) +
           city_block_distance(match.fields[1], predicted) + 4;
}

template <member Member>
class estimator {
public:
    explicit estimator(const macroblock_site& site)
        : site_(site), mb_(site.mb), picture_(site.search.picture) {
        // The paths without a search measure the choice without setting a position, so both
        // matches have to start at zero motion.
        for (reference_match& match : choice_.matches) match.frame.position = 2 * site.place;
    }

    void run() {
        // Halved for the SAD members, to match the scale of sad_energy(); the store functions
        // multiply it back.
        const int activity = mb_.act / error_unit;
        if (picture_.prediction_kind == prediction::intra) return store_intra(activity);

        const bool is_searched =
            Member != member::zero_motion && activity > site_.search.skip_search_threshold;
        switch (picture_.prediction_kind) {
            case prediction::forward_only: is_searched ? search_forward() : stay_forward(); break;
            case prediction::backward_only: is_searched ? search_backward() : stay(backward); break;
            default: is_searched ? search_both() : stay_between();
        }
        const i64 intra_threshold =
            Member == member::zero_motion ? negligible_error : site_.search.intra_threshold;
        // Both tests must hold for intra coding. With a threshold of 2304, an error of 2000 stays
        // predicted even at an activity of 1000, and so does an error of 5000 at an activity of
        // 6000.
        if (choice_.error > activity && choice_.error >= intra_threshold) {
            return store_intra(activity);
        }
        // Follows the intra test, because dropping the vector may raise the error, and the raised
        // error is not held against the activity again.
        if (picture_.prediction_kind == prediction::forward_only) drop_idle_vector();
        store_choice();
    }

private:
    static constexpr bool by_sad = Member <= member::left_sad;
    static constexpr bool blends = Member == member::blend_ssd;
    /// Of errors and of the activity they are held against, in the units of `act`.
    static constexpr int error_unit = by_sad ? 2 : 1;

    [[nodiscard]] bool allows_fields() const { return !by_sad && !picture_.frame_pred_frame_dct; }
    [[nodiscard]] xy centre_at(direction side, xy displacement) const {
        return site_.window(side).clamp(site_.place + displacement);
    }
    [[nodiscard]] int ssd(u8 directions, frame_motion motion_type = frame_motion::frame) const {
        return site_.ssd(choice_, directions, motion_type);
    }

    // In the same unit as choice_.error and the activity in run(), whichever branch applies.
    [[nodiscard]] int still_error(direction side) const {
        if constexpr (by_sad) return sad_energy(site_.still_sad(side));
        return site_.kernels().ssd_halfpel(site_.frame_block(side, 2 * site_.place), site_.block(),
                                           site_.stride(), 16);
    }

    // Without a search

    void stay(direction side) {
        choice_.directions = direction_bit(side);
        choice_.error = still_error(side);
    }

    void stay_forward() {
        stay(forward);
        // Without a bonus, the neighbour's vector replaces zero motion only when its error is
        // strictly lower.
        if constexpr (blends) try_left_vectors(0);
    }

    void stay_between() {
        const kernel_table& kernels = site_.kernels();
        // The kernel table may lack this kernel. choose_frame_direction() then measures the same
        // three predictions and settles ties the same way.
        if (Member == member::zero_motion && kernels.sad_triple != nullptr) {
            take_least(choice_,
                       kernels.sad_triple(site_.frame_block(forward, 2 * site_.place).pixels,
                                          site_.frame_block(backward, 2 * site_.place).pixels,
                                          site_.block(), site_.stride(), 16));
            choice_.error = sad_energy(choice_.error);
            return;
        }
        if constexpr (by_sad) {
            // choose_frame_direction() reads these SADs. Left at their initial zero, they would
            // make the forward prediction win every time.
            for (const direction side : {forward, backward}) {
                choice_.matches[side].frame.sad = site_.still_sad(side);
            }
        }
        choose_frame_direction();
        // In a flat area the neighbour's vectors are the cheapest to send, and are favoured.
        if constexpr (blends) try_left_vectors(256);
    }

    /// `bonus` is granted for each half pel of the vectors' lengths.
    void try_left_vectors(int bonus) {
        const mb_info* const left = site_.left;
        if (left == nullptr || left->motion_type != frame_motion::frame) return;
        motion_choice trial = choice_;
        // Keeps only the direction bits. They are zero for a neighbour whose vector was dropped,
        // which has nothing to lend.
        trial.directions = left->macroblock_type & mb_interpolated;
        if (trial.directions == 0) return;

        int length = 0;
        for (const direction side : {forward, backward}) {
            if (!left->predicts(side)) continue;
            // The neighbour's vector may lead out of this macroblock's own window, so the position
            // is clamped in half pels, and the length is that of the clamped vector.
            const search_window window = site_.window(side);
            const xy vector = {left->mv[0][side].x, left->mv[0][side].y};
            const xy position =
                search_window{2 * window.least, 2 * window.most}.clamp(2 * site_.place + vector);
            trial.matches[side].frame.position = position;
            length += city_block_distance(position, 2 * site_.place);
        }
        trial.error = site_.ssd(trial, trial.directions, frame_motion::frame);
        // The bonus sways the comparison but is not stored. At 256, a length of 6 lets an error of
        // 6500 replace one of 5000, as 5000 + 1536 is more, and choice_ then holds 6500.
        if (trial.error < choice_.error + bonus * length) choice_ = trial;
    }

    // In one direction

    [[nodiscard]] xy forward_displacement() const {
        const mb_info* const left = site_.left;
        std::optional<xy> from_left = displacement_of(left, forward, 3);
        // This member halves the raw vector and rounds down: 5 gives 2, and -5 gives -3.
        if (Member == member::left_sad && from_left) {
            return xy{left->mv[0][forward].x, left->mv[0][forward].y} >> 1;
        }
        if (!blends) return from_left.value_or(xy{});
        if (from_left && left->motion_type == frame_motion::field) {
            from_left = rescaled_displacement(*left, site_.search.neighbour_field_scale);
        }
        return blended(from_left, displacement_of(site_.above, forward, 3));
    }

    /// Returns the match.
    const reference_match& search(direction side, xy centre) {
        choice_.directions = direction_bit(side);
        return choice_.matches[side] =
                   site_.find(side, centre, picture_.search_range[side], allows_fields());
    }

    void measure_single(const reference_match& match, bool by_fields) {
        choice_.error =
            by_sad ? sad_energy(match.frame.sad)
                   : ssd(choice_.directions, by_fields ? frame_motion::field : frame_motion::frame);
    }

    void search_forward() {
        const xy centre = centre_at(forward, forward_displacement());
        const reference_match& match = search(forward, centre);
        // Fields must win by more than three times the cost of their vectors. At a cost of 10 and
        // a frame SAD of 1000, a field SAD of 960 wins and one of 975 does not.
        const int field_vector_penalty = blends ? 3 * field_vector_cost(match, centre) : 0;
        // An unmeasured frame loses whatever the margin; otherwise a tie keeps the frame.
        const auto fields_win_by = [&](int margin) {
            return allows_fields() &&
                   (match.frame.sad == no_sad_limit || match.frame.sad > match.field_sad + margin);
        };
        if (fields_win_by(field_vector_penalty)) choice_.motion_type = frame_motion::field;
        measure_single(match, fields_win_by(0));
    }

    void search_backward() {
        const reference_match& match = search(
            backward, centre_at(backward, displacement_of(site_.left, backward, 1).value_or(xy{})));
        // A tie goes to the fields here, unlike in search_forward().
        const bool by_fields = allows_fields() && (match.frame.sad == no_sad_limit ||
                                                   match.frame.sad >= match.field_sad);
        if (by_fields) choice_.motion_type = frame_motion::field;
        measure_single(match, by_fields);
    }

    /// A P macroblock without motion compensation is cheaper to send, and can be skipped.
    void drop_idle_vector() {
        const int error = Member == member::zero_motion ? choice_.error : still_error(forward);
        // The vector stays only if it saves more than a fifth of the still error, and that error
        // is not negligible. Against a choice of 4000, a still error of 5000 drops the vector and
        // one of 5001 keeps it.
        if (4 * error > 5 * choice_.error && error >= negligible_error) return;
        choice_.directions = 0;
        choice_.motion_type = frame_motion::frame;
        choice_.matches[forward].frame.position = 2 * site_.place;
        choice_.error = error;
    }

    // In both directions

    /// Returns the centre that was searched from.
    xy search_side(direction side, bool in_fields) {
        const auto temporal =
            blends && site_.left == nullptr ? std::nullopt : temporal_start(site_, side);
        const auto from_left = displacement_of(site_.left, side, by_sad ? 1 : 3);
        const search_start start = temporal.value_or(search_start{
            blended(from_left, blends ? displacement_of(site_.above, side, 3) : std::nullopt),
            picture_.search_range[side]});

        xy centre = site_.place + start.displacement;
        if (by_sad && temporal) centre = with_room_for(start.range, centre, site_.window(side));
        // find() relies on a centre inside the window, and a start taken from a neighbour may lie
        // outside.
        centre = site_.window(side).clamp(centre);
        choice_.matches[side] = site_.find(side, centre, start.range, in_fields);
        return centre;
    }

    void search_both() {
        // The blending member searches fields wherever they are allowed, left_ssd only where
        // dct_type is set, and left_sad never.
        const bool in_fields = allows_fields() && (blends || mb_.dct_type);
        const std::array<xy, 2> centres = {search_side(forward, in_fields),
                                           search_side(backward, in_fields)};
        in_fields ? choose_among_six(centres) : choose_frame_direction();
    }

    void choose_frame_direction() {
        if constexpr (!by_sad) {
            return take_least(choice_, {ssd(mb_forward), ssd(mb_backward), ssd(mb_interpolated)});
        }
        const triple_sad sads = {
            choice_.matches[forward].frame.sad, choice_.matches[backward].frame.sad,
            site_.interpolated(site_.kernels().sad_bidir, choice_, frame_motion::frame)};
        // Zero motion compares plain SADs. The other branch compares energies, in which close SADs
        // can tie: 770 forward and 768 backward both give 2304, and forward wins.
        if constexpr (Member == member::zero_motion) {
            take_least(choice_, sads);
            choice_.error = sad_energy(choice_.error);
        } else {
            take_least(choice_, {sad_energy(sads.forward), sad_energy(sads.backward),
                                 sad_energy(sads.interpolated)});
        }
    }

    /// By SAD, among frame and field prediction from either reference and from both.
    void choose_among_six(const std::array<xy, 2>& centres) {
        // Doubled where vector costs are added, so that an unmeasured frame does not become
        // cheaper than fields that carry such costs.
        constexpr int unmeasured = blends ? 2 * no_sad_limit : no_sad_limit;
        const auto frame_sad = [&](direction side) {
            const int sad = choice_.matches[side].frame.sad;
            return sad == no_sad_limit ? unmeasured : sad;
        };
        const auto frame_cost = [&](direction side) {
            return blends ? frame_vector_cost(choice_.matches[side], centres[side]) : 0;
        };
        // Two vectors that are 3 and 2 off the prediction cost 3 + 2 + 4 = 9, which makes 36 with
        // dct_type set and 72 without.
        const auto field_cost = [&](direction side) {
            return blends ? (mb_.dct_type ? 4 : 8) *
                                field_vector_cost(choice_.matches[side], centres[side])
                          : 0;
        };
        const auto both_sad = [&](frame_motion type) {
            return site_.interpolated(site_.kernels().sad_bidir, choice_, type);
        };
        const bool has_frames =
            frame_sad(forward) != unmeasured && frame_sad(backward) != unmeasured;

        int least = std::numeric_limits<int>::max();
        const auto consider = [&](u8 directions, frame_motion type, int cost) {
            if (cost >= least) return;
            least = cost;
            choice_.directions = directions;
            choice_.motion_type = type;
        };
        // Only a strictly lower cost replaces the choice, so this order settles ties: backward
        // before forward, either before both, and within each of these the fields before the
        // frame.
        for (const direction side : {backward, forward}) {
            consider(direction_bit(side), frame_motion::field,
                     choice_.matches[side].field_sad + field_cost(side));
            consider(direction_bit(side), frame_motion::frame, frame_sad(side) + frame_cost(side));
        }
        consider(mb_interpolated, frame_motion::field,
                 both_sad(frame_motion::field) + field_cost(forward) + field_cost(backward));
        consider(mb_interpolated, frame_motion::frame,
                 (has_frames ? both_sad(frame_motion::frame) : unmeasured) + frame_cost(forward) +
                     frame_cost(backward));
        // The costs above only rank the candidates. The winner is measured again as a squared
        // error, the unit of the activity it meets in run().
        choice_.error = ssd(choice_.directions, choice_.motion_type);
    }

    // The record

    void store_intra(int activity) {
        // The vectors and motion_type keep what they held, so a reader of the record has to look
        // at macroblock_type first.
        mb_.macroblock_type = mb_intra;
        mb_.act = error_unit * activity;
    }

    void store_choice() {
        mb_.macroblock_type = choice_.directions;
        mb_.motion_type = choice_.motion_type;
        mb_.act = error_unit * choice_.error;
        // Leaves zero vectors for an unused direction, for a dropped vector, and for the second
        // entry of a frame prediction, which store_vectors() does not write.
        mb_.mv = {};
        for (const direction side : {forward, backward}) {
            if (mb_.predicts(side)) store_vectors(side, choice_.matches[side]);
        }
    }

    void store_vectors(direction side, const reference_match& match) {
        const auto vector = [](xy offset) {
            return motion_vector{static_cast<i16>(offset.x), static_cast<i16>(offset.y)};
        };
        if (choice_.motion_type == frame_motion::frame) {
            mb_.mv[0][side] = vector(match.frame.position - 2 * site_.place);
            return;
        }
        for (int parity = 0; parity < 2; ++parity) {
            const xy position = match.fields[parity];
            mb_.mv[parity][side] = vector(xy{position.x, 2 * position.y} - 2 * site_.place);
            mb_.motion_vertical_field_select[parity][side] = match.selects[parity];
        }
    }

    const macroblock_site& site_;
    // Input and output at once: act holds the activity until a store function puts the result
    // there, so run() works once for each analysis.
    mb_info& mb_;
    const picture_parameters& picture_;
    motion_choice choice_ = {0, frame_motion::frame, {}, 0};
};

}  // namespace

void estimate_mb_zero_motion(const macroblock_site& site) {
    estimator<member::zero_motion>(site).run();
}

void estimate_mb_left_sad(const macroblock_site& site) {
    estimator<member::left_sad>(site).run();
}

void estimate_mb_left_ssd(const macroblock_site& site) {
    estimator<member::left_ssd>(site).run();
}

void estimate_mb_blend_ssd(const macroblock_site& site) {
    estimator<member::blend_ssd>(site).run();
}

}  // namespace kovra
