// The canvas's picture rectangle, painting, hints, hit testing, the Edit
// menu and file drops.
#include "canvas_rig.h"

#include "render/scene.h"
#include "views/canvas/follow_overlay.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>

#include <map>
#include <string>

using canvas_test::CanvasRig;

TEST(CanvasView, PictureRectangleFitsTheFrameInsideTheMargin)
{
    struct Case {
        QSizeF view, frame;
        QRectF expected;
    };
    const Case cases[] = {
        {{1000, 700}, {1920, 1080}, {14, 76, 972, 548}},
        {{668, 388}, {320, 180}, {14, 14, 640, 360}},
        {{28, 400}, {1920, 1080}, {}},
        {{400, 28}, {1920, 1080}, {}},
        {{400, 400}, {0, 1080}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CanvasView::frameRect(c.view, c.frame), c.expected);
}

TEST(CanvasView, PaintsTheFrameAndDrawingsAtTheScreensPixelRatio)
{
    CanvasRig rig;
    // The picture fills its rectangle and the margin is the window colour,
    // whether the frame is shown larger or smaller than its own size.
    for (QSize view : {QSize(668, 388), QSize(228, 140)}) {
        rig.canvas->resize(view);
        const QRectF r = rig.canvas->frameRect();
        for (double dpr : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(view.width()) + " at " + std::to_string(dpr));
            QImage target(view * dpr, QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(dpr);
            rig.canvas->paint(target);
            EXPECT_EQ(target.pixelColor(int(5 * dpr), int(5 * dpr)), QColor(0x0D, 0x15, 0x12));
            // The clip's frames end in a red, green, blue and black key row.
            const QColor red =
                target.pixelColor(int((r.left() + 0.125 * r.width()) * dpr), int((r.top() + 0.875 * r.height()) * dpr));
            EXPECT_GT(red.red(), 180);
            EXPECT_LT(red.green(), 80);
        }
    }
    // A new frame replaces the kept one: frame 1 lights its lowest bit's block.
    rig.canvas->resize(228, 140);
    auto firstBlock = [&] {
        QImage target(228, 140, QImage::Format_ARGB32_Premultiplied);
        rig.canvas->paint(target);
        const QRectF r = rig.canvas->frameRect();
        return qGray(target.pixel(int(r.left() + 0.125 * r.width()), int(r.top() + 0.125 * r.height())));
    };
    EXPECT_LT(firstBlock(), 60);
    rig.editor->step(1);
    ASSERT_TRUE(fakes::waitFor([&] { return ClipMaker::indexOf(*rig.editor->image()) == 1; }));
    EXPECT_GT(firstBlock(), 190);
    rig.canvas->resize(668, 388);

    // A ring drawn on the picture changes the pixels around its point.
    QImage before(668, 388, QImage::Format_ARGB32_Premultiplied);
    rig.canvas->paint(before);
    rig.editor->setTool(Kind::ring);
    rig.editor->setColor("#ff4d4d");
    rig.click({0.5, 0.8});
    fakes::settle();
    QImage after(668, 388, QImage::Format_ARGB32_Premultiplied);
    rig.canvas->paint(after);
    int changed = 0;
    for (int y = 14 + 250; y < 14 + 340; ++y)
        for (int x = 14 + 250; x < 14 + 390; ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    EXPECT_GT(changed, 200);
    // Painting into the same picture again follows every edit and its undo,
    // and the selection's own colour doesn't hide the change.
    rig.editor->setSelected(std::nullopt);
    rig.canvas->paint(after);
    const QImage red = after.copy();
    rig.editor->mutate(std::nullopt, [](Project& p) { p.pauses.at(0).drawings.at(0).color = "#3fa9ff"; });
    rig.canvas->paint(after);
    EXPECT_NE(after, red);
    rig.editor->undo();
    fakes::settle();
    rig.canvas->paint(after);
    EXPECT_EQ(after, red);
}

TEST(CanvasView, RepaintingTheSameTargetShowsEveryChange)
{
    // A repaint that would paint the same picture leaves the target alone; it
    // must still show what any change, or a write into the target, did.
    CanvasRig rig;
    QImage kept(668 * 2, 388 * 2, QImage::Format_ARGB32_Premultiplied);
    kept.setDevicePixelRatio(2);
    auto fresh = [&] {
        QImage image(kept.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        rig.canvas->paint(image);
        return image;
    };
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ff4d4d", {{0.5, 0.8}}, "Player"));
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"a selection", [&] { rig.editor->setSelected(ring.id); }},
        {"a drawing moved",
         [&] {
             rig.drag({0.5, 0.8}, {0.3, 0.7});
         }},
        {"a new frame",
         [&] {
             rig.editor->setSelected(std::nullopt);
             rig.editor->step(1);
             fakes::waitFor([&] { return ClipMaker::indexOf(*rig.editor->image()) == 1; });
         }},
        {"a write into the target", [&] { kept.fill(Qt::magenta); }},
        {"a draft",
         [&] {
             rig.editor->setTool(Kind::arrow);
             rig.press({0.2, 0.2});
             rig.moveTo({0.4, 0.3});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        rig.canvas->paint(kept);
        step.change();
        fakes::settle();
        rig.canvas->paint(kept);
        EXPECT_TRUE(kept == fresh());
    }
}

TEST(CanvasView, OneChangeIsOnePaintOfTheCanvasAndItsOverlay)
{
    // An edit asks the canvas for a repaint; the overlay over it comes along
    // in the same paint rather than making Qt paint the canvas a second time
    // beneath it. A refresh the picture does not show asks for none.
    CanvasRig rig;
    rig.put(Drawing(Kind::ring, "#ff4d4d", {{0.5, 0.8}}, "Player"));
    rig.canvas->show();
    ASSERT_TRUE(fakes::waitFor([&] { return rig.canvas->isVisible(); }));
    auto* overlay = rig.canvas->findChild<FollowOverlay*>();
    ASSERT_TRUE(overlay);
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } canvasPaints, overlayPaints;
    rig.canvas->installEventFilter(&canvasPaints);
    overlay->installEventFilter(&overlayPaints);
    fakes::settle();
    for (int change = 1; change <= 3; ++change) {
        SCOPED_TRACE(change);
        const int before = canvasPaints.paints, overlayBefore = overlayPaints.paints;
        rig.editor->updatePause("move", [](Pause& p) { p.drawings[0].points[0].x -= 0.05; });
        rig.canvas->refresh();
        ASSERT_TRUE(fakes::waitFor([&] { return canvasPaints.paints > before; }));
        fakes::settle();
        EXPECT_EQ(canvasPaints.paints - before, 1);
        EXPECT_EQ(overlayPaints.paints - overlayBefore, 1);
    }
    const int before = canvasPaints.paints;
    rig.editor->setColor("#4da6ff");
    rig.canvas->refresh();
    fakes::settle();
    EXPECT_EQ(canvasPaints.paints, before);
}

TEST(CanvasView, HintsFollowTheMode)
{
    CanvasRig rig;
    EXPECT_EQ(rig.canvas->hint(), "Pick a drawing tool and click the picture to freeze the clip here");
    rig.editor->setTool(Kind::ring);
    EXPECT_EQ(rig.canvas->hint(), "Click the picture to freeze the clip here and draw");
    rig.editor->ensurePause();
    EXPECT_EQ(rig.canvas->hint(), std::nullopt);
    rig.editor->setPickingZoom(true);
    EXPECT_EQ(rig.canvas->hint(), "Click the spot to zoom in on");
    rig.editor->setPickingZoom(false);

    rig.editor->setCalibrating(true);
    EXPECT_EQ(rig.canvas->hint(),
              "Lined up with 4 points. The lime lines should sit on the pitch markings; drag a point to adjust");
    // Three landmarks and an unknown id: one more needed.
    rig.editor->updatePause(std::nullopt, [](Pause& p) {
        p.calibration.marks.erase(p.calibration.marks.begin());
        p.calibration.marks["nowhere"] = {0.5, 0.5};
    });
    EXPECT_EQ(rig.canvas->hint(),
              "Pick a point on the pitch map, then click where it is in the picture \u00b7 1 more needed");
    rig.editor->setActiveLandmark("box-r-gf");
    ASSERT_TRUE(rig.canvas->hint());
    EXPECT_TRUE(rig.canvas->hint()->starts_with("Click where the "));
    EXPECT_TRUE(rig.canvas->hint()->ends_with(" is in the picture"));
}

TEST(CanvasHit, TopmostDrawingAndTolerances)
{
    CanvasRig rig;
    EXPECT_FALSE(rig.canvas->hit(rig.at({0.5, 0.5}))); // no pause
    const Drawing under = rig.put(Drawing(Kind::ring, "#ffffff", {{0.5, 0.5}}));
    const Drawing over = rig.put(Drawing(Kind::ring, "#ffffff", {{0.51, 0.5}}));
    EXPECT_EQ(rig.canvas->hit(rig.at({0.505, 0.5})), over.id);

    // Two characters are as wide for hitting as four.
    const Drawing two = rig.put(Drawing(Kind::text, "#ffffff", {{0.2, 0.2}}, "AB"));
    const Drawing four = rig.put(Drawing(Kind::text, "#ffffff", {{0.2, 0.4}}, "ABCD"));
    const double h = 180 * 0.03, reach = (4 * h * 0.62 * 0.5 + 12 * 0.5) / 320 * 640; // view points
    EXPECT_EQ(rig.canvas->hit(rig.at({0.2, 0.2}) + QPointF(reach - 1, 0)), two.id);
    EXPECT_EQ(rig.canvas->hit(rig.at({0.2, 0.4}) + QPointF(reach - 1, 0)), four.id);
    EXPECT_FALSE(rig.canvas->hit(rig.at({0.2, 0.2}) + QPointF(reach + 1, 0)));

    // A wall of linked players is hit along its open line, not inside; an area inside too.
    Drawing wall(Kind::chain, "#ffffff", {{0.6, 0.2}, {0.8, 0.2}, {0.7, 0.4}});
    rig.put(wall);
    const Pt inside{0.7, 0.27}, closing{0.65, 0.3};
    EXPECT_FALSE(rig.canvas->hit(rig.at(inside)));
    EXPECT_FALSE(rig.canvas->hit(rig.at(closing)));
    EXPECT_EQ(rig.canvas->hit(rig.at({0.7, 0.2})), wall.id);
    rig.editor->setSelected(wall.id);
    rig.editor->updateSelected(std::nullopt, [](Drawing& d) { d.style = "area"; });
    EXPECT_EQ(rig.canvas->hit(rig.at(inside)), wall.id);
    EXPECT_EQ(rig.canvas->hit(rig.at(closing)), wall.id);

    // An arrow is hit on its painted shaft, and 12 points off its path no more.
    Drawing arrow(Kind::arrow, "#ffffff", {{0.1, 0.7}, {0.4, 0.7}});
    rig.put(arrow);
    EXPECT_EQ(rig.canvas->hit(rig.at({0.25, 0.7}) + QPointF(0, 11)), arrow.id);

    // Without a lined-up pause nothing is hit.
    rig.editor->updatePause(std::nullopt, [](Pause& p) { p.calibration.marks.clear(); });
    EXPECT_FALSE(rig.canvas->hit(rig.at({0.505, 0.5})));
    EXPECT_FALSE(rig.canvas->labelHit(rig.at({0.505, 0.5})));
    (void)under;
}

TEST(CanvasEdit, MenuCommandsFollowSelectionAndPlayback)
{
    using Action = CanvasView::EditAction;
    CanvasRig rig;
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.5, 0.5}}));
    EXPECT_FALSE(rig.canvas->canPerform(Action::copy));
    EXPECT_FALSE(rig.canvas->canPerform(Action::paste));
    rig.canvas->perform(Action::cut); // nothing selected: nothing deleted (and a beep)
    EXPECT_EQ(rig.drawings().size(), 1u);

    rig.editor->setSelected(ring.id);
    EXPECT_TRUE(rig.canvas->canPerform(Action::cut));
    rig.canvas->perform(Action::cut);
    EXPECT_TRUE(rig.drawings().empty());
    EXPECT_TRUE(rig.canvas->canPerform(Action::paste));
    rig.canvas->perform(Action::paste);
    ASSERT_EQ(rig.drawings().size(), 1u);
    rig.canvas->perform(Action::duplicate);
    EXPECT_EQ(rig.drawings().size(), 2u);

    rig.editor->togglePreview();
    for (Action a : {Action::copy, Action::cut, Action::paste, Action::duplicate})
        EXPECT_FALSE(rig.canvas->canPerform(a));
}

TEST(CanvasDrop, OnlyLocalClipsAndProjects)
{
    auto local = [](const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    EXPECT_EQ(CanvasView::acceptedFiles({local("/m/Match.MOV"), local("/m/notes.txt")}),
              (std::vector<std::filesystem::path>{"/m/Match.MOV"}));
    EXPECT_EQ(
        CanvasView::acceptedFiles({local("/m/b.bvell"), local("/m/a.mp4"), local("/m/c.m4v"), local("/m/d.bvclips")}),
        (std::vector<std::filesystem::path>{"/m/b.bvell", "/m/a.mp4", "/m/c.m4v", "/m/d.bvclips"}));
    EXPECT_TRUE(CanvasView::acceptedFiles({QUrl("https://example.org/match.mp4"), local("/m/mp4")}).empty());

    CanvasRig rig;
    std::vector<std::filesystem::path> opened;
    rig.canvas->onOpenURLs = [&](const std::vector<std::filesystem::path>& files) { opened = files; };
    EXPECT_FALSE(rig.canvas->drop({local("/m/notes.txt")}));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(rig.canvas->drop({local("/m/notes.txt"), local("/m/a.mov")}));
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{"/m/a.mov"}));
}

// While the video moves the canvas shows the player's pictures; stopped, the
// editor's frame.
TEST(CanvasView, MovingVideoShowsThePlayersPictures)
{
    CanvasRig rig;
    QImage moving(rig.editor->image()->size(), QImage::Format_ARGB32_Premultiplied);
    moving.fill(Qt::magenta);
    rig.player->shown = moving;
    const auto middle = [&] {
        QImage target(668, 388, QImage::Format_ARGB32_Premultiplied);
        rig.canvas->paint(target);
        return target.pixelColor(334, 194);
    };
    EXPECT_NE(middle(), QColor(Qt::magenta));
    rig.editor->togglePreview();
    rig.player->completeSeeks();
    rig.player->tick(0.3);
    ASSERT_TRUE(rig.editor->playing());
    ASSERT_FALSE(rig.editor->previewClock());
    EXPECT_EQ(middle(), QColor(Qt::magenta));
}

TEST(CanvasView, PreviewShowsWhatFollowsPlayersOverTheMovingVideo)
{
    CanvasRig rig;
    rig.canvas->show();
    // A ring followed for 25 frames from a pause at the start.
    Drawing ring(Kind::ring, "#ff4d4d", {{0.5, 0.5}});
    ring.tracks = {std::vector<Pt>(25, Pt{0.5, 0.5})};
    rig.editor->mutate(std::nullopt, [&](Project& p) {
        Pause pause(0.0, 1);
        pause.drawings = {ring};
        p.pauses = {pause};
    });
    auto* overlay = rig.canvas->findChild<FollowOverlay*>();
    ASSERT_TRUE(overlay);
    QImage target(668, 388, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    EXPECT_FALSE(overlay->paint(target)); // standing still: the canvas paints everything

    rig.editor->seek(0.2, true);
    rig.editor->togglePreview();
    rig.player->completeSeeks();
    rig.player->tick(0.3);
    ASSERT_TRUE(rig.editor->playing());
    ASSERT_FALSE(rig.editor->previewClock());
    ASSERT_TRUE(rig.editor->followingNow());
    EXPECT_FALSE(rig.canvas->hint());
    ASSERT_TRUE(overlay->paint(target));
    int red = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QColor c = target.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() < 120) ++red;
        }
    EXPECT_GT(red, 10);
}

// While the video moves, the corner logo shows over it in the corner the clip
// names, and in no other.
TEST(CanvasView, MovingVideoShowsTheCornerLogoInItsCorner)
{
    CanvasRig rig;
    rig.canvas->show();
    QImage crest(32, 32, QImage::Format_ARGB32);
    crest.fill(Qt::blue);
    const auto logo = fakes::scratch() / "crest.png";
    ASSERT_TRUE(crest.save(QString::fromStdString(logo.string())));
    rig.editor->togglePreview();
    rig.player->completeSeeks();
    rig.player->tick(0.3);
    ASSERT_TRUE(rig.editor->playing());
    ASSERT_FALSE(rig.editor->previewClock());
    const QRectF picture = rig.canvas->frameRect();
    for (const char* corner : {"tl", "tr", "bl", "br"}) {
        SCOPED_TRACE(corner);
        rig.editor->mutate(std::nullopt, [&](Project& p) {
            p.logo = logo.string();
            p.logoCorner = corner;
        });
        // The canvas as it shows, with what lies over the moving video.
        const QImage target = rig.canvas->grab().toImage();
        // Blue pixels in each quarter of the picture: top left, top right, bottom left, bottom right.
        std::map<std::string, int> blue;
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                const QColor c = target.pixelColor(x, y);
                if (c.alpha() < 200 || c.blue() < 200 || c.red() > 80) continue;
                const bool right = x > picture.center().x(), bottom = y > picture.center().y();
                ++blue[std::string(bottom ? "b" : "t") + (right ? "r" : "l")];
            }
        }
        EXPECT_GT(blue[corner], 20);
        EXPECT_EQ(blue.size(), 1u);
    }
    rig.editor->stopPreview();
}
