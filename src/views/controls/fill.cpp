#include "views/controls/fill.h"

#include <QPainter>

Fill::Fill(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
{
    // The colour may be translucent (separators): what lies below shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
}

void Fill::setColor(const QColor& color)
{
    color_ = color;
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    update();
}

void Fill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
}
