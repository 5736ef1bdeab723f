#pragma once

#include "model/pt.h"
#include "motion/tracker.h"

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <optional>
#include <vector>

// What following players starts from and what it gives back: the box each
// player is followed from, and the tracks of a drawing's points.
namespace Tracker {

// A player to be followed, as the still frame at the pause shows him.
struct Standing {
    Pt foot;                      // where his feet are, picture fractions
    double metre = 0;             // frame pixels a metre spans where he stands
    std::optional<QRectF> figure; // his silhouette, frame pixels, when it was found
};

// The box (picture fractions) he is followed from: grown round his
// silhouette when there is one, else a player's size standing at his feet.
// Nothing when it is too small in the picture to follow.
std::optional<QRectF> startBox(const Standing& player, QSizeF frameSize);

// The tracks of a drawing's points, one for each: each point moves as the
// result of the same index does, or every point as the first result when
// `firstForAll` is set; a point without a result gets an empty track.
std::vector<std::vector<Pt>> tracks(const std::vector<Pt>& points, const std::vector<Result>& results,
                                    bool firstForAll);

// For how many frames every player was followed, and whether one was lost.
struct Followed {
    std::size_t frames = 0;
    bool lost = false;
    bool operator==(const Followed&) const = default;
};
Followed followed(const std::vector<Result>& results);

} // namespace Tracker
