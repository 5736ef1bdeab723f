/*
 * Works out the box a player is followed from and turns follow results into tracks for a drawing's
 * points. Silhouette and metre scale come in frame pixels, so startBox divides by the frame size
 * to give picture fractions.
 */
#include "motion/followed_players.h"

#include <algorithm>

namespace Tracker {

namespace {

// Boxes in metres of the player standing at a point (or grown from his
// silhouette when one is found).
constexpr double boxWidth = 1.2, boxHeight = 2.0, boxBelow = 0.06;
// The first two multiply the silhouette's own size; the third is in metres.
constexpr double silhouetteWidth = 1.3, silhouetteHeight = 1.1, silhouetteBoxHeight = 2.12;
// Boxes this small (picture fractions) hold too few pixels to follow.
constexpr double narrowest = 0.002, lowest = 0.004;

} // namespace

std::optional<QRectF> startBox(const Standing& player, QSizeF frameSize)
{
    const double W = frameSize.width(), H = frameSize.height();
    const double s = player.metre;
    QRectF box;
    if (const auto& bounds = player.figure) {
        // The bottom edge stays just under the silhouette and extra height goes upwards: at 50
        // pixels a metre, a 40 by 90 silhouette gives a box of 60 by 106.
        const double w = std::max(boxWidth * s, silhouetteWidth * bounds->width());
        const double h = std::max(silhouetteBoxHeight * s, silhouetteHeight * bounds->height());
        box = QRectF((bounds->center().x() - w / 2) / W, (bounds->bottom() + boxBelow * s - h) / H, w / W, h / H);
    } else {
        const double w = boxWidth * s / W, h = boxHeight * s / H;
        box = QRectF(player.foot.x - w / 2, player.foot.y - h, w, (1 + boxBelow) * h);
    }
    // Clipped before the size test, so that a sliver left at the picture's edge is refused too.
    box = box.intersected(QRectF(0, 0, 1, 1));
    if (box.width() <= narrowest || box.height() <= lowest) {
        return std::nullopt;
    }
    return box;
}

std::vector<std::vector<Pt>> tracks(const std::vector<Pt>& points, const std::vector<Result>& results, bool firstForAll)
{
    std::vector<std::vector<Pt>> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t r = firstForAll ? 0 : i;
        std::vector<Pt> track;
        if (r < results.size()) {
            const Result& result = results[r];
            for (const Pt& f : result.feet) {
                // Adds his movement since the origin: origin 0.40, foot 0.43 and point 0.50 give
                // 0.53.
                track.push_back(Pt{f.x + points[i].x - result.origin.x, f.y + points[i].y - result.origin.y});
            }
        }
        out.push_back(std::move(track));
    }
    return out;
}

Followed followed(const std::vector<Result>& results)
{
    // No results give 0 frames and not lost; otherwise the shortest track sets the count.
    Followed out{results.empty() ? 0 : results.front().feet.size(), false};
    for (const Result& result : results) {
        out.frames = std::min(out.frames, result.feet.size());
        out.lost = out.lost || result.lost;
    }
    return out;
}

} // namespace Tracker
