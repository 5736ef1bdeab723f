// Painting of the canvas: the frame with the pause's drawings through the
// renderer, then the editing aids and the hint pill.
#include "views/canvas/canvas_view.h"

#include "editor/editor.h"
#include "model/pitch_model.h"
#include "model/project.h"
#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
#include "render/changes.h"
#include "render/finish/finish.h"
#include "render/finish/tactics.h"
#include "render/ground/polyline.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "render/standing/labels.h"
#include "views/canvas/picture_space.h"
#include "views/style.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>

namespace {

// The text sizes here are in view points: the welcome and the hint are drawn outside
// `toFramePixels`, so they keep their size however large the video frame is.
constexpr double welcomeTitleSize = 22;
constexpr double welcomeLineSize = 13;
constexpr double hintSize = 12.5;
constexpr std::uint32_t hintBackground = 0x0A1310;
constexpr double hintOpacity = 0.82;
constexpr const char* accent = "#c8f03a";

// Moves the context from view points into frame pixels of the picture.
void toFramePixels(gfx::Context& ctx, const QRectF& frame, QSizeF frameSize)
{
    // The clip has to come first, while `frame` still means view points. Clip, shift and scale
    // stay on the context, so the caller brackets the call with save and restore.
    ctx.clipToRect(frame);
    ctx.translate(frame.left(), frame.top());
    // A 1920 pixel wide frame shown 960 points wide is scaled by 0.5. An empty frame size would
    // divide by zero; `paintAll` turns back on an empty `frameRect` before it gets here.
    ctx.scale(frame.width() / frameSize.width(), frame.height() / frameSize.height());
}

// An open path through the points in order. No points give an empty path, since `front()` of an
// empty vector is undefined.
QPainterPath polyline(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

std::string lowerCase(std::string text)
{
    // Taken as unsigned char because `std::tolower` is undefined for negative values, which bytes
    // outside ASCII can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// Everything a still picture on the canvas is painted from. While the video
// moves the picture changes every frame, and nothing is kept.
struct CanvasView::Painted {
    // All but the drawings and the selection outline.
    struct Picture {
        // Device pixels of the target, while `view` is the widget's size in points.
        QSize pixels;
        double pixelRatio = 1;
        QSize view;
        // The picture without the pause's drawings, which follow.
        bool alone = false;
        // Compared with the rest, so a new hint text repaints the whole canvas.
        std::optional<std::string> hint;
        Editor::Still::Picture editor;

        // A difference in any member here rules out a partial repaint in `changedArea`. The fields
        // outside `Picture` may differ and still be repainted by area.
        bool operator==(const Picture&) const = default;
    } picture;
    // The document as the editor's revision names it, the pause shown with
    // the drawing being made, and the selection.
    std::uint64_t document = 0;
    // A copy, not a pointer: it is compared with the pause as it stands at a later painting, after
    // the editor may have changed its own.
    std::optional<Pause> shown;
    std::optional<Uuid> selected;

    bool operator==(const Painted&) const = default;
};

// The drawing being made goes last into a copy of the pause, so the renderer, the trails and the
// comparison treat it like a finished one while the editor's pause stays as it is. Without an
// active pause the draft is not shown.
std::optional<Pause> CanvasView::shownPause() const
{
    const Pause* active = editor_.activePause();
    if (!active) return std::nullopt;
    std::optional<Pause> pause = *active;
    if (draft_) pause->drawings.push_back(*draft_);
    return pause;
}

// Null when the editor has no still to describe; `paint` then repaints everything and keeps no
// record. Takes part in the decision in `refresh` as well as in `paint`, so both must see the same
// state described the same way.
std::shared_ptr<const CanvasView::Painted> CanvasView::record(QSize pixels, double pixelRatio) const
{
    std::optional<Editor::Still> still = editor_.still();
    if (!still) return nullptr;
    auto p = std::make_shared<Painted>();
    // Moves out only `still->picture`; the document and the selection read below are untouched.
    // The values follow the order in which `Picture` declares its members.
    p->picture = Painted::Picture{pixels, pixelRatio, size(), pictureAlone_, hint(), std::move(still->picture)};
    p->document = still->document;
    p->shown = shownPause();
    p->selected = still->selected;
    return p;
}

// True when the pause is not yet on screen with its drawings: nothing recorded, no pause or
// another one shown last, no image then, or the picture painted alone. That last case keeps a
// refresh that arrives before the follow-up painting on the quick path too.
bool CanvasView::comingTo(const Painted& now) const
{
    if (!now.shown || now.picture.editor.image == 0) return false;
    const Painted* last = painted_.get();
    return !last || !last->shown || last->shown->id != now.shown->id || last->picture.editor.image == 0
        || last->picture.alone;
}

// Three answers: no value means the whole canvas must be repainted, an empty rectangle means
// nothing visible changed, and anything else is the area in view points that covers both the old
// and the new look.
std::optional<QRect> CanvasView::changedArea(const Painted& before, const Painted& now) const
{
    if (!(before.picture == now.picture)) return std::nullopt;
    const Editor::Still::Picture& picture = now.picture.editor;
    // The requests below carry no clock, and the calibration lines and dots are painted outside
    // the renderer, so neither case can be measured here.
    if (!before.shown || !now.shown || picture.clock || picture.modes.calibrating) return std::nullopt;
    const QRectF frame = frameRect();
    if (frame.isEmpty() || picture.frameSize.isEmpty()) return std::nullopt;
    const double dpr = now.picture.pixelRatio;
    const QSizeF size = PictureSpace::size(frame, dpr);
    // The picture as `paintPicture` hands it to the renderer, which the highlights find their players in.
    const QImage* image = editor_.image() ? &shownFrame(*editor_.image(), size.toSize()) : nullptr;
    const QImage* mask = editor_.mask() ? &*editor_.mask() : nullptr;
    // Has to ask for what `paintPicture` asks for at a still; a field that differed there would
    // make the measured area miss pixels that change. Both requests share one frame and mask,
    // which leaves the pause and the selection to tell them apart.
    const auto asked = [&](const Painted& p) {
        return Renderer::Request{.frame = image,
                                 .size = size,
                                 .pause = *p.shown,
                                 .mask = mask,
                                 .selected = p.selected,
                                 .broadcast = editor_.project()->broadcast(),
                                 .project = editor_.project(),
                                 .frozen = true,
                                 .tacticsView = picture.modes.showTactics && p.shown->tactics};
    };
    // Comes back in the picture's device pixels, hence the division by the ratio below: at a ratio
    // of 2, a rectangle at (200, 100) of 80 by 40 lies 100 and 50 points into the frame and
    // measures 40 by 20 points.
    const std::optional<QRect> drawn = Renderer::changedArea(asked(before), asked(now));
    if (!drawn) return std::nullopt;
    QRectF area;
    if (!drawn->isEmpty())
        area = QRectF(frame.topLeft() + QPointF(drawn->topLeft()) / dpr, QSizeF(drawn->size()) / dpr);
    // The trails of followed players, painted by the canvas over the picture.
    if (!picture.playing) {
        // The trails are run through the same `paintTrail` that paints them, on a context that
        // only measures, so widths, caps and end dots count towards the area.
        gfx::Context trails(gfx::Context::Measuring{picture.frameSize.toSize()});
        // Both directions are needed: a removed drawing turns up only in the earlier pause, an
        // added one only in the later, and a moved one must be cleared where it was and painted
        // where it is. Each side uses its own `trailPlace`.
        for (const auto& [pause, other] : {std::pair{&*before.shown, &*now.shown}, {&*now.shown, &*before.shown}}) {
            const Place place = trailPlace(*pause, picture.modes.showTactics && pause->tactics);
            for (const Drawing* d : Renderer::differing(*pause, *other)) paintTrail(trails, *d, place);
        }
        // View points per frame pixel, the inverse of `pixelFactor`: 0.5 for a 1920 pixel frame
        // shown 960 points wide.
        const double k = frame.width() / picture.frameSize.width();
        const QRectF reach = trails.paintedBounds();
        if (!reach.isEmpty()) area |= QRectF(frame.topLeft() + reach.topLeft() * k, reach.size() * k);
    }
    // Rounded outwards so that partly covered points are included: an edge from 10.4 to 20.2
    // becomes 10 to 21. With nothing drawn and no trail the result is empty.
    return area.toAlignedRect() & frame.toAlignedRect();
}

// Brings the target up to date with the least painting and returns what was repainted, in view
// points. `paintEvent` uses the answer to ask for a repaint of parts Qt had not planned to show.
QRect CanvasView::paint(QImage& target) const
{
    std::shared_ptr<const Painted> now = record(target.size(), target.devicePixelRatio());
    // The target still holds what was painted last (any write to an image
    // changes its cache key).
    const bool holdsLast = painted_ && target.cacheKey() == paintedTarget_;
    if (now && holdsLast && *now == *painted_) return {};
    // Has to be worked out before `painted_` is dropped, as it reads the earlier record.
    const std::optional<QRect> area = now && holdsLast ? changedArea(*painted_, *now) : std::nullopt;
    // Dropped before the target is touched, so a painting that is broken off leaves no record
    // claiming the target is current.
    painted_.reset();
    // Qt shares smooth scaling among its pool's threads only when asked from
    // outside the pool, so a new still is resampled here, before the painting
    // moves onto a pool thread: a tenth of the time on a busy machine.
    if (now && !pictureAlone_ && !editor_.videoMoving() && editor_.image() && !frameRect().isEmpty())
        shownFrame(*editor_.image(), PictureSpace::size(frameRect(), target.devicePixelRatio()).toSize());
    // Large antialiased fills are handed out to Qt's pool in pieces unless
    // the painting thread is one of its threads; the main thread waits here.
    if (!area || !area->isEmpty()) gfx::paintInline([&] { paintAll(target, area); });
    // Null while nothing is kept, which makes the next painting a whole one.
    painted_ = std::move(now);
    // Read after the painting, because painting changes the key; the key from before would never
    // match and each call would repaint everything.
    paintedTarget_ = target.cacheKey();
    return area ? *area : rect();
}

// Paints in view points: surround first, then one of welcome, black, moving video or still
// picture, and the hint last. Runs inside `gfx::paintInline`, away from the main thread, which
// waits for it.
void CanvasView::paintAll(QImage& target, std::optional<QRect> area) const
{
    gfx::Context ctx(target);
    // Everything outside the area is as it should be already.
    if (area) ctx.clipToRect(QRectF(*area));
    const QRectF bounds(QPointF(0, 0), QSizeF(size()));
    // Without a project the frame counts as empty, so the window colour covers the whole canvas
    // behind the welcome text.
    const QRectF frame = editor_.project() ? frameRect() : QRectF();
    // The window colour round the picture; the picture's own pixels are
    // painted once, by what shows there.
    ctx.setFillColor(Style::window());
    if (frame.isEmpty()) {
        ctx.fillRect(bounds);
    } else {
        // Four strips that do not overlap: top and bottom over the full width, left and right only
        // as high as the frame. `frameRect` has whole-point edges, so no seam is left between
        // strip and picture.
        ctx.fillRect(QRectF(0, 0, bounds.width(), frame.top()));
        ctx.fillRect(QRectF(0, frame.bottom(), bounds.width(), bounds.height() - frame.bottom()));
        ctx.fillRect(QRectF(0, frame.top(), frame.left(), frame.height()));
        ctx.fillRect(QRectF(frame.right(), frame.top(), bounds.width() - frame.right(), frame.height()));
    }
    if (!editor_.project()) return paintWelcome(ctx);
    if (frame.isEmpty()) return;

    const bool moving = editor_.videoMoving();
    const QImage shown = moving ? editor_.player().frame() : QImage();
    // No frame to show yet. The strips left the frame's area alone, so without the black it would
    // keep whatever the target held before.
    if ((moving && shown.isNull()) || (!moving && !editor_.image())) {
        ctx.setFillColor(Qt::black);
        ctx.fillRect(frame);
        return;
    }
    if (moving) {
        // Preview between pauses shows the player's own frames; what follows
        // players is painted by the overlay above. No editing aids.
        ctx.save();
        Renderer::image(ctx, shown, PictureSpace::enter(ctx, frame));
        ctx.restore();
        return;
    }
    paintPicture(ctx);
    // The hint waits for the painting with the drawings. `alone` differs in that record, so it
    // covers the whole canvas.
    if (pictureAlone_) return;
    if (auto text = hint()) paintHint(ctx, *text);
}

void CanvasView::paintWelcome(gfx::Context& ctx) const
{
    const QPointF mid = QRectF(rect()).center();
    struct Line {
        QString text;
        QFont font;
        QColor colour;
        // Top edge of the line of text; `drawText` wants the baseline, so the ascent is added when
        // drawing.
        double top;
    };
    const Line lines[] = {
        {QStringLiteral("Open a clip to start"), Style::font(welcomeTitleSize, QFont::Bold), Style::text(),
         mid.y() - 30},
        {QStringLiteral("File → Open (Ctrl+O), or drag a video file here. MP4 and MOV work best."),
         Style::font(welcomeLineSize), Style::muted(), mid.y() + 6},
    };
    QPainter& p = ctx.painter();
    p.save();
    for (const Line& line : lines) {
        // Measured for the target image, so the width used for centring matches the text as
        // painted there.
        const QFontMetricsF metrics(line.font, &ctx.target());
        p.setFont(line.font);
        p.setPen(line.colour);
        p.drawText(QPointF(mid.x() - metrics.horizontalAdvance(line.text) / 2, line.top + metrics.ascent()), line.text);
    }
    p.restore();
}

// Works in two coordinate systems one after the other: the picture's pixels for the renderer, then
// frame pixels for the editing aids. The save and restore round each keep the two scales from
// multiplying.
void CanvasView::paintPicture(gfx::Context& ctx) const
{
    const QSizeF frameSize = editor_.frameSize();
    const Project& project = *editor_.project();
    const std::optional<Pause> pause = shownPause();
    const bool calibrating = editor_.calibrating();
    const std::optional<double> clock = editor_.previewClock();

    ctx.save();
    const QSizeF size = PictureSpace::enter(ctx, frameRect());
    if (pictureAlone_) {
        // Scaled as it is drawn, as the moving video is: the painting that
        // follows resamples it.
        Renderer::image(ctx, *editor_.image(), size);
        // Called directly in the two branches that bypass `Renderer::draw`, which is handed the
        // project in its request instead.
        Finish::bug(ctx, size, &project);
        ctx.restore();
        return;
    }
    const QImage& frame = shownFrame(*editor_.image(), size.toSize());
    if (!pause) {
        Renderer::image(ctx, frame, size);
        Finish::bug(ctx, size, &project);
    } else {
        const QImage* mask = editor_.mask() ? &*editor_.mask() : nullptr;
        // The selection outline is an editing aid, so it is left out during playback and
        // calibration.
        const std::optional<Uuid> selected = editor_.playing() || calibrating ? std::nullopt : editor_.selected();
        Renderer::draw(ctx,
                       {.frame = &frame,
                        .size = size,
                        .pause = *pause,
                        .mask = mask,
                        .clock = clock,
                        .selected = selected,
                        .broadcast = project.broadcast(),
                        .project = calibrating ? nullptr : &project,
                        .frozen = true,
                        .tacticsView = editor_.tacticsShown()});
    }
    ctx.restore();
    if (!pause) return;

    // Editing aids, in frame pixels.
    ctx.save();
    toFramePixels(ctx, frameRect(), frameSize);
    if (calibrating) {
        paintCalibration(ctx, *pause);
    } else {
        // The dashed frame is for a still at rest; a zoom within one per cent of none gets no
        // frame.
        if (!clock && pause->zoom > 1.01) paintZoomFrame(ctx, *pause);
        if (!editor_.playing()) paintTrails(ctx, *pause, trailPlace(*pause, editor_.tacticsShown()));
    }
    ctx.restore();
}

// Returns either `image` itself or the one cached copy, so the argument must outlive the
// reference, and a call with another image or size replaces what an earlier reference shows.
const QImage& CanvasView::shownFrame(const QImage& image, QSize size) const
{
    // The still frame changes only on a seek, while a freeze is repainted for
    // every step of a drag: it is resampled to the picture's pixels once and
    // kept, and the renderer then copies it without resampling.
    if (image.size() == size) return image;
    // The cache key stands for the image's content, so a new still of the same size is still
    // noticed.
    if (shownKey_ != image.cacheKey() || shown_.size() != size) {
        shown_ = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shownKey_ = image.cacheKey();
    }
    return shown_;
}

void CanvasView::paintCalibration(gfx::Context& ctx, const Pause& pause) const
{
    const QSizeF frameSize = editor_.frameSize();
    // Frame pixels per view point, 2 for a 1920 pixel frame shown 960 points wide. Lengths
    // multiplied by it keep the same size on screen whatever the video's resolution.
    const double k = pixelFactor();
    const Calibration& calibration = pause.calibration;
    // Without a solution from the marks there are no lines, but the dots below are still painted.
    if (auto maps = calibration.homographies(frameSize.width(), frameSize.height())) {
        ctx.save();
        ctx.setStrokeColor(Renderer::color(accent, 0.75));
        ctx.setLineWidth(2 * k);
        for (const auto& marking : PitchModel::markings(calibration.sport)) {
            std::vector<QPointF> points;
            // Split into short pieces so that a marking with some points that cannot be mapped
            // into the picture still shows the others.
            for (const Pt& ground : Renderer::densify(marking, false, 1.0))
                if (auto p = maps->toImage.apply(ground)) points.emplace_back(p->x, p->y);
            if (points.size() >= 2) ctx.strokePath(polyline(points));
        }
        ctx.restore();
    }
    const std::optional<std::string>& active = editor_.activeLandmark();
    for (const auto& [id, mark] : calibration.marks) {
        // Marks whose landmark the pause's sport does not know are passed over.
        if (!PitchModel::landmark(calibration.sport, id)) continue;
        // Marks are stored as fractions of the frame: x 0.25 of 1920 pixels is 480.
        const QPointF c(mark.x * frameSize.width(), mark.y * frameSize.height());
        const QRectF dot(c.x() - 7 * k, c.y() - 7 * k, 14 * k, 14 * k);
        ctx.save();
        ctx.setFillColor(active && *active == id ? QColor(Qt::white) : Renderer::color(accent));
        ctx.fillEllipse(dot);
        ctx.setStrokeColor(QColor::fromRgbF(0, 0, 0, 0.7f));
        ctx.setLineWidth(1.5 * k);
        ctx.strokeEllipse(dot);
        ctx.restore();
    }
}

void CanvasView::paintZoomFrame(gfx::Context& ctx, const Pause& pause) const
{
    const QSizeF frameSize = editor_.frameSize();
    const double k = pixelFactor();
    const QTransform zoom = Renderer::zoomTransform(pause, 2 * Renderer::zoomTime, frameSize);
    // The inverse takes the full output back to the part of the frame that fills it: at zoom 2, a
    // 1920 by 1080 frame gives a 960 by 540 rectangle.
    const QRectF shown = zoom.inverted().mapRect(QRectF(QPointF(0, 0), frameSize));
    ctx.save();
    ctx.setStrokeColor(Renderer::color(accent, 0.9));
    ctx.setLineWidth(2 * k);
    ctx.setLineDash(0, {10 * k, 6 * k});
    ctx.strokeRect(shown);
    ctx.restore();
    char caption[32];
    std::snprintf(caption, sizeof caption, "Zoom \u00d7%.1f", pause.zoom);
    Renderer::pill(ctx, caption, QPointF(shown.left() + 52 * k, shown.top() + 18 * k), 12 * k, accent);
}

// Gives the function that says where a picture point is drawn: unchanged on the picture, or moved
// onto the tactics board. A point without a place there yields no value, and `paintTrail` leaves
// it out.
CanvasView::Place CanvasView::trailPlace(const Pause& pause, bool tacticsView) const
{
    Place inPicture = [](Pt p) { return std::optional<Pt>(p); };
    if (!tacticsView) return inPicture;
    // The board the renderer shows at a still: the plan itself. A pause the
    // renderer cannot put on a board shows its picture, and the trails on it.
    const QSizeF frameSize = editor_.frameSize();
    const std::optional<Renderer::Scene> base = Renderer::scene(pause, frameSize, editor_.project()->broadcast());
    const std::optional<Renderer::Scene> board =
        base ? Tactics::scene(*base, pause.calibration.sport, 1) : std::nullopt;
    if (!board) return inPicture;
    // Both scenes are captured by value, since the function is used after these locals are gone.
    return [base = *base, board = *board](Pt p) { return Tactics::onBoard(p, base, board); };
}

void CanvasView::paintTrails(gfx::Context& ctx, const Pause& pause, const Place& place) const
{
    for (const Drawing& d : pause.drawings) paintTrail(ctx, d, place);
}

// Shared by the painting and by the measuring in `changedArea`; whatever is drawn here counts
// towards the repainted area by itself. Expects the context in frame pixels.
void CanvasView::paintTrail(gfx::Context& ctx, const Drawing& d, const Place& place) const
{
    if (!d.isTracked()) return;
    const QSizeF frameSize = editor_.frameSize();
    const double k = pixelFactor();
    std::vector<QPointF> path;
    const auto add = [&](Pt p) {
        if (const std::optional<Pt> at = place(p))
            path.emplace_back(at->x * frameSize.width(), at->y * frameSize.height());
    };
    const int shown = d.shownFrames(editor_.fps());
    for (std::size_t j = 0; j < d.tracks.size(); ++j) {
        if (j >= d.points.size() || d.tracks[j].empty()) continue;
        path.clear();
        add(d.points[j]);
        // Clamped at zero before the cast, as a negative count would turn into a huge unsigned
        // one. With 10 frames shown of a track of 25, the path has the starting point and 10 more.
        const std::size_t n = std::min<std::size_t>(std::size_t(std::max(shown, 0)), d.tracks[j].size());
        for (std::size_t i = 0; i < n; ++i) add(d.tracks[j][i]);
        // Every point may have been without a place, and `path.back()` below needs one.
        if (path.empty()) continue;
        ctx.save();
        ctx.setStrokeColor(Renderer::color(d.color, 0.85));
        ctx.setLineWidth(2.5 * k);
        ctx.setLineCap(Qt::RoundCap);
        ctx.setLineDash(0, {2 * k, 5 * k});
        ctx.strokePath(polyline(path));
        ctx.setFillColor(Renderer::color(d.color));
        // The dot marks where the player has got to, the last point placed.
        ctx.fillEllipse(QRectF(path.back().x() - 4 * k, path.back().y() - 4 * k, 8 * k, 8 * k));
        ctx.restore();
    }
}

// The first case that applies wins: a chain being made, then the invitation to freeze the clip,
// picking a zoom spot, calibration, and the countdown of a preview. No value means no pill.
std::optional<std::string> CanvasView::hint() const
{
    if (draft_ && draft_->kind == Kind::chain) {
        const std::size_t n = draft_->points.size();
        if (n >= 3)
            return std::string("Click more players \u00b7 double-click or Return to finish")
                + " \u00b7 click the first player again for a shaded shape";
        if (n == 2) return std::string("Click more players \u00b7 double-click or Return to finish");
        return std::string("Click the next player to link");
    }
    const Pause* pause = editor_.activePause();
    if (!editor_.playing() && !pause) {
        if (!editor_.tool()) return std::string("Pick a drawing tool and click the picture to freeze the clip here");
        return std::string("Click the picture to freeze the clip here and draw");
    }
    if (editor_.pickingZoom()) return std::string("Click the spot to zoom in on");
    if (editor_.calibrating()) {
        if (editor_.activeLandmark() && pause) {
            // A landmark the sport does not know falls through to the general calibration text.
            if (const Landmark* l = PitchModel::landmark(pause->calibration.sport, *editor_.activeLandmark()))
                return "Click where the " + lowerCase(l->name) + " is in the picture";
        }
        // The test for more than 3 comes before `4 - n`, which is unsigned and would wrap round
        // for larger counts. Three pairs read "1 more needed", no pause reads 4.
        const std::size_t n = pause ? pause->calibration.pairs().size() : 0;
        if (n > 3)
            return "Lined up with " + std::to_string(n)
                + " points. The lime lines should sit on the pitch markings; drag a point to adjust";
        return "Pick a point on the pitch map, then click where it is in the picture \u00b7 " + std::to_string(4 - n)
            + " more needed";
    }
    // Whole seconds, rounded to nearest: 5 s with the clock at 1.8 leaves 3.2 and reads "3 s
    // left". A clock past the end reads 0 rather than a negative number.
    if (editor_.previewClock() && pause) {
        char text[64];
        std::snprintf(text, sizeof text, "Paused \u00b7 %.0f s left",
                      std::max(pause->duration - *editor_.previewClock(), 0.0));
        return std::string(text);
    }
    return std::nullopt;
}

void CanvasView::paintHint(gfx::Context& ctx, const std::string& text) const
{
    const QString words = QString::fromStdString(text);
    const QFont font = Style::font(hintSize, QFont::DemiBold);
    const QFontMetricsF metrics(font, &ctx.target());
    const double w = metrics.horizontalAdvance(words), h = metrics.height();
    const QRectF frame = frameRect();
    // Padding of 14 points at the sides and 6 above and below, with the lower edge 14 points above
    // the frame's. Text of 200 by 16 gives a pill of 228 by 28.
    const QRectF pill(frame.center().x() - w / 2 - 14, frame.bottom() - h - 26, w + 28, h + 12);
    QPainterPath shape;
    // A radius of half the height makes the ends half circles.
    shape.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    ctx.save();
    ctx.setFillColor(Style::rgb(hintBackground, hintOpacity));
    ctx.fillPath(shape);
    ctx.restore();
    QPainter& p = ctx.painter();
    p.save();
    p.setFont(font);
    p.setPen(Style::text());
    p.drawText(QPointF(pill.left() + 14, pill.top() + 6 + metrics.ascent()), words);
    p.restore();
}
