#include "motion/tracker.h"

#include "model/user_failure.h"
#include "motion/clip_frames.h"
#include "motion/cut_test.h"
#include "platform/media/error.h"
#include "platform/media/info.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tracker {

namespace {

// The object tracker's results below this confidence are not trusted.
constexpr double leastConfidence = 0.15;
// Feet further than this (in box heights) from where they were looked for are
// someone else's.
constexpr double footReach = 0.18;
// Without feet in the start frame the body is taken as this much of the box.
constexpr double bodyShare = 0.6;
constexpr double widestBody = 1.7, widestSlack = 4;
// A candidate must lie within (radiusBase + radiusGrowth · gap) box heights
// of the predicted point.
constexpr double radiusBase = 0.3, radiusGrowth = 0.12;
// Shirt colour: share needed to take a candidate, the kit's learning rate.
constexpr double keepShare = 0.3, kitLearning = 0.05;
// Re-finding by colour: reach (box heights) and height (box heights) of the
// search, its step (box widths, at least stepPixels), the share needed and
// the price of distance.
constexpr double refindReach = 1.2, refindHeight = 0.4, refindStep = 0.15, stepPixels = 2;
constexpr double refindShare = 0.45, distancePrice = 0.3;
// A candidate whose shirt area shows less than this share of what his kit
// usually fills is partly hidden: where he is seen from there leans towards
// the part of him in sight.
constexpr double partlyHidden = 0.6;
// Velocity blend and correction learning.
constexpr double newVelocity = 0.4, correctionLearning = 0.3;
// A chosen point further than this (box widths) from the tracker's box restarts it.
constexpr double reseedReach = 0.25;
// Coast limit when the clip's own rate is not usable.
constexpr int unusableRateCoast = 36;
// Neighbours are looked for this many box widths to either side of him and
// this many box heights above and below. With one this close (box widths
// across, box heights down) the object tracker and the feet under its box
// may belong to either: he is followed by where each was heading.
constexpr double watchAcross = 2, watchDown = 0.3, closeAcross = 1.5, closeDown = 0.5;
// A figure is his only when it lies nearer his path than every other path
// by this much (box heights).
constexpr double pathMargin = 0.1;
// A figure standing less than the first share of his height has lost part of
// him behind someone, and its foot with it: it is not taken for him in a
// crowd. Less than the second, it is not watched as someone else.
constexpr double wholeStature = 0.92, someoneStature = 0.7;
// A figure taller than this share of his height, or wider than this share of
// his upper body, is him and someone else (a head above his, feet below his,
// a shoulder beside his): its foot is read off both. It is taken only while
// his path is sure, that is he may be found within this many box heights of
// it; once he has been carried longer, only a figure of his own picks him up.
constexpr double mergedStature = 1.07, mergedBody = 1.3, sureReach = 0.25;
// Progress is reported every this many frames.
constexpr int progressEvery = 4;
// The smallest picture side that can be followed.
constexpr int smallestSide = 8;

double length(QPointF p) { return std::hypot(p.x(), p.y()); }

} // namespace

int coastLimit(double nominalFps)
{
    if (!(nominalFps > 1 && nominalFps < 241)) {
        return unusableRateCoast;
    }
    return std::max(2, int(nominalFps * maxCoast));
}

// ---- Follower

Follower::Follower(const QRectF& box, int coastLimit) : size_(box.size()), initial_(box), coast_(coastLimit) { }

QRectF Follower::boxAt(QPointF p) const
{
    return QRectF(p.x() - offset_.x() - size_.width() / 2, p.y() - offset_.y() - size_.height(), size_.width(),
                  size_.height());
}

void Follower::start(const Frame& frame)
{
    const QPointF anchor(initial_.center().x(), initial_.bottom());
    const auto found = frame.feet(initial_, size_, size_.width());
    if (found && length(found->foot - anchor) < footReach * size_.height()) {
        body_ = found->body;
        offset_ = found->foot - anchor;
        origin_ = lastGood_ = found->foot;
    } else {
        body_ = bodyShare * size_.width();
        offset_ = QPointF();
        origin_ = lastGood_ = anchor;
    }
    path_.emplace(origin_, size_.height());
    neighbours_.clear();
    stature_ = 0;
    learnStature(frame.figures(watchArea(origin_), size_), origin_, size_.width());
    kit_ = frame.shirt(initial_);
    if (kit_) {
        const auto m = frame.match(*kit_, boxAt(origin_));
        usualShare_ = m ? m->share : 0;
    }
    reseed(initial_, frame);
}

void Follower::reseed(const QRectF& box, const Frame& frame)
{
    tracker_.emplace(frame, box.intersected(QRectF(0, 0, frame.width, frame.height)));
    correction_ = QPointF();
}

void Follower::lose()
{
    lost_ = true;
    trim();
}

void Follower::trim() { feet_.resize(std::min(feet_.size(), std::size_t(lastGoodIndex_ + 1))); }

void Follower::step(const Frame& frame, int n)
{
    std::optional<ObjectTracker::Observation> tracked;
    if (tracker_) {
        tracked = tracker_->track(frame);
    }
    if (tracked && tracked->confidence <= leastConfidence) {
        tracked.reset();
    }
    decide(frame, n, tracked);
}

Follower::Seen Follower::seenAt(const Frame& frame, const QRectF& box) const
{
    // The shirt area is read once for both questions: this runs for every
    // candidate of every frame.
    const std::vector<Frame::Rgb> px = frame.shirtPixels(box);
    Seen seen{Frame::match(*kit_, px)};
    if (seen.match && seen.match->share < partlyHidden * usualShare_) {
        seen.hidden = true;
    } else if (seen.match) {
        const auto most = Frame::shirt(px);
        seen.hidden = most && most->distance(*kit_) >= Frame::sameColour;
    }
    return seen;
}

void Follower::decide(const Frame& frame, int n, std::optional<ObjectTracker::Observation> tracked)
{
    const int gap = std::max(1, n - lastGoodIndex_);
    // Two predictions of where he stands, each with the rule it was tuned
    // with. In the open the object tracker's box gives a point almost every
    // frame: his last point moved on by his blended pace is what the search
    // radius, the carrying and the straight bridge over hidden frames are
    // measured from. In a crowd his path must be weighed against his
    // neighbours' paths: the filter says how far from its prediction he may
    // be found, growing while he is unseen, and each neighbour has one of
    // the same kind. Taking the filter's prediction in the open as well moves
    // every track followed there.
    const QPointF predicted = lastGood_ + velocity_ * gap;
    if (!path_) {
        path_.emplace(lastGood_, size_.height());
    }
    const QPointF expected = path_->predict();
    for (Neighbour& other : neighbours_) {
        other.path.predict();
    }
    const double widest = std::max(widestBody * body_, body_ + widestSlack);
    const std::vector<Frame::Figure> figures = frame.figures(watchArea(expected), size_);
    if (crowded(expected)) {
        decideInCrowd(frame, figures, expected, n, gap, widest);
        return;
    }

    // Where the object tracker's box puts his feet, before the correction
    // its feet have been found off it by.
    QPointF anchor;
    std::vector<Candidate> found;
    if (tracked) {
        const QRectF r = tracked->box;
        anchor = QPointF(r.center().x() + offset_.x(), r.center().y() + 0.5 * size_.height() + offset_.y());
        found = candidates(frame, anchor, widest);
    }
    std::optional<Candidate> chosen = choose(frame, found, predicted, gap);
    // While someone else covers him where he is heading, the part of his
    // shirt that shows at his side would draw the search by colour off his
    // path: he is carried on his velocity until he comes out.
    if (!chosen && kit_ && !seenAt(frame, boxAt(predicted)).hidden) {
        if (const auto p = refind(frame, predicted, gap)) {
            chosen = Candidate{*p, false};
        }
    }
    if (!chosen) {
        carry(frame, predicted, gap);
        watch(frame, figures, std::nullopt, n, widest);
        return;
    }

    const QPointF c = chosen->at;
    const int missing = gap - 1;
    accept(c, n, gap);
    learnStature(figures, c, widest);
    watch(frame, figures, c, n, widest);
    if (!tracked || missing > 0 || length(c - anchor) > reseedReach * size_.width()) {
        reseed(boxAt(c), frame);
    } else if (chosen->foot) {
        correction_ = correctionLearning * (c - anchor) + (1 - correctionLearning) * correction_;
    }
}

bool Follower::crowded(QPointF expected) const
{
    return std::any_of(neighbours_.begin(), neighbours_.end(), [&](const Neighbour& other) {
        const QPointF d = other.path.predicted() - expected;
        return std::abs(d.x()) < closeAcross * size_.width() && std::abs(d.y()) < closeDown * size_.height();
    });
}

void Follower::decideInCrowd(const Frame& frame, const std::vector<Frame::Figure>& figures, QPointF expected, int n,
                             int gap, double widest)
{
    const std::optional<QPointF> his = crowdChoice(frame, figures, expected, widest);
    if (his) {
        accept(*his, n, gap);
        reseed(boxAt(*his), frame);
    } else {
        carry(frame, expected, gap);
    }
    watch(frame, figures, his, n, widest);
}

std::vector<Follower::Candidate> Follower::candidates(const Frame& frame, QPointF anchor, double widest) const
{
    std::vector<Candidate> out;
    const QPointF guess = anchor + correction_;
    const auto found = frame.feet(boxAt(guess), size_, widest);
    if (found && length(found->foot - guess) < footReach * size_.height()) {
        out.push_back(Candidate{found->foot, true});
    }
    out.push_back(Candidate{guess, false});
    return out;
}

std::optional<Follower::Candidate> Follower::choose(const Frame& frame, const std::vector<Candidate>& candidates,
                                                    QPointF predicted, int gap)
{
    const double radius = (radiusBase + radiusGrowth * gap) * size_.height();
    std::optional<Candidate> chosen;
    // Where another player crosses in front, the feet under the box can be his
    // while his shirt area still shows some of ours: of the candidates that
    // qualify, the one showing more of the kit wins.
    std::optional<double> chosenShare;
    std::optional<RGB> learnt;
    for (const Candidate& c : candidates) {
        if (length(c.at - predicted) >= radius) {
            continue;
        }
        if (!kit_) {
            return c;
        }
        const auto [m, hidden] = seenAt(frame, boxAt(c.at));
        const double share = m ? m->share : -1;
        if (hidden) {
            continue;
        }
        if ((m ? share > keepShare : gap < 2) && (!chosen || share > *chosenShare)) {
            chosen = c;
            chosenShare = share;
            learnt = m ? std::optional<RGB>(m->colour) : std::nullopt;
        }
    }
    if (learnt) {
        kit_ = kit_->mix(*learnt, kitLearning);
        usualShare_ += kitLearning * (*chosenShare - usualShare_);
    }
    return chosen;
}

std::optional<QPointF> Follower::refind(const Frame& frame, QPointF predicted, int gap) const
{
    const double r2 = std::min(radiusBase + radiusGrowth * gap, refindReach) * size_.height();
    const double ylim = std::min(refindHeight * size_.height(), r2);
    const double stride = std::max(refindStep * size_.width(), stepPixels);
    std::optional<QPointF> chosen;
    std::optional<double> best;
    for (int ky = 0;; ++ky) {
        const double dy = -ylim + ky * stride;
        if (dy > ylim) {
            break;
        }
        for (int kx = 0;; ++kx) {
            const double dx = -r2 + kx * stride;
            if (dx > r2) {
                break;
            }
            const double d = std::hypot(dx, dy);
            if (d >= r2) {
                continue;
            }
            const QPointF p = predicted + QPointF(dx, dy);
            const auto m = frame.match(*kit_, boxAt(p));
            if (!m || m->share <= refindShare) {
                continue;
            }
            const double score = m->share - distancePrice * d / r2;
            if (!best || score > *best) {
                best = score;
                chosen = p;
            }
        }
    }
    return chosen;
}

void Follower::carry(const Frame& frame, QPointF p, int gap)
{
    if (gap > coast_ || !frame.contains(p, size_.width())) {
        lose();
    } else {
        feet_.push_back(p);
        reseed(boxAt(p), frame);
    }
}

void Follower::accept(QPointF c, int n, int gap)
{
    const int missing = gap - 1;
    for (int k = 1; k <= missing; ++k) {
        feet_[std::size_t(lastGoodIndex_ + k)] = lastGood_ + (double(k) / gap) * (c - lastGood_);
    }
    feet_.push_back(c);
    QPointF v = (c - lastGood_) / gap;
    if (lastGoodIndex_ >= 0 || missing > 0) {
        v = newVelocity * v + (1 - newVelocity) * velocity_;
    }
    velocity_ = v;
    lastGood_ = c;
    lastGoodIndex_ = n;
    path_->correct(c);
}

bool Follower::sameKitAt(const Frame& frame, QPointF foot) const
{
    if (!kit_) {
        return true;
    }
    const auto [m, hidden] = seenAt(frame, boxAt(foot));
    return m && m->share > keepShare && !hidden;
}

QRectF Follower::watchArea(QPointF foot) const
{
    return boxAt(foot).adjusted(-watchAcross * size_.width(), -watchDown * size_.height(), watchAcross * size_.width(),
                                watchDown * size_.height());
}

void Follower::learnStature(const std::vector<Frame::Figure>& figures, QPointF foot, double widest)
{
    for (const Frame::Figure& figure : figures) {
        if (figure.foot && figure.body <= widest && length(*figure.foot - foot) < footReach * size_.height()) {
            const double tall = figure.bounds.height();
            stature_ = stature_ > 0 ? stature_ + kitLearning * (tall - stature_) : tall;
            return;
        }
    }
}

std::optional<QPointF> Follower::crowdChoice(const Frame& frame, const std::vector<Frame::Figure>& figures,
                                             QPointF expected, double widest) const
{
    const double reach = path_->reach();
    const double margin = pathMargin * size_.height();
    const bool unsure = stature_ > 0 && reach > sureReach * size_.height();
    // The nearest figure to his path, and how near the next one stands.
    std::optional<QPointF> his;
    double nearest = reach, next = reach;
    for (const Frame::Figure& figure : figures) {
        if (!figure.foot || figure.body > widest) {
            continue;
        }
        const double tall = figure.bounds.height();
        if (tall < wholeStature * stature_
            || (unsure && (tall > mergedStature * stature_ || figure.body > mergedBody * body_))) {
            continue;
        }
        const QPointF foot = *figure.foot;
        const double d = length(foot - expected);
        if (d >= next) {
            continue;
        }
        // Nearer another's path than his, it is the other; about as near,
        // it could be either.
        double theirs = std::numeric_limits<double>::infinity();
        for (const Neighbour& other : neighbours_) {
            if (other.sameKit) {
                theirs = std::min(theirs, length(foot - other.path.predicted()));
            }
        }
        if (theirs < d - margin) {
            continue;
        }
        if (!sameKitAt(frame, foot)) {
            continue; // someone in another kit
        }
        if (theirs < d + margin) {
            next = std::min(next, d);
        } else if (d < nearest) {
            next = nearest;
            nearest = d;
            his = foot;
        } else {
            next = d;
        }
    }
    if (his && next < nearest + margin) {
        return std::nullopt;
    }
    return his;
}

void Follower::watch(const Frame& frame, const std::vector<Frame::Figure>& figures, std::optional<QPointF> his, int n,
                     double widest)
{
    const QPointF at = his ? *his : path_->predicted();
    const double apart = path_->reach() + pathMargin * size_.height();
    for (const Frame::Figure& figure : figures) {
        if (!figure.foot || figure.body > widest) {
            continue;
        }
        const QPointF foot = *figure.foot;
        const double d = length(foot - at);
        if (d < apart) {
            continue; // him, or too near him to tell
        }
        Neighbour* nearest = nullptr;
        double best = 0;
        for (Neighbour& other : neighbours_) {
            const double e = length(foot - other.path.predicted());
            if (e < other.path.reach() && e < d && (!nearest || e < best)) {
                nearest = &other;
                best = e;
            }
        }
        if (nearest) {
            if (nearest->lastSeen < n) {
                nearest->path.correct(foot);
                nearest->lastSeen = n;
            }
        } else if (figure.bounds.height() >= someoneStature * stature_) {
            neighbours_.push_back(Neighbour{PathFilter(foot, size_.height()), n, sameKitAt(frame, foot)});
        }
    }
    // Kept a little beyond where they are looked for, so that his own
    // wobbles do not make them strangers.
    const QRectF around = watchArea(at).adjusted(0, -size_.height(), 0, size_.height());
    std::erase_if(neighbours_, [&](const Neighbour& other) {
        return n - other.lastSeen > coast_ || !around.contains(other.path.predicted());
    });
}

// ---- The job

std::vector<QPointF> smoothed(QPointF origin, const std::vector<QPointF>& feet)
{
    static constexpr double weights[5] = {1, 2, 3, 2, 1};
    std::vector<QPointF> q{origin};
    q.insert(q.end(), feet.begin(), feet.end());
    const int count = int(q.size());
    std::vector<QPointF> out;
    out.reserve(feet.size());
    for (int c = 1; c < count; ++c) {
        QPointF sum;
        double weight = 0;
        for (int k = -2; k <= 2; ++k) {
            if (c + k >= 0 && c + k < count) {
                sum += weights[k + 2] * q[std::size_t(c + k)];
                weight += weights[k + 2];
            }
        }
        out.push_back(sum / weight);
    }
    return out;
}

namespace {

// Every player lost where he stands, before any frame was read.
std::vector<Result> unfollowed(const std::vector<QRectF>& boxes)
{
    std::vector<Result> early;
    early.reserve(boxes.size());
    for (const QRectF& box : boxes) {
        early.push_back(Result{{}, true, Pt{box.center().x(), box.bottom()}});
    }
    return early;
}

// Steps every follower through the frames until they end, a camera cut
// comes or every one is lost. False when no frame could be read to start on.
bool followThrough(Motion::GridFrames& frames, std::vector<Follower>& followers, double start, double until,
                   const std::function<void(double)>& report, const std::stop_token& stop)
{
    bool started = false;
    int n = 0;
    Frame::Thumbnail previous{};
    Motion::CutTest cuts;
    while (true) {
        Motion::checkStop(stop);
        const std::optional<Motion::GridFrames::Frame> picture = frames.nextReadable();
        if (!picture) {
            break;
        }
        const auto frame = Frame::make(picture->image);
        if (!frame) {
            continue;
        }
        const Frame::Thumbnail thumbnail = frame->thumbnail();
        if (!started) {
            for (Follower& follower : followers) {
                follower.start(*frame);
            }
            previous = thumbnail;
            started = true;
            continue;
        }
        if (cuts.cut(Frame::difference(previous, thumbnail))) {
            for (Follower& follower : followers) {
                if (!follower.lost()) {
                    follower.lose();
                }
            }
            break;
        }
        previous = thumbnail;
        for (Follower& follower : followers) {
            if (!follower.lost()) {
                follower.step(*frame, n);
            }
        }
        ++n;
        if (n % progressEvery == 0) {
            report(std::min(1.0, (picture->time - start) / std::max(until - start, 0.01)));
        }
        if (std::all_of(followers.begin(), followers.end(), [](const Follower& f) { return f.lost(); })) {
            break;
        }
    }
    return started;
}

// A follower's result in picture fractions of a W × H analysis picture.
Result resultOf(Follower& follower, double W, double H)
{
    follower.trim();
    Result result;
    for (const QPointF& p : smoothed(follower.origin(), follower.feet())) {
        result.feet.push_back(Pt{p.x() / W, p.y() / H});
    }
    result.lost = follower.lost();
    result.origin = Pt{follower.origin().x() / W, follower.origin().y() / H};
    return result;
}

} // namespace

std::vector<Result> followAll(const std::filesystem::path& clip, double start, double until,
                              const std::vector<QRectF>& boxes, const Motion::Progress& progress, std::stop_token stop)
{
    if (boxes.empty()) {
        return {};
    }
    std::optional<Motion::GridFrames> frames;
    try {
        frames.emplace(clip, start, until, maxWidth);
    } catch (const media::Error&) {
        // Only now look closer, to tell a file without pictures from one that cannot be read.
        try {
            if (!media::probe(clip).hasVideo) {
                return unfollowed(boxes);
            }
        } catch (const media::Error&) {
        }
        throw UserFailure("Couldn't read the clip to follow the player.");
    }
    return followAll(*frames, start, until, boxes, progress, std::move(stop));
}

std::vector<Result> followAll(Motion::GridFrames& frames, double start, double until, const std::vector<QRectF>& boxes,
                              const Motion::Progress& progress, std::stop_token stop)
{
    const auto report = [&](double v) {
        if (progress) {
            progress(v);
        }
    };
    const QSize display = frames.info().size;
    if (display.width() <= smallestSide || display.height() <= smallestSide) {
        return unfollowed(boxes);
    }
    const double W = frames.size().width(), H = frames.size().height();
    const int coast = coastLimit(frames.info().nominalFps);

    std::vector<Follower> followers;
    followers.reserve(boxes.size());
    for (const QRectF& box : boxes) {
        followers.emplace_back(QRectF(box.x() * W, box.y() * H, box.width() * W, box.height() * H), coast);
    }
    const bool started = followThrough(frames, followers, start, until, report, stop);
    report(1);

    std::vector<Result> results;
    results.reserve(followers.size());
    for (Follower& follower : followers) {
        results.push_back(started ? resultOf(follower, W, H) : Result{});
    }
    return results;
}

Result follow(const std::filesystem::path& clip, double start, double until, const QRectF& box,
              const Motion::Progress& progress, std::stop_token stop)
{
    return followAll(clip, start, until, {box}, progress, std::move(stop)).front();
}

} // namespace Tracker
