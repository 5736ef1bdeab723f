/*
 * Maps a range of real numbers onto the whole-number ticks of QSlider, counted from the minimum.
 * ticks() and value() undo each other up to rounding and clamping, and both depend on minimum_ and
 * perUnit_.
 */
#include "views/controls/scaled_slider.h"

#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ScaledSlider::ScaledSlider(double value, double minimum, double maximum, QWidget* parent, int ticksPerUnit)
    : QSlider(Qt::Horizontal, parent), minimum_(minimum), maximum_(maximum), perUnit_(ticksPerUnit)
{
    setFocusPolicy(Qt::NoFocus);
    QSlider::setRange(0, ticks(maximum_));
    QSlider::setSingleStep(1);
    QSlider::setPageStep(std::max(1, perUnit_ / 10));
    setValue(value);
    connect(this, &QSlider::sliderPressed, this, [this] { ++gesture_; });
    connect(this, &QSlider::valueChanged, this, [this] { emit moved(this->value()); });
}

int ScaledSlider::ticks(double value) const
{
    // From a minimum of 0.5 at 100 ticks per unit, 0.75 gives 25.
    return static_cast<int>(std::lround((std::clamp(value, minimum_, maximum_) - minimum_) * perUnit_));
}

double ScaledSlider::value() const { return minimum_ + static_cast<double>(QSlider::value()) / perUnit_; }

void ScaledSlider::setValue(double value)
{
    const QSignalBlocker quiet(this);
    // NaN has no tick, and clamping would pass it on; infinities go to the minimum as well.
    QSlider::setValue(ticks(std::isfinite(value) ? value : minimum_));
}

void ScaledSlider::setRange(double minimum, double maximum)
{
    if (minimum == minimum_ && maximum == maximum_) {
        return;
    }
    // Read before the limits change, since value() counts from the old minimum.
    const double kept = value();
    minimum_ = minimum;
    // std::clamp in ticks() needs a maximum no lower than the minimum.
    maximum_ = std::max(minimum, maximum);
    const QSignalBlocker quiet(this);
    QSlider::setRange(0, ticks(maximum_));
    QSlider::setValue(ticks(kept));
}

void ScaledSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }
