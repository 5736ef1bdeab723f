/*
 * Checks two effects by painting or computing them and comparing with known positions in generated
 * pictures. The first half paints a moved player's replay over one sample frame at four moments
 * and probes shirt colours at the start, on the way and at the end of the run. The second half
 * makes a clip with a moving camera, follows it with CameraPath, and measures how far a zone
 * drifts from its true place on the grass until the camera cuts. Pictures for looking at are saved
 * along the way, and the count of failed checks is not touched by the stills at the end.
 */
#include "editor/composition.h"
#include "motion/camera_path.h"
#include "platform/graphics/context.h"
#include "platform/media/extractor.h"
#include "render/ground/polyline.h"
#include "render/players/grass_mask.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "selftest/motion_tests.h"
#include "selftest/report.h"
#include "selftest/sample_match.h"
#include "selftest/tracking_clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace EffectsTest {

namespace {

using DevTools::format;

// The replay half: a red player on the sample freeze at 2 s runs a 15.9 m path.
constexpr double replayAt = 2.0;
constexpr int replayPlayer = 1;
// Parts of the run time at which the replay is painted. The checks below pick pictures by index: 2
// is 60 % of the way through, 3 is the arrival.
constexpr std::array<double, 4> shares{0, 0.3, 0.6, 1.0};
// Seconds into the freeze when the run starts in the pictures.
constexpr double runStart = 0.4;
// Two probes differ when their red, green and blue differ by this much in all.
constexpr int changed = 61;

// The stay-on-pitch half: a zone and an arrow on the grass of the tracking clip.
constexpr Pt zoneFar{88.5, 24}, zoneNear{99.5, 44};
constexpr double zoneError = 6; // picture units

using Probe = std::array<int, 4>;

// Points outside the image are clamped to its edge, so a probe always reads a real pixel.
Probe pixel(const QImage& image, QPointF at)
{
    const int x = std::clamp(int(std::floor(at.x())), 0, image.width() - 1);
    const int y = std::clamp(int(std::floor(at.y())), 0, image.height() - 1);
    const QRgb c = image.pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
}

std::string text(const Probe& p) { return format("[%d, %d, %d, %d]", p[0], p[1], p[2], p[3]); }

// Alpha is left out; the sum runs from 0 to 765 and is held against `changed`.
int difference(const Probe& a, const Probe& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// 70 % of the way up a 1.82 m player standing at g, in picture units.
QPointF shirtPoint(Pt g)
{
    // The height in metres is turned into pixels by the scale at g, and y grows downwards, so it
    // is subtracted.
    const QPointF q = DevTools::picture(g).value_or(QPointF());
    return {q.x(), q.y() - 0.7 * 1.82 * DevTools::scale(g)};
}

// The picture starts transparent, so with no frame only the drawings would cover it.
QImage paint(const QImage* frame, const Pause& pause, const QImage* mask, std::optional<double> clock, bool frozen)
{
    QImage picture(DevTools::size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    gfx::Context ctx(picture);
    Renderer::draw(ctx,
                   {.frame = frame,
                    .size = QSizeF(DevTools::size),
                    .pause = pause,
                    .mask = mask,
                    .clock = clock,
                    .broadcast = true,
                    .frozen = frozen});
    return picture;
}

void save(const QImage& picture, const std::filesystem::path& file)
{
    picture.save(QString::fromStdString(file.string()), "PNG"); // a picture that cannot be written is left out
}

// The offsets are in metres on the pitch, not in picture units.
Pt plus(Pt a, double dx, double dy) { return {a.x + dx, a.y + dy}; }

} // namespace

int run(const std::filesystem::path& folder, std::ostream& out)
{
    DevTools::Report report(out);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    // ---- A moved player's replay
    const QImage background = DevTools::sampleFrame(replayAt);
    const std::optional<QImage> mask = GrassMask::make(background);
    const Pt f = DevTools::foot(DevTools::players()[replayPlayer], replayAt);
    // Straight legs of about 5.8, 5.1 and 5.0 m.
    const std::vector<Pt> path{f, plus(f, 5, 3), plus(f, 10, 2), plus(f, 13, -2)};
    std::vector<Pt> points;
    points.reserve(path.size());
    for (const Pt& g : path) {
        // A Drawing holds its points as fractions of the picture, so the pitch points are
        // converted first.
        points.push_back(DevTools::fraction(g));
    }
    Drawing moved(Kind::moved, "#7fdcff", points);
    moved.style = "replay";
    Pause replay(replayAt, 8, DevTools::sampleCalibration());
    replay.drawings.push_back(moved);
    const Renderer::Scene scene = *Renderer::scene(replay, QSizeF(DevTools::size), true);
    const double T = Renderer::replayTime(&scene, moved);
    report.check(T > 2 && T < 5, format("a replay runs at running pace (%.1f s for about 14 m)", T));

    std::vector<double> share;
    // Eleven samples from 0 to 1. Equal neighbours count as sorted, so the run may pause but not
    // go back.
    for (int k = 0; k <= 10; ++k) {
        share.push_back(Renderer::runShare(scene, moved, k / 10.0));
    }
    report.check(std::is_sorted(share.begin(), share.end()) && share.front() == 0 && share.back() == 1,
                 "it moves steadily from start to finish");

    std::vector<QImage> pictures;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        // The last picture is taken a little after the run ends, within the pulse that follows.
        // With T = 3 the first three clocks are 0.4, 1.3 and 2.2, and the last is 3.4 plus 0.4 of
        // the pulse.
        const double clock = runStart + shares[i] * T + (shares[i] == 1 ? 0.4 * Renderer::replayPulse : 0);
        pictures.push_back(paint(&background, replay, mask ? &*mask : nullptr, clock, true));
        save(pictures.back(), folder / ("replay-" + std::to_string(i) + ".png"));
    }

    // The start of the path must still show a red shirt while the copy is on its way.
    const Probe stays = pixel(pictures[2], shirtPoint(f));
    report.check(stays[0] >= 151 && stays[1] < 120,
                 "the real player stays put during a replay (shirt " + text(stays) + ")");

    // runShare takes progress over the run and its pulse together, while picture 2 was painted 0.6
    // T into the run, so the time is divided by both. With T = 3 and a pulse of 1 that would be
    // 1.8 / 4 = 0.45.
    const double c = Renderer::runShare(scene, moved, 0.6 * T / (T + Renderer::replayPulse));
    const auto run = Renderer::movePath(scene, moved);
    // The share is turned into a distance along the path and then into a pitch point; without a
    // path, the start is used.
    const Pt g = run ? Renderer::point(*run, c * Renderer::length(*run)).value_or(f) : f;
    // The same spot is read with and without the replay painted, so what differs there comes from
    // the painting.
    const Probe before = pixel(background, shirtPoint(g)), during = pixel(pictures[2], shirtPoint(g));
    report.check(difference(before, during) >= changed,
                 "the copy is running along the path (" + text(before) + " → " + text(during) + ")");
    const Probe end = pixel(background, shirtPoint(path.back())), arrived = pixel(pictures[3], shirtPoint(path.back()));
    report.check(difference(end, arrived) >= changed,
                 "it arrives at the end of the path (" + text(end) + " → " + text(arrived) + ")");

    // ---- Drawings that stay on the pitch
    const auto clip = folder / "camera-clip.mp4";
    try {
        TrackerTest::makeClip(clip);
    } catch (const std::exception& error) {
        report.stepFailed("making the clip", error.what());
        // The second half works on this clip throughout, so there is nothing left to check without
        // it.
        return 1;
    }
    const double at = TrackerTest::pauseAt;
    const double fps = TrackerTest::fps;
    Pause freeze(at, 3, DevTools::sampleCalibration());
    // The corner order, far then near, must match `grass` in the loop below, which pairs them by
    // index.
    Drawing zone(Kind::zone, "#c8f03a", {DevTools::fraction(zoneFar), DevTools::fraction(zoneNear)});
    zone.fill = "stripes";
    zone.edge = "dashed";
    Drawing arrow(Kind::arrow, "#ffe14d",
                  {DevTools::fraction({80, 30}), DevTools::fraction({90, 34}), DevTools::fraction({98, 33})});
    arrow.straight = false;
    freeze.drawings = {zone, arrow};
    // The checks below expect -1 to last until the camera cut, a positive value to last that many
    // seconds, and 0 to show nothing after the freeze.
    freeze.stickFor = -1;
    try {
        freeze.camera = CameraPath::analyse(clip, at, TrackerTest::length - 0.1, {});
    } catch (const std::exception&) {
        freeze.camera.clear(); // no rows: the checks below say so
    }
    Project project(clip.string());
    project.pauses = {freeze};
    // The project is captured by reference, so later changes to stickFor take effect in the next
    // call.
    const auto overlay = [&](double t) { return overlays(project, t, fps, TrackerTest::length); };

    int shown = 0;
    // This stays 0 if no frame is measured, so the drift check means something only together with
    // the count in `shown`.
    double worst = 0;
    // Starts at 1, the first frame after the freeze, since i = 0 would be the freeze itself.
    for (std::size_t i = 1; i <= freeze.camera.size(); ++i) {
        const double t = at + double(i) / fps;
        const auto o = overlay(t);
        if (!o) {
            continue;
        }
        const auto s = Renderer::scene(*o, QSizeF(DevTools::size), true);
        if (!s) {
            continue;
        }
        const auto z =
            std::find_if(o->drawings.begin(), o->drawings.end(), [](const Drawing& d) { return d.kind == Kind::zone; });
        if (z == o->drawings.end() || z->points.size() < 2) {
            continue;
        }
        ++shown;
        const std::array<Pt, 2> grass{zoneFar, zoneNear};
        for (std::size_t k = 0; k < 2; ++k) {
            // The zone's point goes to the pitch and back to pixels through the scene of this
            // moment, and is then compared with where the clip really shows that grass.
            const auto ground = s->ground(z->points[k]);
            const auto seen = ground ? s->pixel(*ground) : std::nullopt;
            if (seen) {
                const QPointF truth = TrackerTest::truthPixel(grass[k], t);
                worst = std::max(worst, std::hypot(seen->x() - truth.x(), seen->y() - truth.y()));
            }
        }
    }
    // Whole frames between the freeze and the cut, less one. At 25 fps with the cut 4 s later that
    // is 99, and 97 shown frames would pass.
    const int E = int((TrackerTest::cutAt - at) * fps) - 1;
    report.check(shown >= E - 2,
                 format("drawings stay on through the pan and zoom (%d of %d frames, then the camera cuts)", shown, E));
    report.check(worst < zoneError, format("they stay on the same grass (worst %.1f px of 1280)", worst));
    report.check(!overlay(TrackerTest::cutAt + 0.3), "they go at the camera cut");
    project.pauses.front().stickFor = 2;
    // Probes 0.1 s before and 0.3 s after the limit, which is counted from the freeze.
    report.check(overlay(at + 1.9) && !overlay(at + 2.3), "'stay on pitch' for 2 s ends after 2 s");
    project.pauses.front().stickFor = 0;
    report.check(!overlay(at + 1.0), "off: nothing stays after the freeze");

    // Puts back the unlimited setting; with the 0 from the last check, the still at 3 s would have
    // no drawings to show.
    project.pauses.front().stickFor = -1;
    try {
        media::FrameExtractor extractor(clip);
        for (const auto& [name, t] : {std::pair{"stay-0.png", at}, std::pair{"stay-3s.png", at + 3}}) {
            // Scaled to the size that paint() draws at, so that frame, mask and drawings line up.
            const QImage frame = extractor.extract(t, true).image.scaled(DevTools::size, Qt::IgnoreAspectRatio,
                                                                         Qt::SmoothTransformation);
            // At the freeze its own pause is painted; afterwards the drawings come from the
            // overlay for that time.
            const std::optional<Pause> shownPause = t == at ? std::optional(project.pauses.front()) : overlay(t);
            if (!shownPause) {
                continue; // the camera was not followed that far
            }
            const std::optional<QImage> frameMask = GrassMask::make(frame);
            save(paint(&frame, *shownPause, frameMask ? &*frameMask : nullptr, std::nullopt, false), folder / name);
        }
    } catch (const std::exception&) {
        // the stills are for looking at; the checks above stand without them
    }
    return report.result();
}

} // namespace EffectsTest
