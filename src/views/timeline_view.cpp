/*
 * Paints a clip's time scale, pauses and playhead from the editor's state and turns left-button
 * input into seeks. xOf and timeAt convert between clip time and view x over the same track, so
 * painting and pointer input agree on where a moment lies. refresh compares a small snapshot with
 * the previous one to decide whether to repaint, while paintEvent reads the editor afresh. A press
 * away from the pauses sets scrubbing_, without which dragTo and release do nothing.
 */
#include "views/timeline_view.h"

#include "editor/editor.h"
#include "views/style.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double tickHeight = 6;
constexpr double diamondHalf = 7;
constexpr double labelSize = 10;
// Room between a time label and its tick, and between the last label and the view's edge.
constexpr double labelGap = 3;

} // namespace

TimelineView::TimelineView(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setFocusPolicy(Qt::NoFocus);
    // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
    // rectangle itself; a gap would keep old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

// A 90 s clip gets a tick every second and a label every 10 s; a 125 s clip gets a tick every 5 s
// and its last label at 120.
TimelineView::Scale TimelineView::scale(double duration)
{
    Scale s;
    // Written as a negation so that NaN gives an empty scale too, like zero and negative
    // durations.
    if (!(duration > 0)) return s;
    const int tick = duration > 120 ? 5 : 1;
    const int label = duration > 60 ? 10 : 5;
    // Whole seconds counted in integers, so the label test is exact.
    for (long long t = 0; double(t) <= duration; t += tick) {
        s.ticks.push_back(double(t));
        if (t % label == 0)
            s.labels.emplace_back(double(t),
                                  QString::fromStdString(Editor::clock(double(t))).remove(QStringLiteral(".00")));
    }
    return s;
}

QString TimelineView::durationLabel(double seconds)
{
    return QString::number(std::llround(seconds)) + QStringLiteral(" s");
}

TimelineView::Shown TimelineView::shown() const
{
    Shown now;
    now.open = editor_.project() != nullptr;
    // With no project the other fields keep their defaults, so two closed states compare equal.
    if (!now.open) return now;
    now.duration = editor_.duration();
    now.time = editor_.time();
    now.active = editor_.activeIndex();
    // Lengths are rounded as durationLabel rounds them: a pause going from 2.6 to 3.2 s still
    // reads "3 s" and needs no repaint.
    for (const Pause& pause : editor_.project()->pauses)
        now.pauses.emplace_back(pause.time, std::llround(pause.duration));
    return now;
}

void TimelineView::refresh(Changes what)
{
    if (!what.any(Changes::document | Changes::time)) return;
    Shown now = shown();
    if (now == shown_) return;
    shown_ = std::move(now);
    update();
}

std::vector<std::pair<QRectF, QString>> TimelineView::labelBoxes() const
{
    std::vector<std::pair<QRectF, QString>> boxes;
    if (!editor_.project()) return boxes;
    const QFontMetricsF metrics(Style::digitsFont(labelSize, QFont::Medium));
    const double top = bar().bottom() + 1;
    // The scale is a temporary that lives until the loop ends, so its texts can be moved out once
    // they are measured.
    for (auto& [t, text] : scale(editor_.duration()).labels) {
        const double width = metrics.horizontalAdvance(text);
        // In a view 600 wide, a label 20 wide at the clip's end would start at 584 + 3 = 587; the
        // limit 600 - 3 - 20 = 577 wins.
        const double left = std::min(xOf(t) + labelGap, double(this->width()) - labelGap - width);
        boxes.emplace_back(QRectF(left, top, width, metrics.height()), std::move(text));
    }
    return boxes;
}

QRectF TimelineView::track() const { return QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY); }

QRectF TimelineView::bar() const
{
    const QRectF t = track();
    return {t.left(), t.center().y() - barHeight / 2, t.width(), barHeight};
}

// On a track 600 wide, 15 s of a 60 s clip lies at 16 + 150 = 166. The floor of 0.001 avoids
// dividing by a zero duration.
double TimelineView::xOf(double t) const
{
    const QRectF tr = track();
    return tr.left() + t / std::max(editor_.duration(), 0.001) * tr.width();
}

double TimelineView::timeAt(double x) const
{
    const QRectF tr = track();
    return (x - tr.left()) / std::max(tr.width(), 1.0) * editor_.duration();
}

void TimelineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(rect(), Style::panel());
    const QRectF b = bar();
    QPainterPath barShape;
    barShape.addRoundedRect(b, 8, 8);
    p.fillPath(barShape, Style::raised());

    if (!editor_.project()) return;
    const double d = editor_.duration();
    if (!(d > 0)) return;

    const Scale s = scale(d);
    const QColor tickColour = Style::rgb(0xFFFFFF, 0.12);
    for (double t : s.ticks) p.fillRect(QRectF(xOf(t), b.bottom() - tickHeight, 1, tickHeight), tickColour);
    const QFont labelFont = Style::digitsFont(labelSize, QFont::Medium);
    const QFontMetricsF labelMetrics(labelFont);
    p.setFont(labelFont);
    p.setPen(Style::faint());
    // drawText places the baseline, hence the ascent added to the box's top.
    for (const auto& [box, text] : labelBoxes())
        p.drawText(QPointF(box.left(), box.top() + labelMetrics.ascent()), text);

    const Pause* active = editor_.activePause();
    const QFont lengthFont = Style::font(labelSize, QFont::Bold);
    const QFontMetricsF lengthMetrics(lengthFont);
    for (const Pause& pause : editor_.project()->pauses) {
        const double x = xOf(pause.time);
        QPainterPath diamond;
        diamond.moveTo(x, b.top() - 1);
        diamond.lineTo(x + diamondHalf, b.center().y());
        diamond.lineTo(x, b.bottom() + 1);
        diamond.lineTo(x - diamondHalf, b.center().y());
        diamond.closeSubpath();
        // Without an active pause the pointer is null and no diamond is highlighted.
        const bool isActive = active && active->id == pause.id;
        // A copy, because the palette's colour is shared and the alpha is changed here.
        QColor fill = Style::lime();
        if (!isActive) fill.setAlphaF(0.7f);
        p.fillPath(diamond, fill);
        if (isActive) p.strokePath(diamond, QPen(Style::ink(), 1.5));
        p.setFont(lengthFont);
        p.setPen(Style::lime());
        p.drawText(QPointF(x + 9, b.top() - 1 + lengthMetrics.ascent()), durationLabel(pause.duration));
    }

    // Painted last, so that the playhead lies over the diamonds and their lengths.
    const double x = xOf(editor_.time());
    p.fillRect(QRectF(x - 1, b.top() - 6, 2, barHeight + 12), Style::text());
    p.setPen(Qt::NoPen);
    p.setBrush(Style::text());
    p.drawEllipse(QRectF(x - 5, b.top() - 10, 10, 10));
}

void TimelineView::press(double x)
{
    if (!editor_.project()) return;
    if (editor_.playing()) editor_.stopPreview();
    // Copied: seeking can replace the project.
    const std::vector<Pause> pauses = editor_.project()->pauses;
    for (const Pause& pause : pauses) {
        // The first pause in list order within reach wins. This path does not set scrubbing_, so a
        // press on a diamond starts no drag.
        if (std::abs(xOf(pause.time) - x) < markerReach) {
            editor_.seek(pause.time, true);
            return;
        }
    }
    scrubbing_ = true;
    editor_.seek(timeAt(x), false);
}

void TimelineView::dragTo(double x)
{
    if (scrubbing_) editor_.seek(timeAt(x), false);
}

void TimelineView::release()
{
    if (!scrubbing_) return;
    scrubbing_ = false;
    // Seeks once more to the time the editor has reached, now exactly, since the seeks during the
    // drag were approximate.
    editor_.seek(editor_.time(), true);
}

void TimelineView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) press(event->position().x());
}

void TimelineView::mouseMoveEvent(QMouseEvent* event)
{
    // For a move event button() is empty; the held buttons are in buttons().
    if (event->buttons().testFlag(Qt::LeftButton)) dragTo(event->position().x());
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) release();
}
