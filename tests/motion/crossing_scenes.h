#pragma once

// Crossings and crowds, painted frame by frame: the grainy 1080p50 of the
// sample match's pitch seen by its camera, compressed into a clip, or its
// pictures at the analysis size made in memory, the followed players in red and
// everyone else in red (teammates) or blue (opponents), each on a straight
// line at a steady pace. Every foot is known at every instant, so what the
// follower makes of a clip can be measured against the truth.
#include "motion/tracker.h"
#include "selftest/sample_match.h"
#include "selftest/tracking_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace Crossings {

inline constexpr double start = 0.1; // the pause the followers start from
// Picture units of 1280 the followed feet may stray from his own.
inline constexpr double footAllowed = 8;

struct Runner {
    Pt meet;     // where he is at the scene's meeting time, pitch metres
    Pt velocity; // metres a second
    bool opponent = false;
    bool followed = false;
    // From this time (seconds) others stand over him in the picture for
    // longer than a player is carried unseen: he must be followed up to it,
    // and after it his track may end, but never go on with someone else.
    double coveredFrom = 0;
};

struct Scene {
    std::string name;
    std::vector<Runner> runners;
    double meet = 0;    // seconds
    double seconds = 0; // the clip's length
    double pan = 0;     // picture units a second the camera turns to the right
};

inline Pt footAt(const Runner& r, double meet, double t)
{
    return {r.meet.x + r.velocity.x * (t - meet), r.meet.y + r.velocity.y * (t - meet)};
}

// Where a pitch point shows at t, in picture units.
inline QPointF shown(const Scene& s, Pt ground, double t)
{
    return DevTools::picture(ground).value_or(QPointF()) - QPointF(s.pan * t, 0);
}

// Two on parallel lines through `meet` in the direction (dx, dy), running at
// each other at `pace`; the other `nearer` metres nearer the camera
// (negative: farther), in his own kit or the followed player's.
inline Scene pair(std::string name, Pt meet, Pt direction, double pace, double nearer, bool opponent)
{
    const double n = std::hypot(direction.x, direction.y);
    const Pt v{pace * direction.x / n, pace * direction.y / n};
    // They set off about 1.3 m from the meeting point and walk as far past it.
    const double meetAt = pace > 3 ? 0.9 : start + 1.3 / pace;
    return Scene{std::move(name),
                 {Runner{meet, v, false, true}, Runner{{meet.x, meet.y + nearer}, {-v.x, -v.y}, opponent, false}},
                 meetAt,
                 2 * meetAt,
                 0};
}

struct Line {
    const char* name;
    Pt meet;
    Pt direction;
};
struct Pace {
    const char* name;
    double metresASecond;
};

// The table: both kits, 0.5, 1.0 and 1.7 m nearer and farther, at a run and
// at a brisk and a slow walk along lines across the pitch; then crowds.
inline std::vector<Scene> table()
{
    const Line along{"along", {82, 30}, {1, 0}};
    const Line lines[] = {along, {"diagonal", {72, 22}, {1, 0.5}}, {"wing", {90, 48}, {1, -0.3}}};
    const Pace run{"run", 4}, brisk{"brisk", 1.8}, slow{"slow", 1.1};
    std::vector<Scene> scenes;
    for (const bool opponent : {true, false}) {
        for (const double nearer : {0.5, 1.0, 1.7, -0.5, -1.0, -1.7}) {
            const std::string who = opponent ? "opponent" : "teammate";
            const std::string where = std::to_string(int(std::abs(nearer))) + "_"
                + std::to_string(int(std::lround(std::abs(nearer) * 10)) % 10) + "m_"
                + (nearer > 0 ? "nearer" : "farther");
            const std::string name = who + "_" + where;
            scenes.push_back(pair(name, along.meet, along.direction, run.metresASecond, nearer, opponent));
            for (const Pace& pace : {brisk, slow}) {
                for (const Line& line : lines) {
                    const std::string walk = name + "_" + pace.name + "_" + line.name;
                    scenes.push_back(pair(walk, line.meet, line.direction, pace.metresASecond, nearer, opponent));
                }
            }
        }
    }

    // A bunch, as at a corner: three teammates, every one followed, walk
    // into a bunch where an opponent stands, and out of it. The third walks
    // slowly towards the camera: at 0.4 s the first one's head comes over his
    // legs, then the first and the second walk past in front of him, and he
    // stands apart again only after 2.3 s, far beyond the coast limit.
    const double bunchMeet = start + 1.2;
    scenes.push_back(Scene{"crowd_four_bunched",
                           {Runner{{93, 40}, {1.2, 0}, false, true}, Runner{{93.3, 40.5}, {-1.3, 0}, false, true},
                            Runner{{92.7, 39.4}, {0, 1}, false, true, 0.4}, Runner{{93.6, 39.9}, {0, 0}, true, false}},
                           bunchMeet,
                           2 * bunchMeet,
                           0});
    // A teammate crosses close in front while the camera pans after them.
    Scene panning = pair("crowd_teammate_while_panning", {82, 30}, {1, 0}, 1.8, 0.5, false);
    panning.pan = 60;
    scenes.push_back(panning);
    // Two teammates cross him at once, one in front and one behind.
    Scene both = pair("crowd_teammates_in_front_and_behind", {82, 30}, {1, 0}, 1.8, 0.6, false);
    both.runners.push_back(Runner{{82, 29.3}, {-1.5, 0.2}, false, false});
    scenes.push_back(both);
    // A chain drawn over two players, each crossed at once: a teammate
    // passes in front of the one, an opponent behind the other.
    Scene chain = pair("crowd_chain_of_two_crossed", {82, 30}, {1, 0}, 1.8, 0.5, false);
    chain.runners.push_back(Runner{{84, 24}, {1.8, 0}, false, true});
    chain.runners.push_back(Runner{{84, 23.3}, {-1.8, 0}, true, false});
    scenes.push_back(chain);
    return scenes;
}

// Frame k of the scene, painted over a picture of the clip's canvas or of the
// analysis size.
inline std::function<void(QImage&, int)> painting(const Scene& s)
{
    return [s](QImage& image, int k) {
        const double t = double(k) / TrackerTest::fps;
        std::vector<std::pair<Pt, QColor>> runners;
        for (const Runner& r : s.runners) {
            runners.emplace_back(footAt(r, s.meet, t), r.opponent ? TrackerTest::blue() : TrackerTest::red());
        }
        TrackerTest::paintRunners(image, t, QPointF(s.pan * t, 0), runners);
    };
}

inline int frameCount(const Scene& s) { return int(std::lround(s.seconds * TrackerTest::fps)); }

inline void writeClip(const Scene& s, const std::filesystem::path& file,
                      media::Compression compression = TrackerTest::clipCompression)
{
    TrackerTest::writeClip(file, frameCount(s), painting(s), compression);
}

// The scene's frames painted in memory at the analysis size, read as a
// clip's decoded pictures are.
inline Motion::GridFrames::Source paintedFrames(const Scene& s)
{
    return TrackerTest::paintedFrames(frameCount(s), DevTools::size, painting(s));
}

// How one followed player came out: frames followed of those in the window,
// the worst and mean distance of his followed feet from his own, and the
// frames he must be followed for.
struct Outcome {
    int followed = 0;
    int frames = 0;
    double worst = 0;
    double mean = 0;
    int owed = 0;
};

// A coach's 1.2 by 2 m box standing on every followed runner at the start,
// as picture fractions.
inline std::vector<QRectF> boxes(const Scene& s)
{
    std::vector<QRectF> out;
    for (const Runner& r : s.runners) {
        if (!r.followed) {
            continue;
        }
        const Pt ground = footAt(r, s.meet, start);
        const QPointF foot = shown(s, ground, start);
        const double scale = DevTools::scale(ground);
        const double w = 1.2 * scale, h = 2 * scale;
        out.emplace_back((foot.x() - w / 2) / DevTools::size.width(), (foot.y() - h) / DevTools::size.height(),
                         w / DevTools::size.width(), 1.06 * h / DevTools::size.height());
    }
    return out;
}

// How each followed runner came out of following from his box().
inline std::vector<Outcome> judge(const Scene& s, const std::vector<Tracker::Result>& results)
{
    std::vector<Runner> followed;
    std::copy_if(s.runners.begin(), s.runners.end(), std::back_inserter(followed),
                 [](const Runner& r) { return r.followed; });
    const int frames = int(std::lround((s.seconds - start) * TrackerTest::fps)) - 1;
    std::vector<Outcome> outcomes;
    for (std::size_t k = 0; k < results.size(); ++k) {
        const Tracker::Result& result = results[k];
        const QPointF foot = shown(s, footAt(followed[k], s.meet, start), start);
        Outcome o{int(result.feet.size()), frames};
        // The frames before the one he is first covered in.
        o.owed = followed[k].coveredFrom > 0
            ? int(std::lround((followed[k].coveredFrom - start) * TrackerTest::fps)) - 1
            : frames - 1;
        double sum = 0;
        for (std::size_t i = 0; i < result.feet.size(); ++i) {
            const double t = start + double(i + 1) / TrackerTest::fps;
            const QPointF truth = shown(s, footAt(followed[k], s.meet, t), t) - foot;
            const Pt f = result.feet[i];
            const double off = std::hypot((f.x - result.origin.x) * DevTools::size.width() - truth.x(),
                                          (f.y - result.origin.y) * DevTools::size.height() - truth.y());
            o.worst = std::max(o.worst, off);
            sum += off;
        }
        o.mean = result.feet.empty() ? 0 : sum / double(result.feet.size());
        outcomes.push_back(o);
    }
    return outcomes;
}

// Every followed runner stays on his feet for the frames he is owed, and
// what each came to is recorded and printed.
inline void expectOnHisFeet(const Scene& s, const std::vector<Outcome>& outcomes)
{
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        const Outcome& o = outcomes[k];
        const std::string who = "player " + std::to_string(k + 1);
        testing::Test::RecordProperty(who + " worst_px", std::to_string(o.worst));
        testing::Test::RecordProperty(who + " mean_px", std::to_string(o.mean));
        testing::Test::RecordProperty(who + " frames", std::to_string(o.followed));
        std::cout << s.name << ", " << who << ": followed " << o.followed << " of " << o.frames << " frames, worst "
                  << o.worst << " px of 1280, mean " << o.mean << "\n";
        EXPECT_GE(o.followed, o.owed) << who;
        EXPECT_LT(o.worst, footAllowed) << who;
    }
}

inline void PrintTo(const Scene& s, std::ostream* out) { *out << s.name; }

} // namespace Crossings
