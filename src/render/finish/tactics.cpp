/*
 * Paints a frozen picture as a flat tactics board, seen by a camera that moves from the picture's
 * own view to a plan from above. The clock becomes an eased progress t in amount; scene blends the
 * pitch corners between the base camera and topDown's plan and fits a new homography through them.
 * With that camera, draw paints in layers: pitch, zones and lines, player dots, the other ground
 * drawings, labels. Drawings reach the board through the ground by onBoard, while players are
 * searched for with the base camera, the one that belongs to the frame.
 */
#include "render/finish/tactics.h"

#include "model/pitch_model.h"
#include "platform/graphics/context.h"
#include "render/ground/ground.h"
#include "render/ground/polyline.h"
#include "render/scene.h"
#include "render/standing/upright.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Tactics {

namespace {

constexpr double shownFlip = 0.001; // a flip below this shows nothing
constexpr double planFill = 0.86;   // of the limiting picture side
constexpr Pt centreSpot{50, 34};    // ground point that fixes the tilting camera's signs
constexpr double pitchApron = 3;    // metres of green around the pitch
constexpr double outlineStep = 2;   // metres
constexpr double markingStep = 1.5; // metres
constexpr double dotRadius = 1.1;   // metres
constexpr int dotSides = 24;

// Clamps alpha alone, since callers derive it from t; the colour channels must already lie in 0 to
// 1.
QColor rgb(double r, double g, double b, double alpha)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(std::clamp(alpha, 0.0, 1.0)));
}

double signAt(const Homography& h, Pt p) { return h.w(p.x, p.y) >= 0 ? 1 : -1; }

// A scene whose ground-to-picture map sends the pitch corners to `destinations`.
std::optional<Renderer::Scene> sceneTo(const Renderer::Scene& base, const std::array<Pt, 4>& corners,
                                       const std::array<Pt, 4>& destinations)
{
    auto H = Homography::from(corners, destinations);
    if (!H) {
        return std::nullopt;
    }
    // A homography multiplied by minus one is still the same map but has the opposite w, so the
    // sign is read at a point known to lie on the pitch. It is set before H is inverted or
    // applied.
    H->sign = signAt(*H, centreSpot);
    auto Hi = H->inverse();
    const auto centre = H->apply(centreSpot);
    if (!Hi || !centre) {
        return std::nullopt;
    }
    // The inverse takes picture points, so its sign is read at the picture of the centre spot, not
    // at the spot itself.
    Hi->sign = signAt(*Hi, *centre);
    return Renderer::Scene{base.size, *H, *Hi, base.broadcast};
}

Renderer::Polyline rectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

void fillGround(gfx::Context& ctx, const Renderer::Scene& sc, const Renderer::Polyline& outline, const QColor& colour)
{
    if (const auto path = Renderer::projected(sc, Renderer::densify(outline, true, outlineStep), true)) {
        ctx.setFillColor(colour);
        ctx.fillPath(*path);
    }
}

// The board itself: dark surround, pitch, stripes and markings.
void paintPitch(gfx::Context& ctx, const Renderer::Scene& sc, Sport sport, double t)
{
    const double length = PitchModel::length(sport);
    const double width = PitchModel::width(sport);
    const double beyond = PitchModel::beyond(sport);

    ctx.save();
    // The surround darkens faster than the pitch appears: at t = 0.5 its alpha is 0.7 against the
    // pitch's 0.5, and it is opaque from about t = 0.71.
    ctx.setFillColor(rgb(0.05, 0.08, 0.07, std::min(1.4 * t, 1.0)));
    ctx.fillRect(QRectF(QPointF(0, 0), sc.size));

    fillGround(ctx, sc, rectangle(-pitchApron - beyond, -pitchApron, length + beyond + pitchApron, width + pitchApron),
               rgb(0.11, 0.36, 0.2, t));

    const int stripes = sport == Sport::rugby ? 10 : 12;
    // Steps over every second stripe and leaves the base green between them. With a length of 105
    // and 12 stripes each is 8.75 m wide, so the lighter ones cover 0 to 8.75, 17.5 to 26.25 and
    // so on.
    for (int i = 0; i < stripes; i += 2) {
        fillGround(ctx, sc, rectangle(i * length / stripes, 0, (i + 1) * length / stripes, width),
                   rgb(0.14, 0.42, 0.24, t));
    }

    // One width serves all markings: 0.18 m at the scale of the pitch centre, but at least 1.5
    // pixels so that they stay visible from far away.
    ctx.setLineWidth(std::max(0.18 * sc.scale(Pt{length / 2, width / 2}), 1.5));
    ctx.setStrokeColor(rgb(1, 1, 1, 0.5 * t + 0.35));
    ctx.setLineJoin(Qt::RoundJoin);
    for (const auto& line : PitchModel::markings(sport)) {
        if (const auto path = Renderer::projected(sc, Renderer::densify(line, false, markingStep), false)) {
            ctx.strokePath(*path);
        }
    }
    ctx.restore();
}

void paintDots(gfx::Context& ctx, const Renderer::Scene& sc, const std::vector<Dot>& dots, double t)
{
    for (const Dot& dot : dots) {
        Renderer::Polyline circle;
        circle.reserve(dotSides);
        for (int j = 0; j < dotSides; ++j) {
            const double angle = 2 * std::numbers::pi * j / dotSides;
            // The circle is laid out in ground metres and projected afterwards, so a dot flattens
            // with the tilting camera. The first point is not repeated; the outline is projected
            // as a closed one.
            circle.push_back({dot.ground.x + dotRadius * std::cos(angle), dot.ground.y + dotRadius * std::sin(angle)});
        }
        const auto outline = Renderer::projected(sc, circle, true);
        if (!outline) {
            continue;
        }
        ctx.save();
        ctx.setAlpha(t);
        ctx.setShadow(QPointF(0, 2), 4, QColor::fromRgbF(0, 0, 0, 0.5f));
        ctx.setFillColor(Renderer::color(dot.color));
        ctx.fillPath(*outline);
        // The shadow belongs to the fill; left on, the white outline would cast a second one.
        ctx.clearShadow();
        ctx.setStrokeColor(QColor::fromRgbF(1, 1, 1, 0.95f));
        ctx.setLineWidth(std::max(0.22 * sc.scale(dot.ground), 1.2));
        ctx.strokePath(*outline);
        ctx.restore();
    }
}

} // namespace

std::optional<double> amount(const Pause& pause, std::optional<double> clock, bool showing)
{
    if (!clock) {
        return showing ? std::optional(1.0) : std::nullopt;
    }
    if (!pause.tactics) {
        return std::nullopt;
    }
    // The rise at the start and the fall before the end share one ramp, the smaller of the two. A
    // pause of 1.2 s at clock 0.6 has 0.67 for both, so it turns back at an eased 0.74 and never
    // reaches the plan.
    double f = std::min(*clock / flipTime, 1.0);
    const double d = (pause.duration - *clock) / flipTime;
    if (d < 0) {
        return std::nullopt;
    }
    if (d < 1) {
        f = std::min(f, d);
    }
    // Written as a negated test so that a NaN is dropped too, along with a negative clock.
    if (!(f > shownFlip)) {
        return std::nullopt;
    }
    // Smoothstep: the motion starts and stops gently. A ramp of 0.25 gives 0.0625 * 2.5 = 0.156,
    // and 0.5 stays 0.5.
    return f * f * (3 - 2 * f);
}

std::optional<Homography> topDown(QSizeF size, Sport sport)
{
    const double beyond = PitchModel::beyond(sport);
    const double lt = PitchModel::length(sport) + 2 * beyond;
    const double w = PitchModel::width(sport);
    // Pixels per metre, set by the tighter side. For 105 by 68 m with nothing beyond the goal
    // lines in 1920 by 1080, height allows 13.66 and width 15.73, so 13.66 wins and oy becomes
    // 75.6.
    const double s = std::min(planFill * size.height() / w, planFill * size.width() / lt);
    // Ground x = 0 is the goal line, so the area beyond it is added to the left margin.
    const double ox = beyond * s + (size.width() - lt * s) / 2;
    const double oy = (size.height() - w * s) / 2;
    // The map is only a scale and a shift, so this rectangle need not match the pitch; its picture
    // below just has to use the same 100 and 60.
    const std::array<Pt, 4> ground{{{0, 0}, {100, 0}, {100, 60}, {0, 60}}};
    const std::array<Pt, 4> picture{{{ox, oy}, {ox + 100 * s, oy}, {ox + 100 * s, oy + 60 * s}, {ox, oy + 60 * s}}};
    return Homography::from(ground, picture);
}

std::optional<Renderer::Scene> scene(const Renderer::Scene& base, Sport sport, double t)
{
    const auto plan = topDown(base.size, sport);
    if (!plan) {
        return std::nullopt;
    }
    const double length = PitchModel::length(sport);
    const double width = PitchModel::width(sport);
    const std::array<Pt, 4> corners{{{0, 0}, {length, 0}, {length, width}, {0, width}}};
    std::array<Pt, 4> planned{};
    std::array<Pt, 4> destinations{};
    bool behind = false;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto b = plan->apply(corners[i]);
        if (!b) {
            return std::nullopt;
        }
        planned[i] = *b;
        const auto a = base.pixel(corners[i]);
        if (!a) {
            behind = true;
            // Goes on instead of returning, because the fallback below needs all four planned
            // corners.
            continue;
        }
        // Corners move in straight lines across the picture: one going from x = 200 to 400 is at
        // 250 when t = 0.25.
        destinations[i] = Pt{a->x() + (b->x - a->x()) * t, a->y() + (b->y - a->y()) * t};
    }
    if (behind) {
        // Part of the pitch lies behind the camera: past halfway the board shows
        // the plan itself, before that nothing.
        return t > 0.5 ? sceneTo(base, corners, planned) : std::nullopt;
    }
    return sceneTo(base, corners, destinations);
}

} // namespace Tactics

namespace Tactics {

namespace {

// Drawings painted under the dots; the other board kinds go over them.
bool underDots(Kind kind) { return kind == Kind::zone || kind == Kind::line; }

// A kind in neither list, such as moved or pen, gets no ground painting on the board, and a new
// kind falls under default until it is added.
bool overDots(Kind kind)
{
    switch (kind) {
    case Kind::ring:
    case Kind::spotlight:
    case Kind::arrow:
    case Kind::run:
    case Kind::chain:
    case Kind::link:
    case Kind::pitchText:
    case Kind::counter:
        return true;
    default:
        return false;
    }
}

// The drawing moved onto the board: each point through the ground to the tilted
// camera. A text label keeps its place on the screen; a point that does not map
// keeps its old value.
Drawing flattened(const Drawing& drawing, const Renderer::Scene& base, const Renderer::Scene& sc)
{
    Drawing copy = drawing;
    if (copy.kind == Kind::text) {
        return copy;
    }
    for (Pt& point : copy.points) {
        point = onBoard(point, base, sc).value_or(point);
    }
    return copy;
}

// Everything lies flat on the board: no lofted arrows, walls or standing text.
Drawing laidFlat(Drawing drawing)
{
    // Renderer::ground paints an arrow above a small height as a mere shadow; zero makes it paint
    // the arrow itself.
    drawing.height = 0;
    if (drawing.kind == Kind::chain && drawing.style == "wall") {
        drawing.style = "line";
    }
    if (drawing.kind == Kind::pitchText) {
        // Any style but "standing" leads Renderer::ground to the painted text.
        drawing.style = "flat";
    }
    return drawing;
}

} // namespace

std::optional<Pt> onBoard(Pt point, const Renderer::Scene& base, const Renderer::Scene& board)
{
    const auto g = base.ground(point);
    const auto q = g ? board.pixel(*g) : std::nullopt;
    if (!q) {
        return std::nullopt;
    }
    // Divides by the base size, which sceneTo hands on unchanged to the board's scene.
    return Pt{q->x() / base.size.width(), q->y() / base.size.height()};
}

void draw(gfx::Context& ctx, const QImage* frame, const Renderer::Scene& base, const Pause& pause, double t,
          std::span<const Renderer::Item> items)
{
    const Sport sport = pause.calibration.sport;
    const auto sc = scene(base, sport, t);
    if (!sc) {
        return;
    }
    paintPitch(ctx, *sc, sport, t);

    // Moved copies are made once and shared by the passes below; the callers' drawings stay
    // untouched.
    std::vector<std::pair<Drawing, double>> board;
    board.reserve(items.size());
    for (const Renderer::Item& item : items) {
        board.emplace_back(flattened(*item.drawing, base, *sc), item.p);
    }

    for (const auto& [drawing, p] : board) {
        if (underDots(drawing.kind)) {
            Renderer::ground(ctx, *sc, laidFlat(drawing), p, pause);
        }
    }
    if (frame != nullptr) {
        // Uses base, not the tilted scene: it matches the frame, and as it does not change with t
        // the kept result of players stays usable through the flip.
        paintDots(ctx, *sc, players(*frame, base, sport), t);
    }
    for (const auto& [drawing, p] : board) {
        if (overDots(drawing.kind)) {
            Renderer::ground(ctx, *sc, laidFlat(drawing), p, pause);
        }
    }
    // Two passes put free texts above the labels of other kinds, whatever their order in items.
    for (const bool texts : {false, true}) {
        for (const auto& [drawing, p] : board) {
            if (drawing.kind.hasLabel() && (drawing.kind == Kind::text) == texts) {
                Renderer::upright(ctx, *sc, drawing, p, true);
            }
        }
    }
}

} // namespace Tactics
