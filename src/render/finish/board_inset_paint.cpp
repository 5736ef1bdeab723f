/*
 * Paints a tactics board as a rounded inset panel: a title band on top, a striped pitch with its
 * markings below, then the marks, and the pieces last so that they cover the marks. draw parses
 * the board, works out the panel rectangle and builds one View that turns pitch metres into target
 * units. paintMark and paintPiece take their sizes from that View's scale, so strokes, arrow heads
 * and discs grow and shrink with the panel.
 */
#include "render/finish/board_inset.h"

#include "model/pitch_model.h"
#include "platform/graphics/context.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "render/standing/text_line.h"

#include <QColor>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>

namespace BoardInset {

namespace {

constexpr const char* face = "AvenirNextCondensed-Heavy";
constexpr double bandFactor = 0.09;    // title band, of the inset width
constexpr double cornerFactor = 0.025; // panel corner radius, of the inset width
constexpr double viewMargin = 4;       // metres around the view
constexpr double clipInset = 3;        // target units between panel edge and pitch
constexpr int stripes = 12;
constexpr const char* markFallback = "#ffe14d";

QColor hexColour(std::string_view text, double alpha = 1) { return Renderer::color(text, std::clamp(alpha, 0.0, 1.0)); }

QColor grey(double level, double alpha = 1)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

QColor rgb(double r, double g, double b, double alpha = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

struct Look {
    QColor stripeA;
    QColor stripeB;
    QColor lines;
};

// An unrecognised look falls through to the green pitch. The white look uses the same grey for
// both stripes, which makes the striping disappear.
Look lookOf(const Board& board)
{
    if (board.look == "slate") {
        return {rgb(0.11, 0.15, 0.16), rgb(0.12, 0.17, 0.18), grey(0.9, 0.6)};
    }
    if (board.look == "white") {
        return {grey(0.96), grey(0.96), grey(0.6)};
    }
    return {rgb(0.18, 0.49, 0.25), rgb(0.21, 0.54, 0.29), grey(1, 0.85)};
}

// Pitch metres to target units inside one inset.
struct View {
    QRectF area; // the pitch area under the title band
    double x0 = 0;
    double k = 1; // target units per metre

    // The margin is added to y here because y = 0 lies viewMargin metres below the top of the
    // area; x0 already contains its margin. With k = 5, y = 0 lands 20 units under the top edge.
    QPointF map(double x, double y) const { return {area.x() + (x - x0) * k, area.y() + (y + viewMargin) * k}; }
};

// One line of text with its baseline origin at `origin`.
void text(gfx::Context& ctx, const Renderer::TextLine& line, const QColor& colour, QPointF origin)
{
    ctx.setFillColor(colour);
    ctx.fillPath(line.path.translated(origin));
}

// Entries that are not exactly an x and y pair are skipped, and a mark left with fewer than two
// points draws nothing, so front, back and size() - 2 below are valid.
void paintMark(gfx::Context& ctx, const View& view, const Mark& mark)
{
    std::vector<QPointF> points;
    for (const auto& xy : mark.pts) {
        if (xy.size() == 2) {
            points.push_back(view.map(xy[0], xy[1]));
        }
    }
    if (points.size() < 2) {
        return;
    }
    const double k = view.k;
    const QColor colour = hexColour(mark.color.value_or(markFallback));
    ctx.save();
    ctx.setStrokeColor(colour);
    // The floor keeps strokes visible on a small inset: k = 2 would give 0.9, so 1.2 is used.
    ctx.setLineWidth(std::max(0.45 * k, 1.2));
    ctx.setLineCap(Qt::RoundCap);
    ctx.setLineJoin(Qt::RoundJoin);

    if (mark.kind == "zone") {
        // The first and last points are opposite corners and may come in either order;
        // normalized() removes the negative width or height that would result.
        const QRectF box = QRectF(points.front(), points.back()).normalized();
        QColor shade = colour;
        shade.setAlphaF(0.25f);
        ctx.setFillColor(shade);
        ctx.fillRect(box);
        ctx.strokeRect(box);
        ctx.restore();
        return;
    }

    QPainterPath path(points.front());
    if (mark.kind == "pass") {
        path.lineTo(points.back());
    } else {
        for (std::size_t i = 1; i < points.size(); ++i) {
            path.lineTo(points[i]);
        }
    }
    if (mark.kind == "run") {
        ctx.setLineDash(0, {1.3 * k, 0.9 * k});
    }
    ctx.strokePath(path);
    ctx.setLineDash(0, {});

    if (mark.kind != "pen") {
        // The head follows the last segment actually stroked.
        const QPointF end = points.back();
        const QPointF before = mark.kind == "pass" ? points.front() : points[points.size() - 2];
        // If the two points coincide, atan2 gives 0 and the head points right.
        const double theta = std::atan2(end.y() - before.y(), end.x() - before.x());
        const double side = 2 * k;
        QPainterPath head(end);
        // The two back corners lie 2 m from the tip, 0.45 radians either side of the stroke. For a
        // stroke to the right they sit 1.8 k behind the tip and 0.87 k above and below it.
        head.lineTo(end - side * QPointF(std::cos(theta - 0.45), std::sin(theta - 0.45)));
        head.lineTo(end - side * QPointF(std::cos(theta + 0.45), std::sin(theta + 0.45)));
        head.closeSubpath();
        ctx.setFillColor(colour);
        ctx.fillPath(head);
    }
    ctx.restore();
}

// The member pointer picks which team colour to read. The fallback applies when the board has no
// teams, lacks this kind, or leaves that field unset.
QColor teamColour(const Board& board, const std::string& kind, std::optional<std::string> Team::*field,
                  const char* fallback)
{
    if (board.teams) {
        const auto it = board.teams->find(kind);
        if (it != board.teams->end() && it->second.*field) {
            return hexColour(*(it->second.*field));
        }
    }
    return hexColour(fallback);
}

// The centre comes in as `at`, already in target units, because the piece may have moved away from
// its stored x and y. Kinds other than ball, cone, home and away paint nothing.
void paintPiece(gfx::Context& ctx, const View& view, const Board& board, const Piece& piece, QPointF at)
{
    const double k = view.k;
    if (piece.kind == "ball") {
        const double radius = 1.3 * k;
        const QRectF disc(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
        ctx.setFillColor(grey(1));
        ctx.fillEllipse(disc);
        ctx.setStrokeColor(grey(0.1));
        ctx.setLineWidth(std::max(0.26 * k, 0.8));
        ctx.strokeEllipse(disc);
        return;
    }
    if (piece.kind == "cone") {
        QPainterPath cone(QPointF(at.x(), at.y() - 1.2 * k));
        cone.lineTo(at.x() + 1.2 * k, at.y() + 0.96 * k);
        cone.lineTo(at.x() - 1.2 * k, at.y() + 0.96 * k);
        cone.closeSubpath();
        ctx.setFillColor(hexColour("#ff7a1a"));
        ctx.fillPath(cone);
        return;
    }
    const bool home = piece.kind == "home";
    if (!home && piece.kind != "away") {
        return;
    }
    QColor shirt;
    QColor number;
    if (piece.gk.value_or(false)) {
        shirt = hexColour(home ? "#ffd23f" : "#2ecc71");
        number = hexColour("#111111");
    } else {
        shirt = teamColour(board, piece.kind, &Team::c, home ? "#d7263d" : "#1e5bd8");
        number = teamColour(board, piece.kind, &Team::t, "#ffffff");
    }
    const double radius = 2.7 * k;
    const QRectF disc(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
    ctx.setFillColor(shirt);
    ctx.fillEllipse(disc);
    ctx.setStrokeColor(QColor::fromRgbF(0, 0, 0, 0.4f));
    ctx.setLineWidth(std::max(0.27 * k, 0.8));
    ctx.strokeEllipse(disc);

    if (!piece.n || piece.n->empty()) {
        return;
    }
    const QString label = QString::fromStdString(*piece.n);
    // Counting code points rather than UTF-16 units keeps a character outside the basic plane from
    // counting as two and shrinking the label.
    const auto characters = label.toUcs4().size();
    const double size = (characters <= 2 ? 1.05 : 0.8) * radius;
    const Renderer::TextLine line = Renderer::textLine(label, face, size);
    text(ctx, line, number, QPointF(at.x() - line.width / 2, at.y() + 0.35 * size));
}

} // namespace

void draw(gfx::Context& ctx, const Drawing& drawing, double p, std::optional<double> clock, double duration,
          QSizeF size)
{
    const std::shared_ptr<const Board> board = parsed(drawing.board);
    if (!board) {
        return;
    }
    const QRectF r = rect(drawing, *board, size);
    // Later measures derive from this rectangle, so a non-finite or zero-width one stops here,
    // before any state is saved.
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height())
        || r.width() <= 0) {
        return;
    }
    const Sport sport = board->sportKind();
    const double length = PitchModel::length(sport);
    const double beyond = PitchModel::beyond(sport);
    const double w = r.width();
    const double band = bandFactor * w;
    const double cr = cornerFactor * w;

    ctx.save();
    ctx.setAlpha(Renderer::ease(p));

    // Panel with its soft shadow; a transparent panel casts no shadow.
    ctx.setShadow(QPointF(0, 0.01 * w), 0.04 * w, QColor::fromRgbF(0, 0, 0, 0.5f));
    ctx.setFillColor(rgb(0.05, 0.09, 0.13, 0.92 * std::clamp(drawing.boxOpacity, 0.0, 1.0)));
    ctx.fillPath(roundedRect(r, cr));
    // Without this the title, stripes and pieces would cast the panel's shadow too.
    ctx.clearShadow();

    // The drawing's own text wins over the board's title. The conditional yields a temporary
    // string, which the reference keeps alive until the end of the function.
    const std::string& ownTitle = drawing.text.empty() ? board->title.value_or(std::string()) : drawing.text;
    const QString title = QString::fromStdString(ownTitle).toUpper();
    if (!title.isEmpty()) {
        text(ctx, Renderer::textLine(title, face, 0.55 * band), grey(1),
             QPointF(r.x() + 0.45 * band, r.y() + 0.68 * band));
    }
    ctx.setFillColor(hexColour(drawing.color));
    ctx.fillRect(QRectF(r.x(), r.y() + band - 2, w, 2));

    View view;
    view.area = QRectF(r.x(), r.y() + band, w, r.height() - band);
    const bool half = board->pitch == "half";
    // A half view starts 4 m before the halfway line. If length were 105 and beyond 2, the full
    // view would run from -6 to 111, so w = 585 gives k = 5; the half view would start at 48.5 and
    // span 62.5 m.
    view.x0 = half ? length / 2 - viewMargin : -viewMargin - beyond;
    const double x1 = length + beyond + viewMargin;
    view.k = w / (x1 - view.x0);
    const double k = view.k;

    ctx.save();
    ctx.clip(roundedRect(view.area.adjusted(clipInset, clipInset, -clipInset, -clipInset), 0.6 * cr));

    const Look look = lookOf(*board);
    for (int i = 0; i < stripes; ++i) {
        ctx.setFillColor(i % 2 == 0 ? look.stripeA : look.stripeB);
        // Stripes divide the panel width, not the pitch. The extra unit hides seams: the next
        // stripe paints over it, and the clip cuts off the last one's.
        ctx.fillRect(QRectF(view.area.x() + i * w / stripes, view.area.y(), w / stripes + 1, view.area.height()));
    }

    ctx.setStrokeColor(look.lines);
    ctx.setLineWidth(std::max(0.25 * k, 1.0));
    for (const auto& line : PitchModel::markings(sport)) {
        if (line.empty()) {
            continue;
        }
        QPainterPath path(view.map(line.front().x, line.front().y));
        for (std::size_t i = 1; i < line.size(); ++i) {
            path.lineTo(view.map(line[i].x, line[i].y));
        }
        ctx.strokePath(path);
    }

    // Evaluated once, so the marks and pieces show the same instant.
    const Moment moment = positions(drawing, *board, clock, duration);
    for (const Mark& mark : moment.marks) {
        paintMark(ctx, view, mark);
    }

    if (board->pieces) {
        for (const Piece& piece : *board->pieces) {
            Pt at{piece.x, piece.y};
            // A piece without an id, or whose id has no entry in the moment, stays at its stored
            // place.
            if (piece.id) {
                const auto it = moment.positions.find(*piece.id);
                if (it != moment.positions.end()) {
                    at = it->second;
                }
            }
            paintPiece(ctx, view, *board, piece, view.map(at.x, at.y));
        }
    }

    ctx.restore();
    ctx.restore();
}

} // namespace BoardInset
