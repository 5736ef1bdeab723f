#include "views/style.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace Style {

namespace {

// The face that stands in for the other platform's system font: a humanist
// sans with a true semibold, which the panel's small text needs.
constexpr const char* interfaceFamily = "Lato";
// Roboto's default figures are tabular.
constexpr const char* digitsFamily = "Roboto";

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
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
const QColor& window() { static const QColor c = rgb(0x0D1512); return c; }
const QColor& panel() { static const QColor c = rgb(0x131E1A); return c; }
const QColor& raised() { static const QColor c = rgb(0x1B2924); return c; }
const QColor& line() { static const QColor c = rgb(0xFFFFFF, 0.08); return c; }
const QColor& text() { static const QColor c = rgb(0xEEF3EF); return c; }
const QColor& muted() { static const QColor c = rgb(0xA9BFB3); return c; }
const QColor& faint() { static const QColor c = rgb(0x6F877B); return c; }
const QColor& lime() { static const QColor c = rgb(0xC8F03A); return c; }
const QColor& ink() { static const QColor c = rgb(0x0A2C1F); return c; }
const QColor& danger() { static const QColor c = rgb(0xFF8A7A); return c; }

QColor rgb(std::uint32_t hex, double alpha)
{
    return QColor::fromRgbF(static_cast<float>(((hex >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((hex >> 8) & 0xFF) / 255.0),
                            static_cast<float>((hex & 0xFF) / 255.0), static_cast<float>(alpha));
}

QFont font(double size, QFont::Weight weight) { return sized(interfaceFamily, size, weight); }

QFont digitsFont(double size, QFont::Weight weight) { return sized(digitsFamily, size, weight); }

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color)
{
    return makeLabel(text, font(size, weight), color);
}

QLabel* wrapping(const QString& text, double size, const QColor& color, double width)
{
    QLabel* l = makeLabel(text, font(size), color);
    l->setWordWrap(true);
    l->setMaximumWidth(static_cast<int>(std::ceil(width)));
    return l;
}

QLabel* heading(const QString& text)
{
    QFont f = font(10.5, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return makeLabel(text.toUpper(), f, faint());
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
