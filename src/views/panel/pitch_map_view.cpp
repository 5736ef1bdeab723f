/*
 * Draws a small pitch and turns clicks on its dots into landmark choices. Painting and hit testing
 * both go through map(), so a dot is picked exactly where it is drawn; a change of scale or offset
 * belongs there and nowhere else. The view keeps no copy of the pause, sport or chosen landmark:
 * it asks the editor each time and hands a pick back to it.
 */
#include "views/panel/pitch_map_view.h"

#include "editor/editor.h"
#include "model/pitch_model.h"
#include "views/style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double margin = 8;       // at least this much each side and above
constexpr double captionRoom = 22; // below the pitch for the caption
const QColor grass(0x1D, 0x5A, 0x3C);

} // namespace

PitchMapView::PitchMapView(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setFixedSize(mapWidth, mapHeight);
}

Sport PitchMapView::sport() const
{
    const auto pause = editor_.activePause();
    return pause ? pause->calibration.sport : Sport(Sport::football);
}

QPointF PitchMapView::map(Pt ground) const
{
    const Sport s = sport();
    const double beyond = PitchModel::beyond(s);
    const double length = PitchModel::length(s) + 2 * beyond;
    const double w = width();
    const double h = height();
    // One scale for both axes keeps the pitch in proportion, so the tighter direction decides. For
    // a 105 by 68 ground with nothing beyond it, 240 / 105 is 2.29 and 146 / 68 is 2.15, so the
    // height wins and about 15 pixels stay free on each side.
    const double k = std::min((w - 2 * margin) / length, (h - margin - captionRoom) / PitchModel::width(s));
    // Centred across but fixed to the top margin, which leaves the spare height to the caption.
    // Adding `beyond` puts ground x = -beyond on the left edge.
    return {(w - length * k) / 2 + (ground.x + beyond) * k, ground.y * k + margin};
}

std::optional<std::string> PitchMapView::landmarkAt(QPointF point) const
{
    // Without a pause the football dots are still painted, but none can be picked.
    if (!editor_.activePause()) {
        return std::nullopt;
    }
    const Landmark* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const Landmark& landmark : PitchModel::landmarks(sport())) {
        const QPointF at = map(landmark.p);
        const double d = std::hypot(at.x() - point.x(), at.y() - point.y());
        if (d < best) {
            best = d;
            nearest = &landmark;
        }
    }
    // The radius itself is outside: a click exactly 12 pixels away picks nothing.
    if (nearest == nullptr || best >= pickRadius) {
        return std::nullopt;
    }
    return nearest->id;
}

void PitchMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Sport s = sport();
    const double beyond = PitchModel::beyond(s);
    // The room beyond the pitch is added at both ends only, not along the sides, matching map().
    const QRectF pitch(map({-beyond, 0}), map({PitchModel::length(s) + beyond, PitchModel::width(s)}));

    QPainterPath field;
    field.addRoundedRect(pitch.adjusted(-4, -4, 4, 4), 6, 6);
    painter.fillPath(field, grass);

    QPen lines(QColor::fromRgbF(1, 1, 1, 0.55f), 1);
    lines.setCapStyle(Qt::FlatCap);
    lines.setJoinStyle(Qt::MiterJoin);
    painter.setPen(lines);
    painter.setBrush(Qt::NoBrush);
    for (const auto& polyline : PitchModel::markings(s)) {
        QPainterPath path;
        // Each polyline needs at least one point, since front() of an empty one is undefined.
        path.moveTo(map(polyline.front()));
        for (std::size_t i = 1; i < polyline.size(); ++i) {
            path.lineTo(map(polyline[i]));
        }
        painter.drawPath(path);
    }

    const auto pause = editor_.activePause();
    const auto& active = editor_.activeLandmark();
    for (const Landmark& landmark : PitchModel::landmarks(s)) {
        // The active look is tested first, so a landmark that is placed and active shows as
        // active.
        const bool isActive = active && *active == landmark.id;
        const bool placed = pause && pause->calibration.marks.count(landmark.id) != 0;
        double diameter = 7;
        if (isActive) {
            diameter = 11;
            painter.setBrush(Style::text());
            painter.setPen(QPen(Style::ink(), 1));
        } else if (placed) {
            painter.setBrush(Style::lime());
            painter.setPen(QPen(Style::ink(), 1));
        } else {
            painter.setBrush(Style::rgb(0x0D1512, 0.85));
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.7f), 1));
        }
        // This overload takes radii, hence the halves.
        painter.drawEllipse(map(landmark.p), diameter / 2, diameter / 2);
    }

    QFont caption = font();
    caption.setPixelSize(10);
    caption.setWeight(QFont::DemiBold);
    painter.setFont(caption);
    painter.setPen(Style::faint());
    const QString text = QStringLiteral("Near side (camera) ↓");
    const QFontMetricsF metrics(caption);
    const double top = pitch.bottom() + 7;
    // A point given to drawText is the baseline, so the ascent is added to start the text 7 pixels
    // below the pitch.
    painter.drawText(QPointF(pitch.center().x() - metrics.horizontalAdvance(text) / 2, top + metrics.ascent()), text);
}

void PitchMapView::mousePressEvent(QMouseEvent* event)
{
    const auto id = landmarkAt(event->position());
    if (!id) {
        return;
    }
    editor_.setTool(std::nullopt);
    editor_.setCalibrating(true);
    editor_.setActiveLandmark(*id);
}
