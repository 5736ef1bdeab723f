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

Follower::Follower(const QRectF& box, int coastLimit) : size(box.size()), initial(box), coast_(coastLimit) { }

QRectF Follower::boxAt(QPointF p) const
{
    return QRectF(p.x() - offset.x() - size.width() / 2, p.y() - offset.y() - size.height(), size.width(),
                  size.height());
}

void Follower::start(const Frame& frame)
{
    const QPointF anchor(initial.center().x(), initial.bottom());
    const auto found = frame.feet(initial, size, size.width());
    if (found && length(found->foot - anchor) < footReach * size.height()) {
        body = found->body;
        offset = found->foot - anchor;
        origin = lastGood = found->foot;
    } else {
        body = bodyShare * size.width();
        offset = QPointF();
        origin = lastGood = anchor;
    }
    path.emplace(origin, size.height());
    neighbours.clear();
    stature = 0;
    learnStature(frame.figures(watchArea(origin), size), origin, size.width());
    kit = frame.shirt(initial);
    if (kit) {
        const auto m = frame.match(*kit, boxAt(origin));
        usualShare = m ? m->share : 0;
    }
    reseed(initial, frame);
}

void Follower::reseed(const QRectF& box, const Frame& frame)
{
    tracker_.emplace(frame, box.intersected(QRectF(0, 0, frame.width, frame.height)));
    correction = QPointF();
}

void Follower::lose()
{
    lost = true;
    trim();
}

void Follower::trim() { feet.resize(std::min(feet.size(), std::size_t(lastGoodIndex + 1))); }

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
    Seen seen{Frame::match(*kit, px)};
    if (seen.match && seen.match->share < partlyHidden * usualShare) {
        seen.hidden = true;
    } else if (seen.match) {
        const auto most = Frame::shirt(px);
        seen.hidden = most && most->distance(*kit) >= Frame::sameColour;
    }
    return seen;
}

void Follower::decide(const Frame& frame, int n, std::optional<ObjectTracker::Observation> tracked)
{
    const int gap = std::max(1, n - lastGoodIndex);
    const QPointF predicted = lastGood + velocity * gap;
    if (!path) {
        path.emplace(lastGood, size.height());
    }
    const QPointF expected = path->predict();
    for (Neighbour& other : neighbours) {
        other.path.predict();
    }
    const double widest = std::max(widestBody * body, body + widestSlack);
    const std::vector<Frame::Figure> figures = frame.figures(watchArea(expected), size);
    const bool crowded = std::any_of(neighbours.begin(), neighbours.end(), [&](const Neighbour& other) {
        const QPointF d = other.path.predicted() - expected;
        return std::abs(d.x()) < closeAcross * size.width() && std::abs(d.y()) < closeDown * size.height();
    });
    if (crowded) {
        const std::optional<QPointF> his = crowdChoice(frame, figures, expected, widest);
        if (his) {
            accept(*his, n, gap);
            reseed(boxAt(*his), frame);
        } else {
            carry(frame, expected, gap);
        }
        watch(frame, figures, his, n, widest);
        return;
    }

    // Candidates: the feet under the tracked box, then where the box puts them.
    std::vector<QPointF> candidates;
    bool footFound = false;
    QPointF anchor;
    if (tracked) {
        const QRectF r = tracked->box;
        anchor = QPointF(r.center().x() + offset.x(), r.center().y() + 0.5 * size.height() + offset.y());
        const QPointF guess = anchor + correction;
        const auto found = frame.feet(boxAt(guess), size, widest);
        if (found && length(found->foot - guess) < footReach * size.height()) {
            candidates.push_back(found->foot);
            footFound = true;
        }
        candidates.push_back(guess);
    }

    std::optional<QPointF> chosen;
    bool chosenFoot = false;
    const double radius = (radiusBase + radiusGrowth * gap) * size.height();
    // Where another player crosses in front, the feet under the box can be his
    // while his shirt area still shows some of ours: of the candidates that
    // qualify, the one showing more of the kit wins.
    std::optional<double> chosenShare;
    std::optional<RGB> learnt;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const QPointF c = candidates[i];
        if (length(c - predicted) >= radius) {
            continue;
        }
        if (!kit) {
            chosen = c;
            chosenFoot = footFound && i == 0;
            break;
        }
        const auto [m, hidden] = seenAt(frame, boxAt(c));
        const double share = m ? m->share : -1;
        if (hidden) {
            continue;
        }
        if ((m ? share > keepShare : gap < 2) && (!chosen || share > *chosenShare)) {
            chosen = c;
            chosenShare = share;
            chosenFoot = footFound && i == 0;
            learnt = m ? std::optional<RGB>(m->colour) : std::nullopt;
        }
    }
    if (learnt) {
        kit = kit->mix(*learnt, kitLearning);
        usualShare += kitLearning * (*chosenShare - usualShare);
    }

    // While someone else covers him where he is heading, the part of his
    // shirt that shows at his side would draw the search by colour off his
    // path: he is carried on his velocity until he comes out.
    const auto coveredAt = [&](QPointF p) { return seenAt(frame, boxAt(p)).hidden; };
    if (!chosen && kit && !coveredAt(predicted)) {
        const double r2 = std::min(radiusBase + radiusGrowth * gap, refindReach) * size.height();
        const double ylim = std::min(refindHeight * size.height(), r2);
        const double stride = std::max(refindStep * size.width(), stepPixels);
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
                const auto m = frame.match(*kit, boxAt(p));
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
    }

    if (!chosen) {
        carry(frame, predicted, gap);
        watch(frame, figures, std::nullopt, n, widest);
        return;
    }

    const QPointF c = *chosen;
    const int missing = gap - 1;
    accept(c, n, gap);
    learnStature(figures, c, widest);
    watch(frame, figures, c, n, widest);
    if (!tracked || missing > 0 || length(c - anchor) > reseedReach * size.width()) {
        reseed(boxAt(c), frame);
    } else if (chosenFoot) {
        correction = correctionLearning * (c - anchor) + (1 - correctionLearning) * correction;
    }
}

void Follower::carry(const Frame& frame, QPointF p, int gap)
{
    if (gap > coast_ || !frame.contains(p, size.width())) {
        lose();
    } else {
        feet.push_back(p);
        reseed(boxAt(p), frame);
    }
}

void Follower::accept(QPointF c, int n, int gap)
{
    const int missing = gap - 1;
    for (int k = 1; k <= missing; ++k) {
        feet[std::size_t(lastGoodIndex + k)] = lastGood + (double(k) / gap) * (c - lastGood);
    }
    feet.push_back(c);
    QPointF v = (c - lastGood) / gap;
    if (lastGoodIndex >= 0 || missing > 0) {
        v = newVelocity * v + (1 - newVelocity) * velocity;
    }
    velocity = v;
    lastGood = c;
    lastGoodIndex = n;
    path->correct(c);
}

bool Follower::sameKitAt(const Frame& frame, QPointF foot) const
{
    if (!kit) {
        return true;
    }
    const auto [m, hidden] = seenAt(frame, boxAt(foot));
    return m && m->share > keepShare && !hidden;
}

QRectF Follower::watchArea(QPointF foot) const
{
    return boxAt(foot).adjusted(-watchAcross * size.width(), -watchDown * size.height(), watchAcross * size.width(),
                                watchDown * size.height());
}

void Follower::learnStature(const std::vector<Frame::Figure>& figures, QPointF foot, double widest)
{
    for (const Frame::Figure& figure : figures) {
        if (figure.foot && figure.body <= widest && length(*figure.foot - foot) < footReach * size.height()) {
            const double tall = figure.bounds.height();
            stature = stature > 0 ? stature + kitLearning * (tall - stature) : tall;
            return;
        }
    }
}

std::optional<QPointF> Follower::crowdChoice(const Frame& frame, const std::vector<Frame::Figure>& figures,
                                             QPointF expected, double widest) const
{
    const double reach = path->reach();
    const double margin = pathMargin * size.height();
    const bool unsure = stature > 0 && reach > sureReach * size.height();
    // The nearest figure to his path, and how near the next one stands.
    std::optional<QPointF> his;
    double nearest = reach, next = reach;
    for (const Frame::Figure& figure : figures) {
        if (!figure.foot || figure.body > widest) {
            continue;
        }
        const double tall = figure.bounds.height();
        if (tall < wholeStature * stature
            || (unsure && (tall > mergedStature * stature || figure.body > mergedBody * body))) {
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
        for (const Neighbour& other : neighbours) {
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
    const QPointF at = his ? *his : path->predicted();
    const double apart = path->reach() + pathMargin * size.height();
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
        for (Neighbour& other : neighbours) {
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
        } else if (figure.bounds.height() >= someoneStature * stature) {
            neighbours.push_back(Neighbour{PathFilter(foot, size.height()), n, sameKitAt(frame, foot)});
        }
    }
    // Kept a little beyond where they are looked for, so that his own
    // wobbles do not make them strangers.
    const QRectF around = watchArea(at).adjusted(0, -size.height(), 0, size.height());
    std::erase_if(neighbours, [&](const Neighbour& other) {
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
    for (const QRectF& box : boxes) {
        early.push_back(Result{{}, true, Pt{box.center().x(), box.bottom()}});
    }
    return early;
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
    for (const QRectF& box : boxes) {
        followers.emplace_back(QRectF(box.x() * W, box.y() * H, box.width() * W, box.height() * H), coast);
    }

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
                if (!follower.lost) {
                    follower.lose();
                }
            }
            break;
        }
        previous = thumbnail;
        for (Follower& follower : followers) {
            if (!follower.lost) {
                follower.step(*frame, n);
            }
        }
        ++n;
        if (n % progressEvery == 0) {
            report(std::min(1.0, (picture->time - start) / std::max(until - start, 0.01)));
        }
        if (std::all_of(followers.begin(), followers.end(), [](const Follower& f) { return f.lost; })) {
            break;
        }
    }
    report(1);

    std::vector<Result> results;
    for (Follower& follower : followers) {
        if (!started) {
            results.push_back(Result{});
            continue;
        }
        follower.trim();
        Result result;
        for (const QPointF& p : smoothed(follower.origin, follower.feet)) {
            result.feet.push_back(Pt{p.x() / W, p.y() / H});
        }
        result.lost = follower.lost;
        result.origin = Pt{follower.origin.x() / W, follower.origin.y() / H};
        results.push_back(std::move(result));
    }
    return results;
}

Result follow(const std::filesystem::path& clip, double start, double until, const QRectF& box,
              const Motion::Progress& progress, std::stop_token stop)
{
    return followAll(clip, start, until, {box}, progress, std::move(stop)).front();
}

} // namespace Tracker
