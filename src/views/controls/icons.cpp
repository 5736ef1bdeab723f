/*
 * Draws named symbols from paths laid out on a square 20 units wide. A name is looked up in
 * table(), whose entry builds a Glyph on first use; glyph() keeps it for later calls. paint()
 * scales the square to the wanted size, centres it and lays down the soft, solid and stroked parts
 * in that order, so lines end up on top. A new symbol needs a function returning a Glyph and an
 * entry in table(); exists() and names() follow from that entry.
 */
#include "views/controls/icons.h"

#include "views/style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <functional>
#include <map>
#include <vector>

namespace Icons {

namespace {

constexpr double grid = 20;          // artwork units across
constexpr double sidePerPoint = 1.2; // points of symbol per point of size
constexpr double strokeWidth = 1.9;  // semibold line, in artwork units

// One symbol: lines stroked with round ends, solid shapes, and soft shapes
// filled at part strength (a beam of light).
struct Glyph {
    QPainterPath stroke;
    QPainterPath fill;
    QPainterPath soft;
    std::vector<qreal> dashes; // in units of the line width; empty: solid
};

// Starts a new subpath, so several separate lines can share one path. The list must hold at least
// one point, because the first is read before the loop.
void polyline(QPainterPath& path, std::initializer_list<QPointF> points)
{
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) path.lineTo(*it);
}

void polygon(QPainterPath& path, std::initializer_list<QPointF> points)
{
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
}

void dot(QPainterPath& path, QPointF centre, double r) { path.addEllipse(centre, r, r); }

// Letters as outlines of the interface face, centred on (cx, cy).
QPainterPath letters(const QString& text, double pixelSize, double cx, double cy)
{
    // Outlines are taken at a large whole pixel size and scaled down, as Qt
    // sizes fonts in whole pixels.
    constexpr int reference = 100;
    QFont f = Style::font(12, QFont::Bold);
    f.setPixelSize(reference);
    QPainterPath path;
    path.addText(0, 0, f, text);
    // At pixelSize 15 the outline shrinks to 0.15 of its size. Centring uses the scaled box, so
    // the letters' ink, not their baseline or advance, sits on (cx, cy).
    path = QTransform::fromScale(pixelSize / reference, pixelSize / reference).map(path);
    const QRectF box = path.boundingRect();
    path.translate(cx - box.center().x(), cy - box.center().y());
    return path;
}

Glyph cursorarrow()
{
    Glyph g;
    polygon(g.stroke, {{5.5, 2.5}, {5.5, 16.2}, {8.9, 13.1}, {11.3, 18.2}, {13.6, 17.1}, {11.2, 12.1}, {15.6, 12.1}});
    return g;
}

Glyph circle()
{
    Glyph g;
    g.stroke.addEllipse(QPointF(10, 10), 7.4, 7.4);
    return g;
}

Glyph spotlight()
{
    Glyph g;
    g.stroke.addEllipse(QPointF(10, 15.2), 7.2, 2.6);
    polygon(g.soft, {{8.2, 2.2}, {11.8, 2.2}, {16.4, 14.4}, {3.6, 14.4}});
    // Painted after the soft beam, this bar covers the beam's top edge at 2.2, since it reaches
    // from 1.2 to 3.4.
    polygon(g.fill, {{7.6, 1.2}, {12.4, 1.2}, {12.4, 3.4}, {7.6, 3.4}});
    return g;
}

Glyph arrowUpRight()
{
    Glyph g;
    polyline(g.stroke, {{4.5, 15.5}, {15.2, 4.8}});
    polyline(g.stroke, {{7.8, 4.5}, {15.5, 4.5}, {15.5, 12.2}});
    return g;
}

Glyph figureRun()
{
    Glyph g;
    dot(g.fill, {12.8, 3.2}, 2.1);
    // The trunk. Both arms start at its first point and both legs at its last, so moving either
    // point means changing those lines too.
    polyline(g.stroke, {{11.4, 6.6}, {9.2, 11.6}});
    polyline(g.stroke, {{11.4, 6.6}, {7.8, 7.4}, {5.6, 9.8}});
    polyline(g.stroke, {{11.4, 6.6}, {13.2, 9.4}, {16.2, 10.0}});
    polyline(g.stroke, {{9.2, 11.6}, {12.6, 13.6}, {12.0, 18.2}});
    polyline(g.stroke, {{9.2, 11.6}, {7.4, 15.2}, {3.6, 15.8}});
    return g;
}

Glyph squareDashed()
{
    Glyph g;
    g.stroke.addRoundedRect(QRectF(3, 3, 14, 14), 2.4, 2.4);
    // Times the 1.9 line width this is about 3 units drawn and 2.7 left open; the round ends then
    // take 1.9 out of each gap.
    g.dashes = {1.6, 1.4};
    return g;
}

Glyph chain()
{
    Glyph g;
    const QPointF a(4, 15.6), b(10, 4.4), c(16, 15.6);
    dot(g.fill, a, 2.5);
    dot(g.fill, b, 2.5);
    dot(g.fill, c, 2.5);
    polyline(g.stroke, {a, b, c, a});
    // A dash this short is nearly all round end, so the line becomes dots 1.9 units across, about
    // 3.6 apart from centre to centre.
    g.dashes = {0.01, 1.9};
    return g;
}

Glyph personViewfinder()
{
    Glyph g;
    polyline(g.stroke, {{2.5, 6.8}, {2.5, 2.5}, {6.8, 2.5}});
    polyline(g.stroke, {{13.2, 2.5}, {17.5, 2.5}, {17.5, 6.8}});
    polyline(g.stroke, {{17.5, 13.2}, {17.5, 17.5}, {13.2, 17.5}});
    polyline(g.stroke, {{6.8, 17.5}, {2.5, 17.5}, {2.5, 13.2}});
    dot(g.fill, {10, 7.6}, 2.7);
    g.fill.moveTo(5.6, 15.2);
    // The curve tops out at y 11.75, short of its control points, which leaves a gap below the
    // head, whose lower edge is at 10.3.
    g.fill.cubicTo(5.6, 10.6, 14.4, 10.6, 14.4, 15.2);
    g.fill.closeSubpath();
    return g;
}

Glyph figureWalkMotion()
{
    Glyph g;
    dot(g.fill, {11.6, 3.2}, 2.1);
    polyline(g.stroke, {{11.2, 6.6}, {10.4, 11.6}});
    polyline(g.stroke, {{11.2, 6.6}, {8.8, 8.8}, {8.4, 11.2}});
    polyline(g.stroke, {{11.2, 6.6}, {13.2, 8.8}, {15.4, 9.6}});
    polyline(g.stroke, {{10.4, 11.6}, {12.8, 14.6}, {13.6, 18.2}});
    polyline(g.stroke, {{10.4, 11.6}, {9.0, 15.0}, {7.2, 18.2}});
    polyline(g.stroke, {{1.8, 7.2}, {5.2, 7.2}});
    polyline(g.stroke, {{1.2, 10.8}, {4.8, 10.8}});
    polyline(g.stroke, {{2.0, 14.4}, {5.2, 14.4}});
    return g;
}

Glyph lineDiagonal()
{
    Glyph g;
    polyline(g.stroke, {{4, 16}, {16, 4}});
    return g;
}

Glyph textformat()
{
    Glyph g;
    g.fill = letters(QStringLiteral("Aa"), 15, 10, 10.5);
    return g;
}

Glyph characterTextbox()
{
    Glyph g;
    g.stroke.addRoundedRect(QRectF(2.2, 3.2, 15.6, 13.6), 3, 3);
    g.fill = letters(QStringLiteral("A"), 10.5, 10, 10);
    return g;
}

Glyph pencilTip()
{
    Glyph g;
    polygon(g.stroke, {{13.0, 3.4}, {16.6, 7.0}, {7.2, 16.4}, {3.0, 17.0}, {3.6, 12.8}});
    polyline(g.stroke, {{10.8, 5.6}, {14.4, 9.2}});
    return g;
}

Glyph play()
{
    Glyph g;
    polygon(g.fill, {{5.8, 3.4}, {16.4, 10}, {5.8, 16.6}});
    g.stroke = g.fill; // rounds the corners a little
    return g;
}

Glyph pause()
{
    Glyph g;
    g.fill.addRoundedRect(QRectF(4.8, 3.4, 3.8, 13.2), 1.2, 1.2);
    g.fill.addRoundedRect(QRectF(11.4, 3.4, 3.8, 13.2), 1.2, 1.2);
    return g;
}

Glyph frameStep(bool forward)
{
    Glyph g;
    polygon(g.fill, {{3.6, 4.4}, {12.2, 10}, {3.6, 15.6}});
    // Copied before the bar is added, so the outline thickens and rounds the triangle and leaves
    // the bar at its own size.
    g.stroke = g.fill;
    g.fill.addRoundedRect(QRectF(13.6, 4.2, 2.8, 11.6), 1, 1);
    if (!forward) {
        // Maps x to 20 - x: the bar at 13.6 to 16.4 lands at 3.6 to 6.4, and the triangle points
        // left.
        QTransform mirror(-1, 0, 0, 1, grid, 0);
        g.fill = mirror.map(g.fill);
        g.stroke = mirror.map(g.stroke);
    }
    return g;
}

const std::map<QString, std::function<Glyph()>>& table()
{
    // Built on the first call and sorted by name, which is also the order names() gives.
    static const std::map<QString, std::function<Glyph()>> t{
        {QStringLiteral("cursorarrow"), cursorarrow},
        {QStringLiteral("circle"), circle},
        {QStringLiteral("flashlight.on.fill"), spotlight},
        {QStringLiteral("arrow.up.right"), arrowUpRight},
        {QStringLiteral("figure.run"), figureRun},
        {QStringLiteral("square.dashed"), squareDashed},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), chain},
        {QStringLiteral("person.fill.viewfinder"), personViewfinder},
        {QStringLiteral("figure.walk.motion"), figureWalkMotion},
        {QStringLiteral("line.diagonal"), lineDiagonal},
        {QStringLiteral("textformat"), textformat},
        {QStringLiteral("character.textbox"), characterTextbox},
        {QStringLiteral("pencil.tip"), pencilTip},
        {QStringLiteral("play.fill"), play},
        {QStringLiteral("pause.fill"), pause},
        {QStringLiteral("backward.frame.fill"), [] { return frameStep(false); }},
        {QStringLiteral("forward.frame.fill"), [] { return frameStep(true); }},
    };
    return t;
}

// Glyphs are built once; painting only transforms them.
const Glyph* glyph(const QString& name)
{
    // Map nodes stay put as the map grows, so pointers given out earlier remain valid.
    static std::map<QString, Glyph> built;
    if (auto it = built.find(name); it != built.end()) return &it->second;
    const auto& t = table();
    auto maker = t.find(name);
    if (maker == t.end()) return nullptr;
    return &built.emplace(name, maker->second()).first->second;
}

} // namespace

bool exists(const QString& name) { return table().count(name) > 0; }

QStringList names()
{
    QStringList list;
    for (const auto& entry : table()) list.append(entry.first);
    return list;
}

double side(double pointSize) { return pointSize * sidePerPoint; }

void paint(QPainter& painter, const QString& name, QPointF centre, double pointSize, const QColor& colour)
{
    const Glyph* g = glyph(name);
    if (!g) return;
    // Size 15 gives a side of 18 and a scale of 0.9.
    const double scale = side(pointSize) / grid;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // With scale 0.9 the square's corner goes 9 left of and above the centre, which puts artwork
    // point (10, 10) on it. Translating comes before scaling, or the offset would be scaled too.
    painter.translate(centre.x() - grid * scale / 2, centre.y() - grid * scale / 2);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    if (!g->soft.isEmpty()) {
        QColor soft = colour;
        // Taken from the colour's own alpha, so a translucent colour of 0.8 gives 0.36.
        soft.setAlphaF(colour.alphaF() * 0.45f);
        painter.fillPath(g->soft, soft);
    }
    if (!g->fill.isEmpty()) painter.fillPath(g->fill, colour);
    if (!g->stroke.isEmpty()) {
        // The pen width is in artwork units and grows with the symbol: at size 15 it comes out as
        // 1.9 times 0.9, or 1.71.
        QPen pen(colour, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (!g->dashes.empty()) pen.setDashPattern(QList<qreal>(g->dashes.begin(), g->dashes.end()));
        painter.strokePath(g->stroke, pen);
    }
    painter.restore();
}

} // namespace Icons
