/*
 * Exercises how a paused frame is finished: the fade strength over the pause, the darkened or
 * blurred background with focused players cut out sharp, the flash and wipe transitions, the
 * corner logo, and the copying of a chosen logo file. Most painting tests follow one path: build a
 * small frame, open a context on a target image, call one painter, then compare pixels with values
 * worked out by hand. The cut-out and blur tests also probe state that outlives a call, by
 * changing pixels behind an unchanged picture object and by painting from two threads. The
 * logo-keeping tests share a fixture that points the data folder at a scratch directory through
 * the environment, so its setup must run before any logo is kept.
 */
#include "render/finish/finish.h"

#include "model/user_failure.h"
#include "model/uuid.h"
#include "platform/graphics/context.h"
#include "render/synthetic_pitch.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds the pause the painters receive. With no drawings it has no focus points, so a background
// painted for it has nobody to keep sharp.
Pause pauseOf(double duration, std::vector<Drawing> drawings = {})
{
    Pause pause(0, duration);
    pause.drawings = std::move(drawings);
    return pause;
}

QImage solid(QSize size, QColor colour)
{
    // A QImage made from a size alone holds uninitialised pixels, so the fill must come before
    // anyone reads or compares the picture.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The ramps differ in length: the fade in takes 0.5 s and the fade out 0.4 s. For the 6 s pause,
// clock 0.25 gives 0.25 / 0.5 = 0.5, while 5.8 gives (6 − 5.8) / 0.4 = 0.5. Clocks before 0 or
// past the end give 0 instead of running on below it. No clock at all means full strength.
TEST(FinishStrength, FadesInAndOutOverThePause)
{
    const Pause pause = pauseOf(6);
    struct Case {
        std::optional<double> clock;
        double strength;
    };
    for (const Case& c : {Case{std::nullopt, 1}, Case{0.0, 0}, Case{0.25, 0.5}, Case{0.5, 1}, Case{3.0, 1},
                          Case{5.6, 1}, Case{5.8, 0.5}, Case{6.0, 0}, Case{7.0, 0}, Case{-1.0, 0}}) {
        EXPECT_NEAR(Finish::strength(pause, c.clock), c.strength, 1e-12) << c.clock.value_or(-99);
    }
}

// Result order follows drawing order. A ring contributes only its first point, so {0.9, 0.9} is
// dropped, while a chain contributes each of its points. Arrows are not about players and add
// nothing, and a spotlight without points is skipped rather than read past its end.
TEST(FinishFocus, TakesThePlayersTheDrawingsPointAt)
{
    Drawing ring(Kind::ring, "#ffffff", {{0.1, 0.2}, {0.9, 0.9}});
    Drawing emptySpot(Kind::spotlight, "#ffffff", {});
    Drawing arrow(Kind::arrow, "#ffffff", {{0.5, 0.5}, {0.6, 0.6}});
    Drawing chain(Kind::chain, "#ffffff", {{0.3, 0.3}, {0.4, 0.4}});
    Drawing highlight(Kind::highlight, "#ffffff", {{0.7, 0.7}});
    Drawing spot(Kind::spotlight, "#ffffff", {{0.8, 0.1}});
    const auto feet = Finish::focusFeet(pauseOf(6, {ring, emptySpot, arrow, chain, highlight, spot}));
    EXPECT_EQ(feet, (std::vector<Pt>{{0.1, 0.2}, {0.3, 0.3}, {0.4, 0.4}, {0.7, 0.7}, {0.8, 0.1}}));
}

// A mode the painter does not know, such as "stripes" or the empty string, must leave the frame as
// it is. "both" gives the same 128 as "darken" here because blurring a single flat colour does not
// change it. At clock 0.25 the strength is 0.5, hence 200 × (1 − 0.18) = 164.
TEST(FinishBackground, DarkensByStrength)
{
    const QImage frame = solid({64, 36}, QColor(200, 200, 200));
    struct Case {
        const char* mode;
        std::optional<double> clock;
        int value;
    };
    // 200 × (1 − 0.36 s), rounded by the painter.
    for (const Case& c : {Case{"darken", std::nullopt, 128}, Case{"darken", 0.25, 164}, Case{"darken", 0.0, 200},
                          Case{"none", std::nullopt, 200}, Case{"", std::nullopt, 200},
                          Case{"stripes", std::nullopt, 200}, Case{"both", std::nullopt, 128}}) {
        QImage target = frame.copy();
        {
            // The context lives in a block of its own, so it is gone before the target's pixels
            // are read below.
            gfx::Context ctx(target);
            Finish::background(ctx, frame, QSizeF(64, 36), pauseOf(6), c.mode, c.clock, nullptr);
        }
        EXPECT_NEAR(qRed(target.pixel(10, 10)), c.value, 1) << c.mode << " " << c.clock.value_or(-1);
        // The corner is checked besides an inner pixel, so a background that stopped short of the
        // edge would show.
        EXPECT_NEAR(qRed(target.pixel(0, 0)), c.value, 1) << c.mode;
    }
}

// The ids the menus offer are the ones stored and painted: each background
// and transition but the plain one changes the picture.
TEST(FinishOptions, EachOfferedLookButTheFirstChangesThePicture)
{
    // Stripes, which a blur softens.
    const QSize size(320, 180);
    // A flat frame would look the same blurred, so white lines one pixel wide are drawn every
    // eight pixels to give the blur something to alter.
    QImage frame = solid(size, QColor(40, 40, 40));
    for (int x = 0; x < size.width(); x += 8)
        for (int y = 0; y < size.height(); ++y) frame.setPixelColor(x, y, Qt::white);
    for (const Finish::Option& option : Finish::backgrounds) {
        QImage target = frame.copy();
        {
            gfx::Context ctx(target);
            Finish::background(ctx, frame, QSizeF(size), pauseOf(6), option.id, std::nullopt, nullptr);
        }
        // The first entry must be the plain look: it has to leave the target identical, and each
        // later entry has to differ from the frame somewhere.
        EXPECT_EQ(target != frame, option.id != Finish::backgrounds[0].id) << option.id;
    }
    for (const Finish::Option& option : Finish::transitions) {
        Project project("clip.mp4");
        project.freezeIn = std::string(option.id);
        bool changed = false;
        // One clock cannot catch every transition. The flash is over by 0.35 s, so 0.1 falls
        // inside it, and the wipe is off the picture at both ends of its run, so its midpoint is
        // sampled too. A change at either clock counts.
        for (const double clock : {0.1, Finish::wipeTime / 2}) {
            QImage target = frame.copy();
            {
                gfx::Context ctx(target);
                Finish::transition(ctx, QSizeF(size), project, clock, "#c8f03a");
            }
            changed = changed || target != frame;
        }
        EXPECT_EQ(changed, option.id != Finish::transitions[0].id) << option.id;
    }
}

TEST(FinishBackground, KeepsFocusedPlayersSharpAndUndarkened)
{
    const QSize size(640, 360);
    QImage frame = synthetic::grassFrame(size);
    const auto scene = synthetic::standardScene(QSizeF(size));
    const QColor shirt(210, 30, 40);
    const Pt foot = synthetic::paintPlayer(frame, scene, Pt{96, 30}, shirt);
    // Foot points are fractions of the picture, so they are multiplied by its size. The chest lies
    // 0.6 of a height of 1.8 above the foot, that is 1.08 times the scale at that spot on the
    // pitch, and is subtracted because y grows downwards.
    const QPointF chest(foot.x * size.width(), foot.y * size.height() - 0.6 * 1.8 * scene.scale(Pt{96, 30}));

    const Pause pause = pauseOf(6, {Drawing(Kind::ring, "#ffffff", {foot})});
    QImage target = frame.copy();
    {
        gfx::Context ctx(target);
        Finish::background(ctx, frame, QSizeF(size), pause, "darken", std::nullopt, &scene);
    }
    // Exact equality is deliberate: the cut-out must bring back the original shirt colour, with no
    // trace of the darkening around it.
    EXPECT_EQ(target.pixelColor(chest.toPoint()), shirt);
    // Far from the player the background is darkened at full strength, so the grass green of 120
    // falls to 120 × 0.64 = 76.8.
    EXPECT_NEAR(target.pixelColor(20, 20).green(), 120 * 0.64, 1);
}

// The cut-out cache must tell focus points apart by their coordinates rounded to four decimals. A
// hit is recognised by colour: red means the cut-out made before the repaint was used again, blue
// means a new one was made from the current pixels.
TEST(FinishBackground, CutOutsFollowTheFocusPointsToFourDecimals)
{
    // The frame picture stays one object while its pixels change behind it, so
    // only the cache key decides whether the old cut-out shows.
    const QSize size(640, 360);
    const auto scene = synthetic::standardScene(QSizeF(size));
    QImage painted = synthetic::grassFrame(size);
    const QColor red(210, 30, 40);
    const QColor blue(30, 60, 210);
    const Pt foot = synthetic::paintPlayer(painted, scene, Pt{96, 30}, red);
    // The picture below only wraps this buffer, so the vector has to outlive it and must never be
    // resized while it is in use. Writing through the vector leaves the image's cache key as it
    // was.
    std::vector<uchar> bytes(painted.constBits(), painted.constBits() + painted.sizeInBytes());
    const QImage frame(bytes.data(), size.width(), size.height(), painted.bytesPerLine(),
                       QImage::Format_ARGB32_Premultiplied);
    const QPoint chest =
        QPointF(foot.x * size.width(), foot.y * size.height() - 0.6 * 1.8 * scene.scale(Pt{96, 30})).toPoint();
    const auto shown = [&](Pt ring) {
        // The target starts as grass without a player, so a shirt colour at the chest can only
        // have come out of the wrapped frame.
        QImage target = synthetic::grassFrame(size);
        gfx::Context ctx(target);
        Finish::background(ctx, frame, QSizeF(size), pauseOf(6, {Drawing(Kind::ring, "#ffffff", {ring})}), "darken",
                           std::nullopt, &scene);
        return target.pixelColor(chest);
    };
    // This call also fills the cache with the red cut-out. Without it the first paint after the
    // repaint would already see blue, and the reuse cases below would fail.
    ASSERT_EQ(shown(foot), red);

    QImage repainted = synthetic::grassFrame(size);
    synthetic::paintPlayer(repainted, scene, Pt{96, 30}, blue);
    // Overwrites the bytes in place. Both pictures have the same size and format, so the copy fits
    // exactly and the wrapped pointer stays valid.
    std::copy(repainted.constBits(), repainted.constBits() + repainted.sizeInBytes(), bytes.begin());
    struct Case {
        double dx;
        QColor colour;
    };
    // A shift of 0.00001 keeps the same four decimals and finds the red entry; 0.0001 changes the
    // fourth decimal and misses. Even the larger shift is only 0.0001 × 640 = 0.064 pixels, so the
    // ring still points at the same player and just the key differs.
    for (const Case& c : {Case{0, red}, Case{0.00001, red}, Case{0.0001, blue}}) {
        EXPECT_EQ(shown(Pt{foot.x + c.dx, foot.y}), c.colour) << c.dx;
    }
}

// The line-up with every ground length multiplied by `k`: the same picture
// seen as a pitch `k` times larger, so a player looks 1 / k times his size.
Renderer::Scene stretched(Renderer::Scene scene, double k)
{
    for (const int i : {0, 1, 3, 4, 6, 7}) {
        scene.H.m[std::size_t(i)] *= k;
    }
    // Hi has to be recomputed whenever H changes, or the two mappings would disagree. Scaling
    // these six entries multiplies the determinant by k², so the inverse exists for any k but 0 as
    // long as the original matrix had one. The scene is taken by value, which leaves the caller's
    // line-up unchanged.
    scene.Hi = *scene.H.inverse();
    return scene;
}

TEST(FinishBackground, CutOutsBelongToTheLineUpTheyWereMadeFor)
{
    // One frame picture under two line-ups, which size the search for the
    // focused player differently, so their cut-outs differ. Painted in turn,
    // each must look as it does painted on its own.
    const QSize size(640, 360);
    const auto standard = synthetic::standardScene(QSizeF(size));
    QImage frame = synthetic::grassFrame(size);
    const Pt foot = synthetic::paintPlayer(frame, standard, Pt{96, 30}, QColor(210, 30, 40));
    // A second player stands 1.2 along the pitch from the first, close enough that a differently
    // sized search can come out with a different cut-out.
    synthetic::paintPlayer(frame, standard, Pt{97.2, 30}, QColor(30, 60, 210));
    const Renderer::Scene lineUps[] = {standard, stretched(standard, 4), stretched(standard, 0.25)};
    const Pause pause = pauseOf(6, {Drawing(Kind::ring, "#ffffff", {foot})});
    const auto paint = [&](const QImage& picture, const Renderer::Scene& scene) {
        QImage target = synthetic::grassFrame(size);
        gfx::Context ctx(target);
        Finish::background(ctx, picture, QSizeF(size), pause, "darken", std::nullopt, &scene);
        return target;
    };
    // Alone: each on a copy of its own, which nothing was cut from before.
    std::vector<QImage> alone;
    for (const Renderer::Scene& scene : lineUps) {
        alone.push_back(paint(frame.copy(), scene));
    }
    // The comparison further down proves something only if the line-ups really give different
    // pictures. If they looked alike, a cut-out borrowed from the wrong line-up would go
    // unnoticed.
    ASSERT_NE(alone[0], alone[1]);
    ASSERT_NE(alone[0], alone[2]);
    // In the first round each line-up follows another on the same picture object, which exposes a
    // cache that ignores the scene. The second round comes back to line-ups already painted, so
    // what was kept for one must not have been spoilt by the others.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(lineUps); ++i) {
            EXPECT_EQ(paint(frame, lineUps[i]), alone[i]) << "line-up " << i << ", round " << round;
        }
    }
}

TEST(FinishBackground, BlurClampsEdgesAndIsCachedPerFramePicture)
{
    // Left half black, right half white, in a buffer the test can change behind
    // the picture's back.
    const int w = 200, h = 500; // sigma 3 pixels
    // Declared before the picture that wraps it, so it is destroyed after it. No stride is passed
    // on; Qt then expects rows aligned to 32 bits, which rows of 32-bit pixels always are.
    std::vector<uint32_t> pixels(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels[std::size_t(y) * w + x] = x < w / 2 ? 0xff000000 : 0xffffffff;
        }
    }
    const QImage frame(reinterpret_cast<const uchar*>(pixels.data()), w, h, QImage::Format_ARGB32_Premultiplied);
    const auto blurOnto = [&](const QImage& picture) {
        // Starting from red shows that the blurred picture covers the whole target: a pixel left
        // unpainted would keep its red and fail the corner checks.
        QImage target = solid({w, h}, Qt::red);
        gfx::Context ctx(target);
        Finish::background(ctx, picture, QSizeF(w, h), pauseOf(6), "blur", std::nullopt, nullptr);
        return target;
    };

    const QImage first = blurOnto(frame);
    // Clamped edges: corners keep their colour; the seam is softened.
    EXPECT_EQ(first.pixel(0, 0), 0xff000000u);
    // A blur that took pixels beyond the edge as transparent or black would darken this white
    // corner. Repeating the edge pixels keeps it at full white.
    EXPECT_EQ(first.pixel(w - 1, h - 1), 0xffffffffu);
    // Unblurred, the two columns at the seam would read 0 and 255. Values above 60 and below 195
    // show that each side has taken in a good part of the other.
    EXPECT_GT(qRed(first.pixel(w / 2 - 1, h / 2)), 60);
    EXPECT_LT(qRed(first.pixel(w / 2, h / 2)), 195);

    // Same picture object, changed pixels: the cached blur is reused.
    std::fill(pixels.begin(), pixels.end(), 0xff0000ffu);
    // The picture is now blue throughout, so equality with the first result can only come from the
    // stored blur. The copy below has a cache key of its own and therefore misses.
    EXPECT_EQ(blurOnto(frame), first);
    // Another picture with those pixels is blurred afresh.
    EXPECT_EQ(blurOnto(frame.copy()).pixel(0, 0), 0xff0000ffu);
}

TEST(FinishBackground, CanvasAndExportPaintAtTheSameTime)
{
    // Two frames held at once, as when the canvas shows one freeze while an
    // export paints another: every paint must match a paint made alone.
    const QSize size(320, 180);
    const auto scene = synthetic::standardScene(QSizeF(size));
    std::vector<QImage> frames;
    std::vector<Pause> pauses;
    for (const QColor shirt : {QColor(210, 30, 40), QColor(30, 60, 210)}) {
        QImage frame = synthetic::grassFrame(size);
        const Pt foot = synthetic::paintPlayer(frame, scene, Pt{96, 30}, shirt);
        frames.push_back(frame);
        pauses.push_back(pauseOf(6, {Drawing(Kind::ring, "#ffffff", {foot})}));
    }
    const auto paint = [&](std::size_t i) {
        QImage target = frames[i].copy();
        gfx::Context ctx(target);
        // Clock 2.0 lies between the two fades of the 6 s pause, so strength is 1, and "both"
        // sends each paint through blur, darkening and the cut-out together.
        Finish::background(ctx, frames[i], QSizeF(size), pauses[i], "both", 2.0, &scene);
        return target;
    };
    // The references are painted one after the other before any thread starts, so they cannot be
    // touched by the interference being looked for.
    const std::vector<QImage> alone{paint(0), paint(1)};

    // Each thread adds to its own element, and the totals are read only after both joins, so the
    // counters need no lock.
    std::vector<int> mismatches(2, 0);
    std::vector<std::thread> painters;
    for (std::size_t t = 0; t < 2; ++t) {
        // The index is captured by value because the loop variable moves on while the thread runs.
        // Everything else is captured by reference, which holds because the threads are joined
        // before those locals go away.
        painters.emplace_back([&, t] {
            for (int n = 0; n < 25; ++n) {
                // The threads start on different frames and swap at every step: one paints 0, 1, 0
                // and the other 1, 0, 1. Each frame is thus wanted by both threads over the run,
                // which a cache holding a single entry would have to survive.
                const std::size_t i = (t + n) % 2;
                mismatches[t] += paint(i) != alone[i];
            }
        });
    }
    for (std::thread& painter : painters) {
        painter.join();
    }
    EXPECT_EQ(mismatches, (std::vector<int>{0, 0}));
}

TEST(FinishTransition, FlashesWhiteThenCuts)
{
    Project project("clip.mp4");
    project.freezeIn = "flash";
    struct Case {
        double clock;
        int value;
    };
    // White at (1 − c / 0.35)² × 0.85 over black.
    for (const Case& c : {Case{0, 217}, Case{0.175, 54}, Case{0.34, 0}, Case{0.35, 0}, Case{1, 0}}) {
        QImage target = solid({8, 8}, Qt::black);
        {
            gfx::Context ctx(target);
            Finish::transition(ctx, QSizeF(8, 8), project, c.clock, "#c8f03a");
        }
        EXPECT_NEAR(qRed(target.pixel(4, 4)), c.value, 1) << c.clock;
    }
}

TEST(FinishTransition, WipeCrossesThePicture)
{
    Project project("clip.mp4");
    project.freezeIn = "wipe";
    const QSize size(320, 180);
    struct Case {
        double clock;
        bool untouched;
    };
    // At both ends of its run the band must lie wholly outside the picture, so that the wipe
    // neither pops in nor leaves a remnant. Those cases demand an identical image, not just a
    // matching pixel.
    for (const Case& c : {Case{0, true}, Case{Finish::wipeTime / 2, false}, Case{Finish::wipeTime, true}}) {
        const QImage before = solid(size, QColor(90, 90, 90));
        QImage target = before;
        {
            gfx::Context ctx(target);
            Finish::transition(ctx, QSizeF(size), project, c.clock, "#c8f03a");
        }
        if (c.untouched) {
            EXPECT_EQ(target, before) << c.clock;
        } else {
            // Halfway the band's centre is the picture's centre.
            EXPECT_EQ(target.pixelColor(160, 90), QColor("#111418"));
        }
    }
}

TEST(FinishTransition, WipeBandLeansRightBetweenItsStripes)
{
    // 320 × 180 at t = 0.5: band 198.4 wide centred on x = 160, slant 63, so at
    // row y its left edge is 60.8 + 63 − 0.7 y; stripes 16 wide before it and
    // 9.6 wide after it.
    const QSize size(320, 180);
    const QColor ground(90, 90, 90);
    const QColor accent("#3fa9ff");
    const QColor band("#111418");
    struct Case {
        double t;
        QPoint at;
        QColor colour;
    };
    // The row decides where the band lies. At y = 2 its left edge is 123.8 − 1.4 = 122.4, so x =
    // 130 is band and 114 falls in the stripe from 106.4. At y = 178 the band runs from −0.8 to
    // 197.6, so x = 10 is band and 202 falls in the thinner stripe that ends at 207.2. The points
    // at t = 0 and t = 1 lie near the left and right edges, where a band not fully off the picture
    // would show.
    for (const Case& c : {Case{0.5, {52, 90}, accent}, Case{0.5, {160, 90}, band}, Case{0.5, {264, 90}, accent},
                          Case{0.5, {30, 90}, ground}, Case{0.5, {280, 90}, ground}, Case{0.5, {130, 2}, band},
                          Case{0.5, {114, 2}, accent}, Case{0.5, {10, 2}, ground}, Case{0.5, {10, 178}, band},
                          Case{0.5, {202, 178}, accent}, Case{0.5, {300, 178}, ground}, Case{0.0, {2, 90}, ground},
                          Case{0.0, {2, 2}, ground}, Case{1.0, {317, 90}, ground}, Case{1.0, {317, 178}, ground}}) {
        QImage target = solid(size, ground);
        {
            gfx::Context ctx(target);
            Finish::wipe(ctx, QSizeF(size), "", accent.name().toStdString(), c.t);
        }
        const QColor got = target.pixelColor(c.at);
        EXPECT_NEAR(got.red(), c.colour.red(), 2) << c.t << " " << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(got.green(), c.colour.green(), 2) << c.t << " " << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(got.blue(), c.colour.blue(), 2) << c.t << " " << c.at.x() << "," << c.at.y();
    }
}

// The logo's height is tied to the picture and its width follows the image's proportions: 42.5 ×
// 200 / 100 = 85. The right-hand x is 1000 − 17.5 − 85 = 897.5 and the lower y is 500 − 17.5 −
// 42.5 = 440. An unknown corner such as "middle" falls back to the bottom right, while "off" gives
// no rectangle.
TEST(FinishBug, SitsInTheChosenCorner)
{
    const QSizeF size(1000, 500);
    const QSizeF image(200, 100);
    struct Case {
        const char* corner;
        QRectF rect;
    };
    // Height 0.085 H = 42.5, margin 0.035 H = 17.5, width 85.
    for (const Case& c :
         {Case{"tl", {17.5, 17.5, 85, 42.5}}, Case{"tr", {897.5, 17.5, 85, 42.5}}, Case{"bl", {17.5, 440, 85, 42.5}},
          Case{"br", {897.5, 440, 85, 42.5}}, Case{"middle", {897.5, 440, 85, 42.5}}}) {
        const auto rect = Finish::bugRect(size, image, c.corner);
        ASSERT_TRUE(rect) << c.corner;
        EXPECT_NEAR(rect->x(), c.rect.x(), 1e-9) << c.corner;
        EXPECT_NEAR(rect->y(), c.rect.y(), 1e-9) << c.corner;
        EXPECT_NEAR(rect->width(), c.rect.width(), 1e-9) << c.corner;
        EXPECT_NEAR(rect->height(), c.rect.height(), 1e-9) << c.corner;
    }
    EXPECT_FALSE(Finish::bugRect(size, image, "off"));
    // Images 0 or 1 pixel high are sized as 1 pixel high.
    EXPECT_NEAR(Finish::bugRect(size, QSizeF(3, 1), "tl")->width(), 3 * 42.5, 1e-9);
    EXPECT_NEAR(Finish::bugRect(size, QSizeF(3, 0), "tl")->width(), 3 * 42.5, 1e-9);
}

TEST(FinishBug, PaintsTheProjectLogoOnlyWhenThereIsOne)
{
    const char* tmp = std::getenv("BV_TEST_TMP");
    const fs::path folder = fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) / "finish_bug";
    fs::create_directories(folder);
    const fs::path logo = folder / "red.png";
    QImage red(20, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(logo.string())));

    // 1000 × 500, top right: the logo fills (897.5, 17.5, 85, 42.5) at alpha 0.9.
    const QSize size(1000, 500);
    const QImage black = solid(size, Qt::black);
    struct Case {
        std::string logo;
        std::string corner;
        bool painted;
    };
    // Only a readable logo with a corner is painted. A corner of "off", an empty path and a
    // missing file each leave the picture untouched, without an exception.
    for (const Case& c : {Case{logo.string(), "tr", true}, Case{logo.string(), "off", false}, Case{"", "tr", false},
                          Case{(folder / "missing.png").string(), "tr", false}}) {
        Project project("clip.mp4");
        project.logo = c.logo;
        project.logoCorner = c.corner;
        QImage target = black;
        {
            gfx::Context ctx(target);
            Finish::bug(ctx, QSizeF(size), &project);
        }
        if (c.painted) {
            // Red at alpha 0.9 over black gives 229.5. The point lies inside the logo's rectangle,
            // and the two checks after it look at the top left and bottom right corners, which
            // must stay black.
            EXPECT_NEAR(qRed(target.pixel(940, 38)), 0.9 * 255, 1.5);
            EXPECT_EQ(target.pixel(60, 38), black.pixel(60, 38));
            EXPECT_EQ(target.pixel(940, 470), black.pixel(940, 470));
        } else {
            EXPECT_EQ(target, black) << c.logo << " " << c.corner;
        }
    }
    QImage target = black;
    {
        gfx::Context ctx(target);
        // A null project is allowed and paints nothing.
        Finish::bug(ctx, QSizeF(size), nullptr);
    }
    EXPECT_EQ(target, black);
}

// --- Keeping a chosen logo ---------------------------------------------------

class KeepLogo : public testing::Test {
protected:
    // Gives each test an empty directory named after it and redirects the data folder there. The
    // old variable is copied into a string first, since setenv may invalidate the pointer getenv
    // returned. Clearing the directory beforehand removes what an interrupted run may have left.
    // The data folder itself is not created here, so keeping a logo has to create it.
    void SetUp() override
    {
        const char* tmp = std::getenv("BV_TEST_TMP");
        root_ = fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) / "keep_logo"
            / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_ / "picked");
        const char* old = std::getenv("VELL_DATA_DIR");
        saved_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("VELL_DATA_DIR", (root_ / "data").c_str(), 1);
    }
    // The environment belongs to the whole process, so later tests would inherit the redirect if
    // it stayed. A variable that was unset before is unset again, not set to an empty string.
    void TearDown() override
    {
        if (saved_) {
            setenv("VELL_DATA_DIR", saved_->c_str(), 1);
        } else {
            unsetenv("VELL_DATA_DIR");
        }
        fs::remove_all(root_);
    }
    fs::path picked(const char* name, const QByteArray& bytes)
    {
        const fs::path path = root_ / "picked" / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        return path;
    }
    // Encodes the image anew on each call. Comparing a kept file with a fresh call relies on the
    // encoder giving the same bytes every time.
    static QByteArray png()
    {
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    static QByteArray read(const fs::path& path)
    {
        QFile file(QString::fromStdString(path.string()));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    fs::path root_;
    std::optional<std::string> saved_;
};

TEST_F(KeepLogo, CopiesTheImageUnderAFreshNameInTheLogosFolder)
{
    struct Case {
        const char* name;
        const char* extension;
    };
    // The extension comes from the last suffix of the name, in lower case, even when the content
    // is another format: PNG bytes called "badge.jpeg.webp" keep ".webp". A name without a suffix
    // gets ".png" for this PNG.
    for (const Case& c : {Case{"Club.PNG", ".png"}, Case{"crest", ".png"}, Case{"..hidden.Png", ".png"},
                          Case{"badge.jpeg.webp", ".webp"}}) {
        const fs::path source = picked(c.name, png());
        const fs::path kept = Finish::keepLogo(source);
        EXPECT_EQ(kept.parent_path(), root_ / "data" / "Logos") << c.name;
        EXPECT_EQ(kept.extension(), c.extension) << c.name;
        EXPECT_TRUE(Uuid::parse(kept.stem().string())) << kept;
        // Parsing and printing again must return the same text, which pins the stem to the
        // canonical spelling of a UUID and not just one the parser accepts.
        EXPECT_EQ(kept.stem().string(), Uuid::parse(kept.stem().string())->string()) << kept;
        EXPECT_EQ(read(kept), png()) << c.name;
    }
    // Two copies of one file get two names; earlier copies stay.
    const fs::path source = picked("twice.png", png());
    EXPECT_NE(Finish::keepLogo(source), Finish::keepLogo(source));
    // Four files from the cases and two from keeping "twice.png" twice make 6.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "data" / "Logos"), fs::directory_iterator()), 6);
}

TEST_F(KeepLogo, RefusesWhatIsNotASensibleImage)
{
    // Larger than a logo may be, without taking the room on the disk.
    const fs::path heavy = picked("heavy.png", png());
    // Growing the file leaves the PNG data at its start intact, so its size alone, one byte over
    // the limit, is the reason for refusal.
    fs::resize_file(heavy, Finish::maxLogoBytes + 1);
    struct Case {
        fs::path source;
        std::string sentence;
    };
    // The "huge.ppm" header announces 20000 × 20000 pixels, 1.2 billion bytes at three per pixel,
    // but only three bytes follow. In the last name the direction mark vanishes without a gap,
    // while the line separator, the escape and the bell each become a space; the printable "[2J"
    // stays, which gives "crestgnp.  [2J x.png".
    const Case cases[] = {
        {picked("notes.png", "just some words"), "The file \"notes.png\" is not an image that can be used as a logo."},
        {picked("huge.ppm", "P6\n20000 20000\n255\n\x01\x02\x03"),
         "The file \"huge.ppm\" is not an image that can be used as a logo."},
        {heavy, "The logo \"heavy.png\" is too large to use as a logo."},
        {root_ / "picked" / "missing.png", "Couldn't read the logo \"missing.png\" (No such file or directory)."},
        {root_ / "picked", "Couldn't read the logo \"picked\" (it is not a file)."},
        // Marks that would turn the sentence around, break its line or
        // reach a terminal are left out of the name it shows.
        {picked("crest\u202Egnp.\u2028\x1b[2J\x07x.png", "just some words"),
         "The file \"crestgnp.  [2J x.png\" is not an image that can be used as a logo."},
    };
    for (const Case& c : cases) {
        try {
            Finish::keepLogo(c.source);
            ADD_FAILURE() << c.source << " was kept";
        } catch (const UserFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.sentence);
        }
    }
    // A refusal must not leave a partial copy behind. The folder may be absent, or present but
    // empty.
    EXPECT_FALSE(fs::exists(root_ / "data" / "Logos") && !fs::is_empty(root_ / "data" / "Logos"));
}

} // namespace
