/*
 * Runs the player tracker and the camera follower on a synthetic clip and measures both against
 * positions known for each frame. The clip is written first, then followed twice from the same
 * freeze towards a time beyond the camera cut, so stopping at the cut is tested as well. If the
 * clip cannot be made or the tracker throws, the run ends with 1; a camera failure leaves no rows,
 * and the frame count check then fails.
 */
#include "motion/camera_path.h"
#include "motion/tracker.h"
#include "selftest/motion_tests.h"
#include "selftest/report.h"
#include "selftest/sample_match.h"
#include "selftest/tracking_clip.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <vector>

namespace TrackerTest {

namespace {

// Frames strictly between the freeze and the cut.
constexpr int followable = int((cutAt - pauseAt) * fps) - 1;
// Following is asked to go on past the cut, so it must stop there by itself.
constexpr double followTo = length - 0.1;
// A foot at most this far (picture units) from the truth, and the camera's
// points at most this far, count as followed.
constexpr double footError = 12;
constexpr double cameraTolerance = 8;
// Seconds the tracker may take for the 4 s of clip up to the cut.
constexpr double budget = 15;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Scales the fractions to picture units before measuring, as width and height differ: an error of
// 0.01 is 12.8 units across but 7.2 down.
double units(Pt a, Pt b)
{
    return std::hypot((a.x - b.x) * DevTools::size.width(), (a.y - b.y) * DevTools::size.height());
}

} // namespace

int run(const std::filesystem::path& folder, std::ostream& out)
{
    DevTools::Report report(out);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    const auto clip = folder / "tracker-clip.mp4";
    try {
        makeClip(clip);
    } catch (const std::exception& error) {
        report.stepFailed("making the clip", error.what());
        return 1;
    }
    // At 3 s the red target and the blue runner are both at x = 90 on the pitch, so this still
    // shows the crossing itself.
    frame(3).save(QString::fromStdString((folder / "crossing.png").string()), "PNG");

    const Pt t1 = truth(pauseAt);
    const double s = DevTools::scale(Pt{80, 30});
    // The box is 1.2 m wide and 2 m high at the target's place, reaching 0.12 m below the foot. No
    // zoom enters the sizes because it is still 1 at the freeze.
    const double bw = 1.2 * s / DevTools::size.width(), bh = 2 * s / DevTools::size.height();
    const QRectF box(t1.x - 0.5 * bw, t1.y - bh, bw, 1.06 * bh);

    auto began = std::chrono::steady_clock::now();
    Tracker::Result result;
    try {
        result = Tracker::follow(clip, pauseAt, followTo, box, {});
    } catch (const std::exception& error) {
        report.stepFailed("following", error.what());
        return 1;
    }
    const double elapsed = seconds(began);
    const int n = int(result.feet.size());
    double worst = 0, sum = 0;
    // Foot 0 belongs to the frame after the freeze, at 1.02 s, and foot 198 to 4.98 s, the last
    // before the cut. Later feet have no part in the error.
    for (int i = 0; i < n && i < followable; ++i) {
        const double t = pauseAt + double(i + 1) / fps;
        const Pt f = result.feet[std::size_t(i)];
        // Removes the gap between the tracker's origin and the true foot, so only drift since the
        // freeze counts. An origin 0.01 too far right moves each foot 0.01 left.
        const Pt shifted{f.x + t1.x - result.origin.x, f.y + t1.y - result.origin.y};
        const double error = units(shifted, truth(t));
        worst = std::max(worst, error);
        sum += error;
    }
    // Divides by the number of feet summed, at most 199; with none the divisor is 1 and the mean
    // 0.
    const double mean = sum / std::min(std::max(n, 1), followable);
    report.info(DevTools::format("followed %d frames (cut after %d), worst %.1f px, mean %.1f px of 1280, %.1f s", n,
                                 followable, worst, mean, elapsed));
    // Together with the next check this accepts 197 to 200 feet.
    report.check(n >= followable - 2,
                 DevTools::format("keeps following through the crossing and the pan, up to the cut (%d of %d frames)",
                                  n, followable));
    report.check(n <= followable + 1, "stops at the camera cut");
    report.check(worst < footError, DevTools::format("stays on the same player's feet (worst %.1f px of 1280)", worst));
    report.check(elapsed < budget,
                 DevTools::format("quick enough (%.1f s for %.1f s of 1080p50)", elapsed, cutAt - pauseAt));

    began = std::chrono::steady_clock::now();
    std::vector<CameraRow> rows;
    try {
        rows = CameraPath::analyse(clip, pauseAt, followTo, {});
    } catch (const std::exception&) {
        rows.clear(); // no camera path: the checks below say so
    }
    const double cameraTime = seconds(began);
    const int m = int(rows.size());
    const CameraError camera = cameraError(rows, followable);
    const double cameraWorst = camera.worst;
    report.info(DevTools::format("camera: %d frames, worst %.1f px, mean %.1f px of 1280, %.1f s", m, camera.worst,
                                 camera.mean, cameraTime));
    report.check(m >= followable - 2 && m <= followable + 1,
                 DevTools::format("follows the camera up to the cut (%d of %d frames)", m, followable));
    report.check(cameraWorst < cameraTolerance,
                 DevTools::format("drawings stay on the grass as the camera pans and zooms (worst %.1f px of 1280)",
                                  cameraWorst));
    return report.result();
}

} // namespace TrackerTest
