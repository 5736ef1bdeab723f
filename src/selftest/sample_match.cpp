/*
 * Paints a synthetic football scene from positions in pitch metres. One homography, fitted once,
 * carries ground points into the picture, and the line, goal, player and ball painters get their
 * places and sizes through it. A frame starts with the still pitch layer, copied from a
 * mutex-guarded cache when size and pan match, then gets the people from far to near and the ball
 * last. The kits, camera and player list are built on first use and not changed afterwards.
 */
#include "selftest/sample_match.h"

#include "model/pitch_model.h"
#include "render/ground/polyline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace DevTools {

namespace {

constexpr double unknownScale = 10; // picture units per metre where the camera cannot tell

QColor rgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
QColor grey(double level, double a = 1) { return rgb(level, level, level, a); }

const QColor& homeKit()
{
    static const QColor kit = rgb(0.84, 0.15, 0.24);
    return kit;
}

const QColor& awayKit()
{
    static const QColor kit = rgb(0.12, 0.36, 0.85);
    return kit;
}

// Pitch lines are made dense first so that straight ground lines bend with the
// perspective, one metre at a time.
void strokeGround(QPainter& p, std::span<const Pt> ground)
{
    QPolygonF line;
    for (const Pt& g : Renderer::densify(Renderer::Polyline(ground.begin(), ground.end()), false, 1.0)) {
        // Points behind the camera have no picture point and are left out.
        if (const auto q = picture(g)) {
            line << *q;
        }
    }
    if (line.size() >= 2) {
        p.drawPolyline(line);
    }
}

void paintPitch(QPainter& p)
{
    // Fourteen stripes of 5.25 m run from x = 40 to 113.5, and from 6 m beyond one touchline to 6
    // m beyond the other. Stripe 0 covers 40 to 45.25. A stripe with a corner behind the camera is
    // skipped whole.
    constexpr double stripe = 5.25;
    for (int k = 0; k < 14; ++k) {
        const double x0 = 40 + stripe * k;
        const double x1 = 40 + stripe * (k + 1);
        QPolygonF quad;
        for (const Pt corner : {Pt{x0, -6}, Pt{x1, -6}, Pt{x1, 74}, Pt{x0, 74}}) {
            if (const auto q = picture(corner)) {
                quad << *q;
            }
        }
        if (quad.size() == 4) {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.addPolygon(quad);
            path.closeSubpath();
            p.fillPath(path, k % 2 == 0 ? rgb(0.20, 0.50, 0.24) : rgb(0.24, 0.56, 0.27));
        }
    }

    QPen pen(grey(0.97, 0.95), 2.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // These outlines are stroked open. The pitch has no line at x = 40, where the painted part
    // merely ends, and the two areas leave their fourth side to the goal line drawn here.
    const std::array<Pt, 4> touchlines{{{40, 0}, {105, 0}, {105, 68}, {40, 68}}};
    const std::array<Pt, 2> halfway{{{52.5, 0}, {52.5, 68}}};
    const std::array<Pt, 4> penaltyArea{{{105, 13.84}, {88.5, 13.84}, {88.5, 54.16}, {105, 54.16}}};
    const std::array<Pt, 4> goalArea{{{105, 24.84}, {99.5, 24.84}, {99.5, 43.16}, {105, 43.16}}};
    strokeGround(p, touchlines);
    strokeGround(p, halfway);
    strokeGround(p, penaltyArea);
    strokeGround(p, goalArea);

    std::vector<Pt> arc;
    for (int i = 0; i <= 40; ++i) {
        // The arc lies 9.15 m around the penalty spot at x = 94, and only its part outside the
        // penalty area is kept. At i = 0 x is about 88.53 and the point is dropped; at i = 1 it is
        // about 88.19 and stays.
        const double a = -0.93 + 1.86 * i / 40;
        const Pt g{94 - 9.15 * std::cos(a), 34 + 9.15 * std::sin(a)};
        if (g.x <= 88.5) {
            arc.push_back(g);
        }
    }
    strokeGround(p, arc);

    std::vector<Pt> circle;
    // Point 60 repeats point 0, which closes the circle, since strokeGround draws an open line.
    for (int i = 0; i <= 60; ++i) {
        const double a = 2 * std::numbers::pi * i / 60;
        circle.push_back({52.5 + 9.15 * std::cos(a), 34 + 9.15 * std::sin(a)});
    }
    strokeGround(p, circle);
}

void paintGoal(QPainter& p)
{
    const auto near = picture({105, 30.34});
    const auto far = picture({105, 37.66});
    if (!near || !far) {
        return;
    }
    // The camera maps only the ground, so the 2.44 m height is turned into picture units with the
    // scale at the goal's centre and drawn straight up from both posts.
    const double up = 2.44 * scale({105, 34});
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPolygonF frame{*near, *near - QPointF(0, up), *far - QPointF(0, up), *far};
    p.drawPolyline(frame);
}

void paintPerson(QPainter& p, QPointF f, double s, const QColor& kit)
{
    // s is picture units per metre: at s = 20 a figure is 11 wide and 36.4 tall, standing on f.
    // Shadow, legs, shorts, shirt and head are painted in that order, and each body part slightly
    // overlaps the one below it, so no gap shows.
    const double w = 0.55 * s;
    const double h = 1.82 * s;
    p.setPen(Qt::NoPen);
    p.setBrush(grey(0, 0.3));
    p.drawEllipse(QRectF(f.x() - 0.9 * w, f.y() - 0.25 * w, 2 * w, 0.5 * w));
    p.fillRect(QRectF(f.x() - 0.45 * w, f.y() - 0.45 * h, 0.32 * w, 0.45 * h), grey(0.12));
    p.fillRect(QRectF(f.x() + 0.13 * w, f.y() - 0.45 * h, 0.32 * w, 0.45 * h), grey(0.12));
    p.fillRect(QRectF(f.x() - 0.5 * w, f.y() - 0.58 * h, w, 0.16 * h), grey(0.96));
    p.fillRect(QRectF(f.x() - 0.5 * w, f.y() - 0.86 * h, w, 0.3 * h), kit);
    p.setBrush(rgb(0.78, 0.60, 0.47));
    p.drawEllipse(QRectF(f.x() - 0.27 * w, f.y() - h, 0.54 * w, 0.15 * h));
}

void paintBall(QPainter& p, double t)
{
    const Pt ground{84 + 1.8 * t, 30 + 0.6 * t};
    const auto b = picture(ground);
    if (!b) {
        return;
    }
    // The box ends at the ground point, so the ball rests on it instead of being centred there.
    const double r = 0.2 * scale(ground);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(b->x() - r, b->y() - 2 * r, 2 * r, 2 * r));
}

void toPictureUnits(QPainter& p, QSize canvas, QPointF pan)
{
    // The scale has to come before the translation, so that the pan is counted in picture units.
    // On a 1920 by 1080 canvas the factor is 1.5, and the picture point 100 units right of the pan
    // lands at column 150.
    p.scale(double(canvas.width()) / size.width(), double(canvas.height()) / size.height());
    p.translate(-pan);
}

// The ground, lines and goal do not move: a clip maker paints them once and
// only the people and the ball frame by frame. The last layer is kept and
// copied into the canvas's own pixels, so that a maker reusing one canvas
// allocates nothing a frame (fresh pictures of a 1080p clip cost more in
// page faults than in painting). False when the canvas cannot be had.
bool paintPitchLayer(QImage& canvas, QPointF pan)
{
    static std::mutex lock;
    static QImage kept;
    static QPointF keptPan;
    const QSize size = canvas.size();
    if (canvas.format() != QImage::Format_ARGB32_Premultiplied) {
        canvas = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // bits() also detaches the canvas from other QImages sharing its pixels, so the copy below
    // cannot change them.
    if (canvas.isNull() || canvas.bits() == nullptr) {
        return false;
    }
    {
        const std::lock_guard guard(lock);
        // Before the first layer is kept, `kept` is null with size 0 by 0, which no usable canvas
        // matches. Equal size and format make the byte counts agree for the copy.
        if (kept.size() == size && keptPan == pan) {
            std::memcpy(canvas.bits(), kept.constBits(), std::size_t(kept.sizeInBytes()));
            return true;
        }
    }
    // Painted outside the lock: frames of a panning camera, painted side
    // by side, each need their own.
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    toPictureUnits(p, size, pan);
    // Starting at the pan, this covers the whole visible 1280 by 720 with 10 units to spare on
    // each side.
    p.fillRect(QRectF(pan.x() - 10, pan.y() - 10, 1300, 740), rgb(0.16, 0.17, 0.20));
    paintPitch(p);
    paintGoal(p);
    p.end();
    // Of several threads painting at once, the last to get here decides what is kept. The canvas
    // is already complete, so a failed allocation of the kept copy still counts as success.
    const std::lock_guard guard(lock);
    if (kept.size() != size) {
        kept = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    if (!kept.isNull()) {
        std::memcpy(kept.bits(), canvas.constBits(), std::size_t(kept.sizeInBytes()));
        keptPan = pan;
    }
    return true;
}

} // namespace

const Homography& camera()
{
    static const Homography made = [] {
        const std::array<Pt, 4> ground{{{52, 0}, {108, 0}, {108, 68}, {52, 68}}};
        // The near corners lie outside the 1280 by 720 picture on purpose of the mapping: the near
        // touchline runs past both sides and below the bottom edge.
        const std::array<Pt, 4> shown{{{120, 118}, {1235, 128}, {1700, 840}, {-330, 830}}};
        // These four pairs are far from degenerate: the fit cannot fail.
        Homography h = Homography::from(ground, shown).value();
        // A homography is fixed only up to a factor, so w may come out negative for the ground in
        // view. Its sign at (80, 34), a point on the shown half, marks which side is in front.
        h.sign = h.w(80, 34) >= 0 ? 1 : -1;
        return h;
    }();
    return made;
}

const std::vector<Player>& players()
{
    // The order is part of the contract, because the sample freeze picks players by index. Home
    // speeds repeat 1.6, 2.0 and 2.4 m/s.
    static const std::vector<Player> made = [] {
        const std::array<std::array<double, 2>, 7> home{
            {{78, 20}, {82, 34}, {80, 48}, {90, 28}, {92, 41}, {70, 30}, {72, 52}}};
        const std::array<std::array<double, 2>, 6> away{{{96, 24}, {97, 33}, {96, 42}, {95, 52}, {88, 36}, {86, 22}}};
        std::vector<Player> list;
        list.reserve(home.size() + 1 + away.size());
        for (int i = 0; i < 7; ++i) {
            list.push_back({home[i][0], home[i][1], 1.6 + 0.4 * (i % 3), i % 2 == 0 ? 0.5 : -0.5, homeKit()});
        }
        // The away keeper stands by his goal line and only sways.
        list.push_back({101, 34, 0, -0.3, awayKit()});
        for (int i = 0; i < 6; ++i) {
            list.push_back({away[i][0], away[i][1], 0.5, i % 2 == 0 ? 0.3 : -0.3, awayKit()});
        }
        return list;
    }();
    return made;
}

// Player 1 at t = 2 is at x = 82 + 2.0 × 2 = 86 and y = 34 - 0.5 × sin(1.8), about 33.51.
Pt foot(const Player& player, double t) { return {player.x + player.dx * t, player.y + player.dy * std::sin(0.9 * t)}; }

std::optional<QPointF> picture(Pt ground)
{
    if (const auto q = camera().apply(ground)) {
        return QPointF(q->x, q->y);
    }
    return std::nullopt;
}

Pt fraction(Pt ground)
{
    // Every point the sample material asks for lies in front of the camera.
    const Pt q = camera().apply(ground).value_or(Pt{});
    return {q.x / size.width(), q.y / size.height()};
}

double scale(Pt ground)
{
    const auto g = camera().apply(ground);
    const auto across = camera().apply({ground.x, ground.y + 1});
    const auto along = camera().apply({ground.x + 1, ground.y});
    if (!g || !across || !along) {
        return unknownScale;
    }
    // Perspective shortens steps into the depth, so the longer step is the better measure for
    // upright figures. Between the camera's fixed corners a metre along averages about 20 units on
    // the far touchline and 36 on the near one.
    return std::max(std::hypot(across->x - g->x, across->y - g->y), std::hypot(along->x - g->x, along->y - g->y));
}

Calibration sampleCalibration()
{
    Calibration calibration(Sport::football);
    for (const char* id : {"box-r-gf", "box-r-gn", "box-r-ef", "box-r-en", "six-r-ef", "six-r-en", "half-f"}) {
        if (const Landmark* landmark = PitchModel::landmark(Sport::football, id)) {
            calibration.marks[id] = fraction(landmark->p);
        }
    }
    return calibration;
}

std::vector<Person> playersAt(double t)
{
    std::vector<Person> people;
    people.reserve(players().size());
    for (const Player& player : players()) {
        people.push_back({foot(player, t), player.kit});
    }
    return people;
}

QImage sampleFrame(double t) { return sampleFrame(t, playersAt(t)); }

QImage sampleFrame(double t, std::span<const Person> people, QPointF pan, QSize canvas)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        paintFrame(image, t, people, pan);
    }
    return image;
}

void paintFrame(QImage& canvas, double t, std::span<const Person> people, QPointF pan)
{
    if (!paintPitchLayer(canvas, pan)) {
        return;
    }
    // The layer overwrites the whole canvas, so people come after it. This painter needs its own
    // transform, as a copied layer sets none.
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    toPictureUnits(p, canvas.size(), pan);

    std::vector<const Person*> order;
    for (const Person& person : people) {
        order.push_back(&person);
    }
    // Nearer people must cover those behind them. The stable sort keeps people with equal y in the
    // order given, so they do not swap between frames.
    std::stable_sort(order.begin(), order.end(),
                     [](const Person* a, const Person* b) { return a->foot.y < b->foot.y; });
    for (const Person* person : order) {
        if (const auto f = picture(person->foot)) {
            paintPerson(p, *f, scale(person->foot), person->kit);
        }
    }
    paintBall(p, t);
}

} // namespace DevTools
