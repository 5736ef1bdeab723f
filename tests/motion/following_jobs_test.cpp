// The two following jobs on small clips made here: a runner on grass with a
// camera cut, a textured picture panning left, and a clip missing a frame.
#include "model/user_failure.h"
#include "motion/camera_path.h"
#include "motion/clip_frames.h"
#include "motion/tracker.h"
#include "platform/media/writer.h"
#include "support/clip_maker.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {

constexpr double fps = 25;

std::filesystem::path scratch(const std::string& name)
{
    const char* root = std::getenv("BV_TEST_TMP");
    auto dir = std::filesystem::path(root ? root : "/tmp") / "motion-jobs";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// A runner 8 by 30 pixels on grass, his feet at (60 + 2k, 140) in frame k;
// from frame `cut` on, another view (blue).
QImage runner(int k, int cut)
{
    QImage image(QSize(320, 180), QImage::Format_ARGB32_Premultiplied);
    if (k >= cut) {
        image.fill(qRgb(30, 60, 200));
        return image;
    }
    image.fill(qRgb(60, 140, 60));
    QPainter p(&image);
    p.fillRect(QRect(56 + 2 * k, 110, 8, 14), QColor(200, 30, 40));
    p.fillRect(QRect(56 + 2 * k, 124, 8, 16), QColor(20, 20, 20));
    return image;
}

// Smooth grey waves, shown two pixels further left in each frame (gently
// enough for the cut test); another view from frame `cut` on.
QImage panned(int k, int cut)
{
    QImage image(QSize(640, 360), QImage::Format_ARGB32_Premultiplied);
    if (k >= cut) {
        image.fill(qRgb(30, 60, 200));
        return image;
    }
    for (int y = 0; y < 360; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 640; ++x) {
            const double u = x + 2 * k;
            const int v = int(128 + 60 * std::sin(u / 13 + 1) * std::sin(y / 11.0) + 40 * std::sin(u / 7.3 + y / 9.1));
            row[x] = qRgb(v, v, v);
        }
    }
    return image;
}

template <typename Picture> std::filesystem::path clip(const std::string& name, int frames, Picture picture)
{
    auto file = scratch(name);
    media::VideoWriter writer(file, picture(0).size(), fps);
    for (int k = 0; k < frames; ++k) {
        writer.write(picture(k), k / fps);
    }
    writer.finish();
    return file;
}

const QRectF runnerBox(double x0) { return QRectF((x0 - 10) / 320, 108.0 / 180, 20.0 / 320, 34.0 / 180); }

} // namespace

TEST(FollowingJobs, ARunnerIsFollowedUpToTheCut)
{
    const auto file = clip("runner.mp4", 50, [](int k) { return runner(k, 40); });
    double last = -1;
    // Start at frame 10, where his feet are at x = 80.
    const auto result = Tracker::follow(file, 0.4, 1.9, runnerBox(80), [&](double v) { last = v; });
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(result.lost);
    ASSERT_EQ(result.feet.size(), 29u); // frames 11 to 39
    EXPECT_NEAR(result.origin.x * 320, 80, 1);
    // Smoothing leans back by up to 1.3 pixels at the last foot, where it has no later neighbours.
    for (std::size_t i = 0; i < result.feet.size(); ++i) {
        EXPECT_NEAR(result.feet[i].x * 320, result.origin.x * 320 + 2 * double(i + 1), 2) << i;
        EXPECT_NEAR(result.feet[i].y * 180, result.origin.y * 180, 1) << i;
    }

    // A window that ends right after the start frame follows nothing.
    const auto none = Tracker::follow(file, 0.4, 0.41, runnerBox(80), {});
    EXPECT_TRUE(none.feet.empty());
    EXPECT_FALSE(none.lost);
    EXPECT_NEAR(none.origin.x * 320, 80, 1);
}

TEST(FollowingJobs, TrackerRefusalsAndCancelling)
{
    EXPECT_TRUE(Tracker::followAll("/no/such/clip.mp4", 0, 1, {}, {}).empty());
    try {
        Tracker::follow("/no/such/clip.mp4", 0, 1, runnerBox(80), {});
        FAIL() << "a missing clip was followed";
    } catch (const UserFailure& failure) {
        EXPECT_STREQ(failure.what(), "Couldn't read the clip to follow the player.");
    }
    const auto file = clip("runner-short.mp4", 20, [](int k) { return runner(k, 100); });
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Tracker::follow(file, 0.2, 0.7, runnerBox(68), {}, stop.get_token()), Motion::Cancelled);
    EXPECT_THROW(CameraPath::analyse(file, 0.2, 0.7, {}, stop.get_token()), Motion::Cancelled);
}

TEST(FollowingJobs, TheCameraIsFollowedFrameByFrameUpToTheCut)
{
    const auto file = clip("pan.mp4", 40, [](int k) { return panned(k, 30); });

    // From frame 10 to frame 25: one row for each of frames 11 to 25.
    const auto rows = CameraPath::analyse(file, 0.4, 1.0, {});
    ASSERT_EQ(rows.size(), 15u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Pt moved = CameraPath::apply(rows[k], Pt{0.5, 0.5});
        EXPECT_NEAR(moved.x * 640, 320 - 2 * double(k + 1), 0.3) << k;
        EXPECT_NEAR(moved.y * 360, 180, 0.3) << k;
    }
    // Asked for longer, it stops at the cut: frames 11 to 29.
    EXPECT_EQ(CameraPath::analyse(file, 0.4, 5, {}).size(), 19u);

    try {
        CameraPath::analyse("/no/such/clip.mp4", 0, 1, {});
        FAIL() << "a missing clip was followed";
    } catch (const UserFailure& failure) {
        EXPECT_STREQ(failure.what(), "Couldn't read the clip to follow the camera.");
    }
}

TEST(FollowingJobs, AMissingFrameStillGivesOnePictureAGridStep)
{
    // Frame 5 is missing, so frame 4 is shown for two frame times; an extra
    // frame between 9 and 10 keeps the clip's average rate at 25.
    const auto file = scratch("gap.mp4");
    {
        media::VideoWriter writer(file, QSize(64, 48), fps);
        for (int k = 0; k < 12; ++k) {
            if (k != 5) {
                writer.write(ClipMaker::picture(QSize(64, 48), k), k / fps);
            }
            if (k == 9) {
                writer.write(ClipMaker::picture(QSize(64, 48), 20), 9.5 / fps);
            }
        }
        writer.finish();
    }
    const std::vector<std::pair<double, int>> written{{0, 0},    {0.04, 1}, {0.08, 2}, {0.12, 3},  {0.16, 4}, {0.24, 6},
                                                      {0.28, 7}, {0.32, 8}, {0.36, 9}, {0.38, 20}, {0.40, 10}};
    // The grid is the clip's own rate (its average, with the frame missing).
    Motion::GridFrames frames(file, 0.12, 0.32, 0);
    const double rate = frames.info().fps;
    std::vector<int> shown, expected;
    double first = -1, last = -1;
    while (auto frame = frames.next()) {
        shown.push_back(ClipMaker::indexOf(frame->image));
        const double g = frame->time;
        EXPECT_NEAR(g * rate, std::round(g * rate), 1e-9);
        int index = 0;
        for (const auto& [t, k] : written) {
            if (t <= g + 1e-9) {
                index = k;
            }
        }
        expected.push_back(index);
        first = first < 0 ? g : first;
        last = g;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_GE(shown.size(), 5u);
    // From the grid time nearest the start to the last one before the end.
    EXPECT_TRUE(first >= 0.12 - 0.5 / rate && first - 1 / rate < 0.12 - 0.5 / rate) << first;
    EXPECT_TRUE(last <= 0.32 + 0.25 / rate && last + 1 / rate > 0.32 + 0.25 / rate) << last;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 5), 0);
}
