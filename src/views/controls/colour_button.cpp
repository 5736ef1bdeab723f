/*
 * Paints a rounded swatch and, on a click, shows a colour dialog that is made the first time and
 * then kept. A colour from the dialog is stored, repainted and sent out through picked();
 * setColour() stores and repaints without the signal.
 */
#include "views/controls/colour_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &ColourButton::openPicker);
}

void ColourButton::setColour(const QColor& colour)
{
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
}

void ColourButton::openPicker()
{
    ++gesture_;
    if (picker_ == nullptr) {
        picker_ = new QColorDialog(this);
        picker_->setOption(QColorDialog::NoButtons);
        connect(picker_, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            if (!c.isValid() || c == colour_) {
                return;
            }
            // Stored before picked() goes out, so an owner that answers with setColour(c) meets
            // the equality test and returns at once.
            colour_ = c;
            update();
            emit picked(c);
        });
    }
    picker_->blockSignals(true);
    picker_->setCurrentColor(colour_);
    picker_->blockSignals(false);
    picker_->show();
    picker_->raise();
    picker_->activateWindow();
}

void ColourButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by 1.5 keeps the one-wide outline whole: at width 24 it covers 1 to 23.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 5, 5);
    painter.fillPath(shape, colour_);
    painter.setPen(QPen(QColor(255, 255, 255, isDown() ? 160 : 90), 1));
    painter.drawPath(shape);
}
