/*
 * Exports a synthetic clip with one zoomed freeze and measures the resulting video: its length,
 * its sound, the silence during the freeze and how long the spotlight's track is. The sample clip
 * has to be written first, since both the project and the tracker read it; the tracked feet then
 * become the spotlight's track before the pause goes into the project. The stills are written out
 * for viewing and no check reads them. An exception ends the run as a failed step, and the checks
 * reported before it still count.
 */
#include "selftest/workflow_tests.h"

#include "export/exporter.h"
#include "motion/tracker.h"
#include "platform/media/info.h"
#include "selftest/report.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "selftest/sample_match.h"
#include "selftest/still_pictures.h"
#include "selftest/video_checks.h"

#include <QRectF>

#include <chrono>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

namespace DevTools {

namespace {

namespace fs = std::filesystem;

constexpr double freezeTime = 2.0;
constexpr double followUntil = 5.9;
constexpr double expectedLength = 13; // 6 s of clip and a 7 s freeze
constexpr double lengthTolerance = 0.15;
constexpr int shortestFollow = 61;

struct Still {
    double time;
    const char* name;
};
constexpr Still stills[] = {{1.0, "before"},    {2.2, "pause-start"}, {4.5, "pause-zoomed"},
                            {8.5, "pause-end"}, {10.0, "after"},      {12.5, "after-late"}};

} // namespace

int exportTest(const fs::path& folder, std::ostream& out)
{
    Report report(out);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path sample = fs::absolute(folder) / "sample.mp4";
    const fs::path exported = fs::absolute(folder) / "export.mp4";

    try {
        makeSampleWithSound(sample);

        Project project(sample.string());
        Pause pause = samplePause(freezeTime);
        pause.zoom = 2;
        pause.zoomCentre = {0.75, 0.55};

        // A box round the spotlit player: 1.2 m wide on his feet, from 2 m
        // above them to 0.1 m below.
        const Pt g = foot(players()[1], freezeTime);
        const QPointF p = picture(g).value_or(QPointF());
        const double s = scale(g);
        // In fractions of the picture, hence the divisions of pixels by its size.
        const QRectF box((p.x() - 0.6 * s) / size.width(), (p.y() - 2 * s) / size.height(), 1.2 * s / size.width(),
                         2.1 * s / size.height());
        const Tracker::Result followed = Tracker::follow(sample, freezeTime, followUntil, box, [](double) {});
        for (Drawing& drawing : pause.drawings) {
            if (drawing.kind == Kind::spotlight && !drawing.points.empty()) {
                // Moves the followed feet by the offset between the spotlight and the tracker's
                // origin, so that the track joins the drawing where it stands. With the drawing at
                // x 0.50 and the origin at 0.48, a foot at 0.53 goes in at 0.55.
                const Pt shift{drawing.points.front().x - followed.origin.x,
                               drawing.points.front().y - followed.origin.y};
                std::vector<Pt> track;
                for (const Pt& f : followed.feet) {
                    track.push_back({f.x + shift.x, f.y + shift.y});
                }
                drawing.tracks = {track};
                break;
            }
        }
        project.pauses = {pause};

        const auto began = std::chrono::steady_clock::now();
        Exporter::exportClip(project, exported, [](double) {});
        report.info(format("export took %.1f s",
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()));

        const media::Info info = media::probe(exported);
        report.check(std::abs(info.duration - expectedLength) < lengthTolerance,
                     format("length is clip + pause (13 s): %.2f s", info.duration));
        // A video without audio counts as 0 s and so fails the next check.
        const double sound = info.hasAudio ? info.audioDuration : 0;
        report.check(sound > 12, format("sound kept, running to the end (%.1f s)", sound));
        // Both ends lie well inside the freeze, clear of the clip's sound on either side.
        checkSilent(report, exported, 4, 6);
        const int n = int(followed.feet.size());
        report.check(n >= shortestFollow, "spotlight follows its player (" + std::to_string(n) + " frames)");

        std::vector<double> times;
        for (const Still& still : stills) {
            times.push_back(still.time);
        }
        const std::vector<QImage> pictures = stillsAt(exported, times);
        // Relies on the pictures coming back in the order of the times, which pairs each with its
        // name.
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            writePicture(pictures[i], folder / ("frame-" + std::string(stills[i].name) + ".png"));
        }
        report.note("PASS  frames written to " + folder.string());
    } catch (const std::exception& error) {
        report.stepFailed("export", error.what());
    }
    return report.result();
}

} // namespace DevTools
