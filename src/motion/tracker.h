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

    // The start box's size, and how far his feet stood from its bottom centre.
    QSizeF size() const { return size_; }
    QPointF offset() const { return offset_; }
    // His feet in the start frame.
    QPointF origin() const { return origin_; }
    // The shirt colour learnt, if his shirt could be told from the grass.
    const std::optional<RGB>& kit() const { return kit_; }
    // The width of his upper body.
    double body() const { return body_; }
    // One foot point a frame after the start, accepted or carried.
    const std::vector<QPointF>& feet() const { return feet_; }
    // Where he was last seen, and the frame (from 0; −1 for the start).
    QPointF lastGood() const { return lastGood_; }
    int lastGoodIndex() const { return lastGoodIndex_; }
    // His pace, pixels a frame, blended over the frames he was seen in.
    QPointF velocity() const { return velocity_; }
    bool lost() const { return lost_; }

private:
    // Someone else seen near him: where he is heading, the frame he was last
    // seen in, and whether he wears the same kit.
    struct Neighbour {
        PathFilter path;
        int lastSeen = 0;
        bool sameKit = true;
    };
    // A point where he may stand in this frame, and whether it is feet found
    // in the picture rather than where the object tracker's box puts them.
    struct Candidate {
        QPointF at;
        bool foot = false;
    };

    // Whether someone in his kit is expected close to where he is heading.
    bool crowded(QPointF expected) const;
    // The decisions of a step in a crowd, on his path alone.
    void decideInCrowd(const Frame& frame, const std::vector<Frame::Figure>& figures, QPointF expected, int n, int gap,
                       double widest);
    // The points the object tracker's box gives, its feet at `anchor`: the
    // feet found under it, then where the box itself puts them.
    std::vector<Candidate> candidates(const Frame& frame, QPointF anchor, double widest) const;
    // Of the candidates near enough to `predicted`, the one that shows his
    // kit best; the kit learns from it.
    std::optional<Candidate> choose(const Frame& frame, const std::vector<Candidate>& candidates, QPointF predicted,
                                    int gap);
    // Where around `predicted` the shirt area shows most of his kit, the
    // distance counted against it; nothing where none shows enough.
    std::optional<QPointF> refind(const Frame& frame, QPointF predicted, int gap) const;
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

    QSizeF size_;
    QPointF offset_;
    QPointF origin_;
    std::optional<RGB> kit_;
    // How much of his shirt area his kit usually fills where he is seen whole.
    double usualShare_ = 0;
    double body_ = 0;
    std::vector<QPointF> feet_;
    QPointF lastGood_;
    int lastGoodIndex_ = -1;
    QPointF velocity_;
    // What the feet found under the object tracker's box usually lie off
    // where the box puts them.
    QPointF correction_;
    bool lost_ = false;
    QRectF initial_;
    // Where he is heading, and how sure that is.
    std::optional<PathFilter> path_;
    std::vector<Neighbour> neighbours_;
    // How tall (pixels) his figure stands where he is seen alone.
    double stature_ = 0;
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
