#pragma once

#include "model/pt.h"
#include "motion/job.h"
#include "motion/object_tracker.h"
#include "motion/path_filter.h"
#include "motion/tracker_frame.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace Motion {
class GridFrames;
}

// Following chosen players through a clip after a pause.
namespace Tracker {

// Largest analysis picture width in pixels.
inline constexpr int maxWidth = 1280;
// Seconds a player who cannot be seen is carried on his velocity.
inline constexpr double maxCoast = 1.2;

// One followed player.
struct Result {
    // Smoothed foot positions (frame positions), one for each frame after the
    // start frame, up to the last frame he was seen in.
    std::vector<Pt> feet;
    // Lost before the window ended: carried too long, out of the picture, or
    // a camera cut came.
    bool lost = false;
    // The foot position in the start frame (not smoothed).
    Pt origin;

    bool operator==(const Result&) const = default;
};

// Frames a player may be carried unseen at a clip's nominal rate.
int coastLimit(double nominalFps);

// One player followed frame by frame: the object tracker's box, the feet
// found under it, a learnt shirt colour and the last velocity make one
// accepted foot position, a carried one, or the decision that he is lost.
// Other players are watched as they come near: while one is close to him,
// only a figure standing alone where his path leads, nearer it than any
// teammate's path, is taken for him; colour still turns away the other kit.
// Positions are pixels of the analysis picture.
class Follower {
public:
    Follower(const QRectF& box, int coastLimit);

    // On the start frame.
    void start(const Frame& frame);
    // One frame after the start frame; n counts them from 0.
    void step(const Frame& frame, int n);
    // The decisions of one step, given what the object tracker found (nothing
    // when it failed or was unsure).
    void decide(const Frame& frame, int n, std::optional<ObjectTracker::Observation> tracked);
    // Restarts the object tracker on a box of this frame.
    void reseed(const QRectF& box, const Frame& frame);
    // Gives up: only the points up to the last accepted frame stay.
    void lose();
    // Drops the carried points after the last accepted frame.
    void trim();

    // The box of the start size whose bottom centre lies at p − offset.
    QRectF boxAt(QPointF p) const;
    // How his kit shows at `box`, and whether someone stands in front of him
    // there: the colour most of the shirt area shows is not his kit, or his
    // kit fills much less of it than it usually does. Where he is hidden is
    // another player's place, or leans towards the part of him in sight.
    struct Seen {
        std::optional<Frame::Match> match;
        bool hidden = false;
    };
    Seen seenAt(const Frame& frame, const QRectF& box) const;

    QSizeF size;
    QPointF offset;
    QPointF origin;
    std::optional<RGB> kit;
    // How much of his shirt area his kit usually fills where he is seen whole.
    double usualShare = 0;
    double body = 0;
    std::vector<QPointF> feet;
    QPointF lastGood;
    int lastGoodIndex = -1;
    QPointF velocity;
    QPointF correction;
    bool lost = false;
    QRectF initial;
    // Where he is heading, and how sure that is.
    std::optional<PathFilter> path;
    // Someone else seen near him: where he is heading, the frame he was last
    // seen in, and whether he wears the same kit.
    struct Neighbour {
        PathFilter path;
        int lastSeen = 0;
        bool sameKit = true;
    };
    std::vector<Neighbour> neighbours;
    // How tall (pixels) his figure stands where he is seen alone.
    double stature = 0;

private:
    // The decisions of a step while someone in his kit is close: only a
    // player standing alone where his path leads, and nearer it than to
    // every other path, is taken for him.
    std::optional<QPointF> crowdChoice(const Frame& frame, const std::vector<Frame::Figure>& figures, QPointF expected,
                                       double widest) const;
    // Keeps the neighbours up to date with the figures not taken for him.
    void watch(const Frame& frame, const std::vector<Frame::Figure>& figures, std::optional<QPointF> his, int n,
               double widest);
    // Whether the shirt of the player standing at `foot` shows his kit.
    bool sameKitAt(const Frame& frame, QPointF foot) const;
    // Where neighbours are looked for around a foot point.
    QRectF watchArea(QPointF foot) const;
    // His figure standing at `foot`, if any, teaches his height.
    void learnStature(const std::vector<Frame::Figure>& figures, QPointF foot, double widest);
    // He is carried to p, unseen, or lost when carried too long or out of the picture.
    void carry(const Frame& frame, QPointF p, int gap);
    // He was seen at c: the carried frames are bridged and his pace learnt.
    void accept(QPointF c, int n, int gap);

    int coast_;
    std::optional<ObjectTracker> tracker_;
};

// Follows each box (frame positions, origin top left, around a player at
// the start time) from the frame at `start` until `until` (seconds of the
// clip), a camera cut, or until every player is lost. One result per box, in
// order. Progress goes from 0 to 1 on the calling thread. Throws
// UserFailure when the clip cannot be read, Motion::Cancelled once
// `stop` is requested.
std::vector<Result> followAll(const std::filesystem::path& clip, double start, double until,
                              const std::vector<QRectF>& boxes, const Motion::Progress& progress,
                              std::stop_token stop = {});
// The same on pictures read through `frames`, a clip's or any other source's,
// from `start` to `until`. Throws Motion::Cancelled once `stop` is requested.
std::vector<Result> followAll(Motion::GridFrames& frames, double start, double until, const std::vector<QRectF>& boxes,
                              const Motion::Progress& progress, std::stop_token stop = {});
Result follow(const std::filesystem::path& clip, double start, double until, const QRectF& box,
              const Motion::Progress& progress, std::stop_token stop = {});

// The smoothing of the results: each foot becomes the 1-2-3-2-1 weighted mean
// of its neighbours, the origin taking part as the point before the first.
std::vector<QPointF> smoothed(QPointF origin, const std::vector<QPointF>& feet);

} // namespace Tracker
