// A square spiral that winds outward from a centre and keeps within a window.
#pragma once

#include "motion/block_search.h"

namespace kovra {

/// The places that a search looks at. It is fixed in the picture, so that neighbouring macroblocks
/// find the same vectors: those whose x and y are multiples of `line_step` and equal modulo
/// `period`.
struct lattice {
    int line_step;
    int period;
};

inline constexpr lattice quincunx_of_4 = {4, 8};
inline constexpr lattice quincunx_of_2 = {2, 4};
inline constexpr lattice checkerboard = {1, 2};
inline constexpr lattice every_position = {1, 1};

template <lattice Lattice>
class spiral {
public:
    spiral(xy centre, const search_window& window) : window_(window), at_(centre) {}

    /// Offers the places of one more turn. Given as many turns as the window reaches from the
    /// centre, and one more, that is every place of the lattice in the window, once.
    template <class Offer>
    [[gnu::always_inline]] void turn(Offer offer) {
        leg<&xy::x, &xy::y, +1>(at_.y >= window_.least.y, offer);
        leg<&xy::y, &xy::x, +1>(at_.x <= window_.most.x, offer);
        leg<&xy::x, &xy::y, -1>(at_.y <= window_.most.y, offer);
        leg<&xy::y, &xy::x, -1>(at_.x >= window_.least.x, offer);
    }

private:
    /// A leg outside the window is dropped, and the spiral stops growing on that side.
    template <int xy::*Along, int xy::*Across, int Sense, class Offer>
    [[gnu::always_inline]] void leg(bool is_inside, Offer offer) {
        if (!is_inside) {
            constexpr int inward = Along == &xy::x ? Sense : -Sense;
            at_.*Across += inward;
            --(length_.*Across);
        } else if ((at_.*Across & (Lattice.line_step - 1)) == 0) {
            const int first = Sense * (at_.*Across - at_.*Along) & (Lattice.period - 1);
            for (int step = first; step < length_.*Along; step += Lattice.period) {
                xy place = at_;
                place.*Along += Sense * step;
                offer(place);
            }
        }
        at_.*Along += Sense * length_.*Along;
        ++(length_.*Along);
    }

    search_window window_;
    xy at_;
    xy length_ = {1, 1};  ///< Of the next horizontal and the next vertical leg.
};

}  // namespace kovra
