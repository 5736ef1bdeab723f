#pragma once

#include <QSlider>

// A horizontal slider of real numbers. QSlider holds whole numbers, so the
// range is laid out in fixed ticks (a hundredth of a unit by default), which
// keeps the values the panel rounds to (halves, twentieths, tenths) exact.
// moved() reports user changes only; setting the value in code is silent, so
// a refresh never feeds back into an edit.
class ScaledSlider : public QSlider {
    Q_OBJECT
public:
    ScaledSlider(double value, double minimum, double maximum, QWidget* parent = nullptr, int ticksPerUnit = 100);

    double value() const;
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    // Clamped to the range and to the nearest tick.
    void setValue(double value);
    void setRange(double minimum, double maximum);
    // Counts the times the knob was taken hold of: the changes of one drag
    // share a number, so that the owner can make the drag one undo step.
    int gesture() const { return gesture_; }

signals:
    void moved(double value);

protected:
    // The wheel scrolls what holds the slider; the value changes only by
    // clicking or dragging.
    void wheelEvent(QWheelEvent* event) override;

private:
    int ticks(double value) const;

    double minimum_;
    double maximum_;
    int perUnit_;
    int gesture_ = 0;
};
