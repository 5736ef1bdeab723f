/*
 * Drives the canvas with made-up mouse events and reads back what the editor and the renderer then
 * hold. Input goes from picture fractions through at() to canvas points and reaches the canvas by
 * a direct call, while pictures and job results arrive when one of the waits runs the event loop.
 * The drawing lookups copy out of the editor's active pause and come back empty when there is
 * none. The picture probes draw offscreen at one fixed size, so their pixels don't depend on the
 * window's.
 */
#include "selftest/ui/ui_session.h"

#include "editor/editor.h"
#include "render/players/grass_mask.h"
#include "render/renderer.h"
#include "selftest/sample_match.h"
#include "views/canvas/canvas_view.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace DevTools {

namespace {

// How often a wait looks at what it waits for.
constexpr int pollMs = 10;
// The sample picture every probe works on.
constexpr QSize pictureSize{1280, 720};

} // namespace

UISession::UISession(Editor& editor, QWidget& window, CanvasView& canvas, Report& report)
    : editor(editor), window(window), canvas(canvas), report(report)
{
}

// The timer quits a loop of its own, so events are handled during the wait. Seconds are cut to
// whole milliseconds, 0.0125 becoming 12, and a negative time counts as zero.
void UISession::wait(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(std::max(0, int(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

// The condition is tested before the deadline on each turn: one that already holds returns without
// running the event loop, and one that came true during the last poll still counts.
bool UISession::waitUntil(const std::function<bool()>& done, double seconds)
{
    QDeadlineTimer deadline(std::max<qint64>(0, qint64(seconds * 1000)));
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        wait(pollMs / 1000.0);
    }
    return true;
}

void UISession::seekAndSettle(double t)
{
    // Read before the seek, so that the new picture can be told from the old one; 0 stands for no
    // picture yet. A seek that brings no new picture uses up the whole wait and returns without
    // saying so.
    const qint64 before = editor.image() ? editor.image()->cacheKey() : 0;
    editor.seek(t, true);
    // A frame at a pause comes with its grass mask, so the new picture is all
    // the checks need. Five seconds is far beyond a decode on a loaded machine.
    waitUntil([&] { return editor.image() && editor.image()->cacheKey() != before; }, 5.0);
}

void UISession::waitForFollow(double seconds)
{
    // The result is dropped, so a job that outlasts the wait shows only in later checks. With no
    // job running this returns at once.
    waitUntil([&] { return !editor.tracking(); }, seconds);
}

QPointF UISession::at(double x, double y) const
{
    // With the picture 800 wide and its left edge at 100, x = 0.5 gives 500.
    const QRectF r = canvas.frameRect();
    return {r.left() + x * r.width(), r.top() + y * r.height()};
}

void UISession::press(Pt p, bool shift, int clicks)
{
    CanvasMouse event;
    event.kind = CanvasMouse::Kind::press;
    event.location = at(p.x, p.y);
    event.clickCount = clicks;
    event.shift = shift;
    canvas.mouse(event);
}

void UISession::dragTo(Pt p)
{
    CanvasMouse event;
    event.kind = CanvasMouse::Kind::drag;
    event.location = at(p.x, p.y);
    canvas.mouse(event);
}

void UISession::release(Pt p)
{
    CanvasMouse event;
    event.kind = CanvasMouse::Kind::release;
    event.location = at(p.x, p.y);
    canvas.mouse(event);
}

void UISession::click(double x, double y)
{
    press({x, y});
    release({x, y});
}

// The last point gets both a drag and the release: three points make a press, two drags and a
// release. A single point acts like click().
void UISession::dragPath(const std::vector<Pt>& points)
{
    if (points.empty()) {
        return;
    }
    press(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        dragTo(points[i]);
    }
    release(points.back());
}

std::optional<Pause> UISession::activePause() const
{
    const Pause* pause = editor.activePause();
    return pause ? std::optional<Pause>(*pause) : std::nullopt;
}

std::optional<Drawing> UISession::selectedDrawing() const
{
    const Drawing* drawing = editor.selectedDrawing();
    return drawing ? std::optional<Drawing>(*drawing) : std::nullopt;
}

std::optional<Drawing> UISession::lastDrawing() const
{
    const auto pause = editor.activePause();
    if (!pause || pause->drawings.empty()) {
        return std::nullopt;
    }
    return pause->drawings.back();
}

std::optional<Drawing> UISession::drawing(int index) const
{
    const auto pause = editor.activePause();
    if (!pause || index < 0 || std::size_t(index) >= pause->drawings.size()) {
        return std::nullopt;
    }
    return pause->drawings[std::size_t(index)];
}

std::optional<Drawing> UISession::drawingWithId(const std::optional<Uuid>& id) const
{
    const auto pause = editor.activePause();
    if (!pause || !id) {
        return std::nullopt;
    }
    for (const Drawing& d : pause->drawings) {
        if (d.id == *id) {
            return d;
        }
    }
    return std::nullopt;
}

std::size_t UISession::drawingCount() const
{
    const auto pause = editor.activePause();
    return pause ? pause->drawings.size() : 0;
}

std::size_t UISession::undoDepth() const { return editor.undoDepth(); }

void UISession::undo(int edits)
{
    for (int i = 0; i < edits; ++i) {
        editor.undo();
    }
}

bool UISession::oneUndoStep(std::size_t depth, const std::string& gesture)
{
    const std::size_t now = editor.undoDepth();
    if (now == depth + 1) {
        return true;
    }
    // Signed, because the history can also be shallower than before: from 5 to 4 prints -1.
    report.info(format("%s made %lld undo steps", gesture.c_str(),
                       static_cast<long long>(now) - static_cast<long long>(depth)));
    return false;
}

std::array<int, 4> UISession::px(const QImage& picture, QPointF p)
{
    // The picture is shifted under a single pixel: for p (100, 50) its corner goes to (-100, -49),
    // which puts column 100 and row 49 on that pixel.
    QImage one(1, 1, QImage::Format_RGBA8888_Premultiplied);
    // Stays as it is when the picture is null or lies elsewhere, so such a probe reads four zeros.
    one.fill(Qt::transparent);
    {
        QPainter painter(&one);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Pictures of another size are scaled to 1280 by 720 first.
        painter.drawImage(QRectF(-p.x(), 1 - p.y(), pictureSize.width(), pictureSize.height()), picture);
    }
    // This format keeps red, green, blue, alpha in that byte order on every machine. The painter's
    // block has closed by now, so drawing has ended.
    const uchar* b = one.constBits();
    return {b[0], b[1], b[2], b[3]};
}

QImage UISession::render(const Pause& pause, const QImage& frame)
{
    // Must outlive the drawing below, which takes a pointer to it.
    const std::optional<QImage> mask = GrassMask::make(frame);
    const auto picture = Renderer::offscreenImage(QSizeF(pictureSize), [&](gfx::Context& ctx) {
        Renderer::draw(ctx,
                       {.frame = &frame,
                        .size = QSizeF(pictureSize),
                        .pause = pause,
                        .mask = mask ? &*mask : nullptr,
                        .broadcast = true,
                        .frozen = true});
    });
    return picture.value_or(QImage());
}

QImage UISession::shot(const Drawing& drawing, double clock) const
{
    std::optional<Pause> pause = activePause();
    if (!pause) {
        return {};
    }
    // Changes the copy only, so the document keeps its drawings and `drawing` need not be one of
    // them.
    pause->drawings = {drawing};
    const auto picture = Renderer::offscreenImage(QSizeF(pictureSize), [&](gfx::Context& ctx) {
        Renderer::draw(
            ctx, {.size = QSizeF(pictureSize), .pause = *pause, .clock = clock, .broadcast = true, .frozen = true});
    });
    return picture.value_or(QImage());
}

// A foot that has no place in the picture comes back as (0, 0), the top left corner, not as an
// error.
QPointF playerFeet(std::size_t i, double t) { return picture(foot(players()[i], t)).value_or(QPointF()); }

// Turns a probe's pixel position into input for click() or press(): (640, 360) becomes (0.5, 0.5).
Pt fractionOf(QPointF picturePoint)
{
    return {picturePoint.x() / pictureSize.width(), picturePoint.y() / pictureSize.height()};
}

std::string sample(const std::array<int, 4>& p) { return format("[%d, %d, %d, %d]", p[0], p[1], p[2], p[3]); }

} // namespace DevTools
