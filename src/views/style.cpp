#include "views/style.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Style {

namespace {

// The face that stands in for the other platform's system font: a humanist
// sans with a true semibold, which the panel's small text needs.
constexpr const char* interfaceFamily = "Lato";
// Roboto's default figures are tabular.
constexpr const char* digitsFamily = "Roboto";

// A layout asks a label's height for the width of its cell, which may be wider
// than the label may grow: it wraps at its own limit. Its lines are measured
// as they are painted, in fractional widths: whole-number measures break a
// line fewer than the painting does.
class WrappingLabel : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        const double room = std::min(width, maximumWidth()) - margins.left() - margins.right();
        const QRectF lines =
            QFontMetricsF(font(), this)
                .boundingRect(QRectF(0, 0, room, QWIDGETSIZE_MAX), int(alignment()) | Qt::TextWordWrap, text());
        return int(std::ceil(lines.height())) + margins.top() + margins.bottom();
    }
};

// Capitals with the tallest marks of the Latin letters a coach's names use.
// Many faces draw these marks above their ascent, into the line gap.
const QString markedCapitals = QStringLiteral("\u00c5\u00c9\u00d6\u00c2");

// One line that keeps to the width it is given: a longer text ends in "…"
// rather than being cut off mid-letter, and the line is tall enough for the
// marks over its capitals, which a label as tall as the face's ascent and
// descent cuts off.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font(), this);
        return grown(int(std::ceil(metrics.horizontalAdvance(text()))), lineHeight());
    }
    QSize minimumSizeHint() const override
    {
        const QFontMetricsF metrics(font(), this);
        return grown(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u2026")))), lineHeight());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect room = contentsRect();
        const QFontMetricsF metrics(font(), this);
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, room.width());
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const double top = room.top() + std::max(0, room.height() - lineHeight()) / 2.0;
        painter.drawText(QPointF(room.left(), top + above(metrics)), shown);
    }

private:
    // From the top of the line to the baseline: the ascent, or the tallest mark.
    double above(const QFontMetricsF& metrics) const
    {
        const QRectF ink = metrics.boundingRect(markedCapitals + text());
        return std::ceil(std::max(metrics.ascent(), -ink.top()));
    }
    int lineHeight() const
    {
        const QFontMetricsF metrics(font(), this);
        const QRectF ink = metrics.boundingRect(markedCapitals + text());
        return int(above(metrics) + std::ceil(std::max(metrics.descent(), ink.bottom())));
    }
    QSize grown(int width, int height) const
    {
        const QMargins margins = contentsMargins();
        return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
    }
};

constexpr double checkBoxRounding = 2;

// The platform's check box draws its box in shades of the window colour,
// which vanish on the dark panels: an edge in the faint text colour is drawn
// round the box, ticked or not.
class EdgedCheckBoxes : public QProxyStyle {
public:
    EdgedCheckBoxes() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        QColor edge = faint();
        if (!(option->state & State_Enabled)) edge.setAlphaF(0.5f);
        painter->setPen(QPen(edge, 1));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), checkBoxRounding,
                                 checkBoxRounding);
        painter->restore();
    }
};

QStyle* edgedCheckBoxes()
{
    // Kept by the application, which outlives every check box.
    static QStyle* const style = [] {
        auto* made = new EdgedCheckBoxes();
        made->setParent(qApp);
        return made;
    }();
    return style;
}

QLabel* makeLabel(QLabel* label, const QString& text, const QFont& font, const QColor& color)
{
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAutoFillBackground(false);
    label->setFont(font);
    QPalette palette = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFont sized(const char* family, double size, QFont::Weight weight)
{
    double dpi = 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(size * 72.0 / dpi);
    f.setWeight(weight);
    f.setKerning(true);
    return f;
}

} // namespace

// Function-local statics are made once, safely from any thread.
const QColor& window()
{
    static const QColor c = rgb(0x0D1512);
    return c;
}
const QColor& panel()
{
    static const QColor c = rgb(0x131E1A);
    return c;
}
const QColor& raised()
{
    static const QColor c = rgb(0x1B2924);
    return c;
}
const QColor& line()
{
    static const QColor c = rgb(0xFFFFFF, 0.08);
    return c;
}
const QColor& text()
{
    static const QColor c = rgb(0xEEF3EF);
    return c;
}
const QColor& muted()
{
    static const QColor c = rgb(0xA9BFB3);
    return c;
}
const QColor& faint()
{
    static const QColor c = rgb(0x6F877B);
    return c;
}
const QColor& lime()
{
    static const QColor c = rgb(0xC8F03A);
    return c;
}
const QColor& ink()
{
    static const QColor c = rgb(0x0A2C1F);
    return c;
}
const QColor& danger()
{
    static const QColor c = rgb(0xFF8A7A);
    return c;
}

QColor rgb(std::uint32_t hex, double alpha)
{
    return QColor::fromRgbF(static_cast<float>(((hex >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((hex >> 8) & 0xFF) / 255.0), static_cast<float>((hex & 0xFF) / 255.0),
                            static_cast<float>(alpha));
}

QFont font(double size, QFont::Weight weight) { return sized(interfaceFamily, size, weight); }

QFont digitsFont(double size, QFont::Weight weight) { return sized(digitsFamily, size, weight); }

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color)
{
    return makeLabel(new QLabel(), text, font(size, weight), color);
}

QLabel* oneLine(const QString& text, double size, QFont::Weight weight, const QColor& color)
{
    QLabel* l = makeLabel(new OneLineLabel(), text, font(size, weight), color);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

QLabel* wrapping(const QString& text, double size, const QColor& color, double width)
{
    QLabel* l = makeLabel(new WrappingLabel(), text, font(size), color);
    l->setWordWrap(true);
    // Stacks give wrapping text the whole width it may take.
    QSizePolicy policy = l->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    l->setSizePolicy(policy);
    l->setMaximumWidth(static_cast<int>(std::ceil(width)));
    return l;
}

QLabel* heading(const QString& text)
{
    QFont f = font(10.5, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return makeLabel(new QLabel(), text.toUpper(), f, faint());
}

QCheckBox* checkBox(const QString& title)
{
    auto* box = new QCheckBox(title);
    box->setFocusPolicy(Qt::NoFocus);
    box->setStyle(edgedCheckBoxes());
    return box;
}

QWidget* row(const QList<QWidget*>& views, double spacing)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(std::lround(spacing)));
    for (QWidget* v : views) layout->addWidget(v, 0, Qt::AlignVCenter);
    return holder;
}

} // namespace Style
