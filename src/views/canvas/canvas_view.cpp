#include "views/canvas/canvas_view.h"

#include "editor/editor.h"
#include "views/canvas/follow_overlay.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

CanvasView::CanvasView(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    setMouseTracking(false);
    overlay_ = new FollowOverlay(this);
    overlay_->setGeometry(rect());
}

CanvasView::~CanvasView() = default;

void CanvasView::refresh()
{
    // The overlay is the canvas's child and is repainted with it. Asking it
    // for its own repaint as well would make Qt paint the canvas twice: once
    // as an opaque widget, and again beneath the transparent overlay.
    // The canvas paints at once rather than at the window's next painting,
    // so that the picture reaches the screen before the rest of the window
    // has caught up with the change: the side panel building a freeze's
    // controls takes longer than a frame.
    const std::shared_ptr<const Painted> now = record(backing_.size(), backing_.devicePixelRatio());
    // Come to a pause, the picture goes up alone and its drawings follow on
    // the next turn: painting them the first time (their fonts, the picture
    // under them) can take a third of a second.
    if (now && comingTo(*now)) {
        pictureAlone_ = true;
        repaint();
        pictureAlone_ = false;
        update();
        return;
    }
    // A drawing dragged or recoloured over a still picture repaints where it
    // was and is, not the whole picture; a change the picture does not show
    // (the working colour, say) repaints nothing.
    const bool onScreen = painted_ && paintedTarget_ == backing_.cacheKey();
    const std::optional<QRect> area = now && onScreen ? changedArea(*painted_, *now) : std::nullopt;
    if (!area)
        repaint();
    else if (!area->isEmpty())
        repaint(*area);
}

QRectF CanvasView::frameRect(QSizeF bounds, QSizeF frameSize)
{
    const QRectF r = QRectF(QPointF(0, 0), bounds).adjusted(margin, margin, -margin, -margin);
    if (frameSize.width() <= 0 || frameSize.height() <= 0 || r.width() <= 0 || r.height() <= 0) return {};
    const double scale = std::min(r.width() / frameSize.width(), r.height() / frameSize.height());
    const QSizeF size = frameSize * scale;
    const QPointF topLeft = r.center() - QPointF(size.width() / 2, size.height() / 2);
    // Outwards to whole points, so the picture's edges fall on pixels.
    const double left = std::floor(topLeft.x()), top = std::floor(topLeft.y());
    const double right = std::ceil(topLeft.x() + size.width()), bottom = std::ceil(topLeft.y() + size.height());
    return {left, top, right - left, bottom - top};
}

QRectF CanvasView::frameRect() const { return frameRect(QSizeF(size()), editor_.frameSize()); }

Pt CanvasView::normalised(QPointF view) const
{
    const QRectF r = frameRect();
    return {(view.x() - r.left()) / std::max(r.width(), 1.0), (view.y() - r.top()) / std::max(r.height(), 1.0)};
}

double CanvasView::pixelFactor() const { return editor_.frameSize().width() / std::max(frameRect().width(), 1.0); }

void CanvasView::paintEvent(QPaintEvent* event)
{
    const double dpr = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    if (backing_.size() != pixels) backing_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    backing_.setDevicePixelRatio(dpr);
    const QRegion repainted = paint(backing_);
    // The backing holds every pixel of the canvas, opaque: a copy, not a blend.
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), backing_);
    // A change to a still picture that nobody asked a repaint for still
    // reaches the screen (moving video repaints whole, frame by frame).
    const QRegion unshown = repainted - event->region();
    if (painted_ && !unshown.isEmpty()) update(unshown);
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
    update();
}

namespace {

CanvasMouse translate(const QMouseEvent& event, CanvasMouse::Kind kind, int clicks)
{
    CanvasMouse m;
    m.kind = kind;
    m.location = event.position();
    m.clickCount = clicks;
    m.shift = event.modifiers().testFlag(Qt::ShiftModifier);
    m.control = event.modifiers().testFlag(Qt::ControlModifier);
    m.alt = event.modifiers().testFlag(Qt::AltModifier);
    return m;
}

CanvasKey::Key keyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
        return CanvasKey::Key::returnKey;
    case Qt::Key_Enter:
        return CanvasKey::Key::enter;
    case Qt::Key_Escape:
        return CanvasKey::Key::escape;
    case Qt::Key_Backspace:
        return CanvasKey::Key::backspace;
    case Qt::Key_Delete:
        return CanvasKey::Key::forwardDelete;
    case Qt::Key_Space:
        return CanvasKey::Key::space;
    case Qt::Key_Left:
        return CanvasKey::Key::left;
    case Qt::Key_Right:
        return CanvasKey::Key::right;
    default:
        return CanvasKey::Key::other;
    }
}

} // namespace

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    mouse(translate(*event, CanvasMouse::Kind::press, 1));
}

// Qt reports the second press of a double-click as its own event.
void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    mouse(translate(*event, CanvasMouse::Kind::press, 2));
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons().testFlag(Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    mouse(translate(*event, CanvasMouse::Kind::drag, 1));
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    mouse(translate(*event, CanvasMouse::Kind::release, 1));
}

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    CanvasKey k;
    k.key = keyOf(event->key());
    k.shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // Keys with Ctrl or Alt are menu shortcuts: leave them to the window.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && key(k)) return event->accept();
    QWidget::keyPressEvent(event);
}

void CanvasView::mouse(const CanvasMouse& event)
{
    switch (event.kind) {
    case CanvasMouse::Kind::press:
        press(event);
        break;
    case CanvasMouse::Kind::drag:
        dragTo(event);
        break;
    case CanvasMouse::Kind::release:
        release();
        break;
    }
}

void CanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && !acceptedFiles(event->mimeData()->urls()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasView::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls() && drop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}
