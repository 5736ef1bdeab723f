/*
 * Draws a flat button whose look paintEvent works out from kind, checked state, hover, press and
 * enabled state. The setters store a value and ask for a repaint, a new layout, or both when the
 * value feeds sizeHint as well. Painting goes in layers: the face, fetched from QPixmapCache or
 * drawn once per look, then the focus ring, then the title if no swatch or symbol replaces it.
 * Ring and title go straight onto the widget and are no part of the cached face.
 */
#include "views/controls/button.h"

#include "views/controls/icons.h"
#include "views/style.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace {

// Background shades over the dark bars.
constexpr double restAlpha = 0.07;
constexpr double hoverAlpha = 0.12;
constexpr double pressedAlpha = 0.18;
constexpr std::uint32_t litHover = 0xD6F765;
constexpr std::uint32_t litPressed = 0xB5DC2C;
constexpr double disabledBackground = 0.4;
constexpr double disabledForeground = 0.35;
constexpr double iconRadius = 9;
constexpr double swatchDisc = 20;
constexpr double swatchRing = 27;
constexpr double focusRing = 2;
constexpr double focusInset = 2.5;

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

QColor withAlpha(QColor c, double factor)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * factor));
    return c;
}

} // namespace

Button::Button(const QString& title, Kind kind, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    kind_ = kind;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
    setFont(Style::font(titleSize, QFont::DemiBold));
    setFixedHeight(kind == Kind::icon ? iconHeight : height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Button::setKind(Kind kind)
{
    if (kind_ == kind) return;
    kind_ = kind;
    setFixedHeight(kind == Kind::icon ? iconHeight : height);
    // The kind also decides the width sizeHint asks for, so the layout must ask again, not just
    // repaint.
    updateGeometry();
    update();
}

// The window sets every control after each edit, most often to what it
// already shows: only a change is repainted.
void Button::setSymbol(std::optional<QString> name)
{
    if (symbol_ == name) return;
    symbol_ = std::move(name);
    update();
}

void Button::setSwatch(std::optional<QColor> colour)
{
    if (swatch_ == colour) return;
    swatch_ = colour;
    update();
}

void Button::setState(bool on)
{
    // A click changes a toggle's checked flag but not on_, so both are compared. With on_ false
    // and the button clicked on, setState(false) matches on_ yet must still go through to uncheck
    // it.
    if (on_ == on && (!isCheckable() || isChecked() == on)) return;
    on_ = on;
    if (isCheckable()) setChecked(on);
    update();
}

// A swatch that is on but not checkable is not lit; it shows its state by a ring round the disc.
bool Button::lit() const { return kind_ == Kind::primary || (isCheckable() && isChecked()); }

void Button::setRoom(int padding, int symbolWidth)
{
    if (padding == padding_ && symbolWidth == symbolWidth_) return;
    padding_ = padding;
    symbolWidth_ = symbolWidth;
    updateGeometry();
}

int Button::titleWidth() const
{
    const QFontMetricsF metrics(font());
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
}

QSize Button::sizeHint() const
{
    if (kind_ == Kind::icon) return {symbolWidth_, iconHeight};
    // A title 41.3 wide counts as 42, and the usual padding of 26 makes the button 68 wide.
    return {titleWidth() + padding_, height};
}

void Button::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Button::changeEvent(QEvent* event)
{
    // Another font changes the size the button asks for.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool on = lit();
    const bool enabled = isEnabled();
    // Later lines override earlier ones: pressed wins over hover, and the disabled factor is
    // applied last to whichever shade was chosen. An unlit icon button has alpha 0 at rest, so its
    // background appears only on hover or press.
    QColor background = on ? Style::lime() : white(kind_ == Kind::icon ? 0 : restAlpha);
    if (hover_ && enabled) background = on ? Style::rgb(litHover) : white(hoverAlpha);
    if (isDown()) background = on ? Style::rgb(litPressed) : white(pressedAlpha);
    background = withAlpha(background, enabled ? 1 : disabledBackground);
    const QColor foreground = on ? Style::ink() : kind_ == Kind::danger ? Style::danger() : Style::text();
    const double strength = enabled ? 1 : disabledForeground;
    // A swatch takes precedence over a symbol, and a name Icons does not know falls through to the
    // title.
    const bool symbolShown = !swatch_ && symbol_ && Icons::exists(*symbol_);

    // The face (capsule, swatch or symbol) is made of antialiased strokes and
    // fills that Qt hands out to its thread pool piece by piece, which costs
    // more than the few pixels they cover; a recolour or a hover repaints a
    // few buttons, so each look is painted once and kept.
    const double dpr = devicePixelRatioF();
    // The cache is shared by the whole application, so everything the face depends on must be in
    // the key; a new input left out would bring up another look's pixmap. Symbol colour and
    // strength count only when a symbol shows, which lets title buttons of equal size and
    // background share one face. height() needs its QWidget:: because the class's own height
    // constant hides it.
    const QString key = QStringLiteral("Button %1x%2@%3 %4 %5 %6 %7 %8 %9")
                            .arg(QWidget::width())
                            .arg(QWidget::height())
                            .arg(dpr)
                            .arg(int(kind_))
                            .arg(background.rgba(), 0, 16)
                            .arg(swatch_ ? QString::number(swatch_->rgba(), 16) + (state() ? "+" : "-") : QString())
                            .arg(symbolShown ? *symbol_ : QString())
                            .arg(symbolShown ? foreground.rgba() : 0u, 0, 16)
                            .arg(symbolShown ? strength : 0);
    QPixmap face;
    if (!QPixmapCache::find(key, &face)) {
        QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        // The image is sized in device pixels; with the ratio set, the drawing below can use the
        // widget's own coordinates.
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter f(&image);
        f.setRenderHint(QPainter::Antialiasing, true);
        const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Half the height gives fully round ends: a button 30 high leaves a shape of 28 and a
        // radius of 14.
        const double radius = kind_ == Kind::icon ? iconRadius : shape.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(shape, radius, radius);
        f.fillPath(capsule, background);
        const QPointF centre = QRectF(rect()).center();
        if (swatch_) {
            f.setPen(QPen(white(0.25), 1));
            f.setBrush(*swatch_);
            f.drawEllipse(centre, swatchDisc / 2, swatchDisc / 2);
            if (state()) {
                f.setPen(QPen(Style::lime(), 2));
                f.setBrush(Qt::NoBrush);
                f.drawEllipse(centre, swatchRing / 2, swatchRing / 2);
            }
        } else if (symbolShown) {
            f.setOpacity(strength);
            Icons::paint(f, *symbol_, centre, symbolSize, foreground);
        }
        // The painter has to let go of the image before it is moved into the pixmap.
        f.end();
        face = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, face);
    }
    p.drawPixmap(0, 0, face);
    // Only an alert's buttons take the keyboard; the one that has it says so.
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // Lime would vanish on a lit button's lime background, so the ring is drawn in ink there.
        p.setPen(QPen(on ? Style::ink() : Style::lime(), focusRing));
        p.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(rect()).adjusted(focusInset, focusInset, -focusInset, -focusInset);
        const double radius = kind_ == Kind::icon ? iconRadius - 2 : ring.height() / 2;
        p.drawRoundedRect(ring, radius, radius);
    }
    if (swatch_ || symbolShown) return;

    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(text());
    const QPointF centre = QRectF(rect()).center();
    // drawText takes the baseline, hence the ascent added to the top of the line. In a button 30
    // high, a font 16 high with ascent 12 gives a top of 15 - 8 - 0.5 = 6.5 and a baseline at
    // 18.5.
    const double top = centre.y() - metrics.height() / 2 - 0.5;
    p.setFont(font());
    p.setPen(withAlpha(foreground, strength));
    p.drawText(QPointF(centre.x() - width / 2, top + metrics.ascent()), text());
}
