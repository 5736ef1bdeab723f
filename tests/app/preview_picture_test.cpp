// The picture a coach sees on a real X11 display managed by openbox when the
// preview stops, when it arrives at a freeze, and when the program opens a
// project as it launches. The clips' frames carry their index as a grid of
// blocks; a thread of the test reads the screen through a connection of its
// own every few milliseconds, whatever the window's thread is doing, so the
// test tells which frame was up and from when.
#include "app/app_delegate.h"

#include "model/drawing.h"
#include "model/settings.h"
#include "platform/files/defaults_store.h"
#include "platform/files/project_file.h"
#include "selftest/sample_freeze.h"
#include "support/clip_maker.h"
#include "support/scratch.h"
#include "support/screen_watch.h"
#include "views/canvas/canvas_view.h"
#include "views/panel/inspector.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double fps = 25;
// A picture of this clip's size is what a camera writes, and what a still
// takes its time to decode and scale.
const QSize clipSize(1280, 720);
// The drawing that shows whether a pause's drawings are painted: a caption
// in a colour no frame of the clips holds.
constexpr const char* drawingColour = "#ff00ff";

using ScreenWatch::seconds;

class LivePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run on X11";
        folder_ =
            support::freshFolder("preview_picture", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        qputenv("XDG_CONFIG_HOME", QString::fromStdString((folder_ / "config").string()).toUtf8());
        qputenv("XDG_DATA_HOME", QString::fromStdString((folder_ / "data").string()).toUtf8());
        Defaults::remove("VellWindow");
    }

    void TearDown() override { delegate.reset(); }

    void launch(std::optional<fs::path> open = std::nullopt)
    {
        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        delegate->noteRecentDocuments = false;
        delegate->openOnLaunch = std::move(open);
        delegate->launch();
    }

    fs::path clip(int frames) const
    {
        const fs::path file = folder_ / "clip.mp4";
        ClipMaker::make(file, ClipMaker::Spec{clipSize, fps, frames});
        return file;
    }

    // The picture's place on the screen, in the screen's pixels, inside its
    // edges (which the scaling blurs).
    QRect pictureOnScreen() const
    {
        CanvasView* canvas = delegate->canvas();
        const QRect inside = canvas->frameRect().adjusted(4, 4, -4, -4).toRect();
        const double dpr = canvas->devicePixelRatioF();
        const QPoint global = canvas->mapToGlobal(inside.topLeft());
        return {QPoint(int(global.x() * dpr), int(global.y() * dpr)), inside.size() * dpr};
    }

    // A widget's place on the screen, in the screen's pixels.
    static QRect onScreen(const QWidget* widget)
    {
        const double dpr = widget->devicePixelRatioF();
        const QPoint global = widget->mapToGlobal(QPoint(0, 0));
        return {QPoint(int(global.x() * dpr), int(global.y() * dpr)), widget->size() * dpr};
    }

    // Opens `file`, shows it and waits for the picture at `time` on screen.
    void openAt(const fs::path& file, const std::vector<Pause>& pauses, double time)
    {
        launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
        delegate->open(file);
        Editor& editor = delegate->editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.duration() > 0; }));
        editor.mutate(std::nullopt, [&](Project& p) { p.pauses = pauses; });
        editor.seek(time, true);
        delegate->canvas()->setFocus();
        ScreenWatch::Watch watch(pictureOnScreen());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto seen = watch.seen();
            return !seen.empty() && seen.back().index == int(std::lround(time * fps));
        }));
    }

    std::unique_ptr<AppDelegate> delegate;
    fs::path folder_;
};

std::string shown(const std::vector<ScreenWatch::Seen>& seen, double origin)
{
    std::string said;
    int last = -2;
    bool drawn = false;
    for (const ScreenWatch::Seen& s : seen) {
        if (s.index == last && !s.magenta == !drawn) continue;
        drawn = s.magenta;
        char line[64];
        std::snprintf(line, sizeof line, "%+.3f s: %d%s\n", s.at - origin, s.index, s.magenta ? " drawn" : "");
        said += line;
        last = s.index;
    }
    return said;
}

} // namespace

TEST_F(LivePicture, AStopShowsTheFrameItStoppedOnAtOnce)
{
    // Stopped after a freeze (whose still the editor held last), again after
    // that stop, and at the clip's end: from the moment of the stop the
    // picture never goes back to an older frame, and it comes to rest on the
    // frame the editor stands on.
    const fs::path file = clip(150);
    ASSERT_NO_FATAL_FAILURE(openAt(file, {Pause(1.0, 0.5)}, 0));
    Editor& editor = delegate->editor();
    ScreenWatch::Watch watch(pictureOnScreen());
    const auto stopped = [&](double pressed, const char* what) {
        SCOPED_TRACE(what);
        const int frame = int(std::lround(editor.time() * fps));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto seen = watch.seen();
            return seen.back().at > seconds(Clock::now()) - 0.01 && seen.back().index == frame;
        }));
        // The picture settled: a still on its way would have come by now.
        QTest::qWait(400);
        const auto before = watch.seen();
        const std::vector<ScreenWatch::Seen> seen = watch.since(pressed);
        std::printf("%s, on frame %d:\n%s", what, frame, shown(seen, pressed).c_str());
        ASSERT_FALSE(seen.empty());
        int last = -1;
        for (const auto& s : before)
            if (s.at < pressed && s.index >= 0) last = s.index;
        const auto back = std::find_if(seen.begin(), seen.end(), [&](const ScreenWatch::Seen& s) {
            const bool older = s.index >= 0 && (s.index < last || s.index > frame);
            last = std::max(last, s.index);
            return older;
        });
        EXPECT_EQ(back, seen.end()) << "frame " << back->index << " came " << back->at - pressed << " s after the stop";
        EXPECT_EQ(seen.back().index, frame);
    };
    for (const double at : {2.2, 3.4}) {
        QTest::keyClick(delegate->canvas(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.videoMoving() && editor.time() >= at; }, 20000));
        const double pressed = seconds(Clock::now());
        QTest::keyClick(delegate->canvas(), Qt::Key_Space);
        ASSERT_FALSE(editor.playing());
        stopped(pressed, at < 3 ? "stopped after the freeze" : "stopped again");
    }
    QTest::keyClick(delegate->canvas(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.videoMoving() && editor.time() >= 5.2; }, 20000));
    const double pressed = seconds(Clock::now());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.playing(); }, 20000));
    stopped(pressed, "at the clip's end");
    EXPECT_EQ(std::lround(editor.time() * fps), 149);
}

TEST_F(LivePicture, TheFreezesFrameComesOnTime)
{
    // The sample freeze with its nine drawings, which come in after its first
    // moment, as a coach's freeze has them.
    const fs::path file = clip(100);
    Pause freeze = DevTools::samplePause(2.0);
    freeze.duration = 1.0;
    ASSERT_NO_FATAL_FAILURE(openAt(file, {freeze}, 0));
    Editor& editor = delegate->editor();
    std::optional<double> due;
    const int token = editor.player().addObserver([&](double t) {
        if (!due && t >= 2.0 - 0.5 / fps) due = seconds(Clock::now());
    });
    ScreenWatch::Watch watch(pictureOnScreen(), onScreen(delegate->inspector()));
    QTest::keyClick(delegate->canvas(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.previewClock().value_or(0) > 0.5; }, 20000));
    editor.player().removeObserver(token);
    watch.stop();
    ASSERT_TRUE(due);
    const std::vector<ScreenWatch::Seen> seen = watch.seen();
    std::printf("the clock reached the freeze at 0:\n%s", shown(seen, *due).c_str());
    const auto arrived =
        std::find_if(seen.begin(), seen.end(), [](const ScreenWatch::Seen& s) { return s.index == 50; });
    ASSERT_NE(arrived, seen.end());
    std::printf("the freeze's frame came %.0f ms after its moment\n", (arrived->at - *due) * 1000);
    // The side panel showing the freeze's controls takes longer than a frame
    // on a busy machine; the picture does not wait for it. Read just before
    // the panel, the freeze's frame showed while the panel still showed the
    // moving video's.
    const auto moving =
        std::find_if(seen.rbegin(), seen.rend(), [&](const ScreenWatch::Seen& s) { return s.at < *due; });
    ASSERT_NE(moving, seen.rend());
    EXPECT_EQ(arrived->beside, moving->beside) << "the picture came with the side panel, not before it";
}

TEST_F(LivePicture, AProjectOpenedAtLaunchShowsItsPictureBeforeItsDrawings)
{
    // A fresh process, as the program is when it launches, opening a project
    // at the sample freeze with a caption: their first painting (their fonts
    // among it) and the grass mask come after the picture, which shows as
    // soon as it is decoded.
    const fs::path file = clip(100);
    Project project(file.string(), Settings());
    project.pauses.push_back(DevTools::samplePause(2.0));
    project.pauses.back().drawings.emplace_back(Kind::text, drawingColour, std::vector<Pt>{{0.5, 0.5}}, "Press");
    const fs::path saved = folder_ / "match.bvell";
    ProjectFile::save(saved, {project}, 0);

    const double began = seconds(Clock::now());
    launch(saved);
    std::unique_ptr<ScreenWatch::Watch> watch;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!watch && delegate->window()->isVisible() && !delegate->canvas()->frameRect().isEmpty())
                watch = std::make_unique<ScreenWatch::Watch>(pictureOnScreen());
            const auto seen = watch ? watch->seen() : std::vector<ScreenWatch::Seen>{};
            return !seen.empty() && seen.back().magenta;
        },
        20000));
    watch->stop();
    const std::vector<ScreenWatch::Seen> seen = watch->seen();
    std::printf("from the launch:\n%s", shown(seen, began).c_str());
    const auto picture =
        std::find_if(seen.begin(), seen.end(), [](const ScreenWatch::Seen& s) { return s.index >= 0; });
    const auto drawn = std::find_if(seen.begin(), seen.end(), [](const ScreenWatch::Seen& s) { return s.magenta; });
    ASSERT_NE(picture, seen.end()) << "the picture never showed without its drawings";
    EXPECT_EQ(picture->index, 50) << "the freeze's frame";
    EXPECT_LT(picture - seen.begin(), drawn - seen.begin()) << "the picture waited for its drawings";
    std::printf("the picture showed %.3f s after the launch, its drawings %.3f s after it\n", picture->at - began,
                drawn->at - picture->at);
}
