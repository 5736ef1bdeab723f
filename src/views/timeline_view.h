#pragma once
// The strip under the picture: the clip as a bar with a time scale, a
// diamond for every pause with its length, and the playhead. A press on a
// diamond jumps to that pause; a press elsewhere scrubs, approximately while
// the button is held and exactly on release.

#include "editor/editor_change.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class Editor;

class TimelineView : public QWidget {
    Q_OBJECT
public:
    // The time scale of a clip: tick times and labelled times.
    struct Scale {
        std::vector<double> ticks;
        std::vector<std::pair<double, QString>> labels;
    };

    static constexpr double insetX = 16;
    static constexpr double insetY = 10;
    static constexpr double barHeight = 28;
    // A press this close to a pause's diamond (horizontally) jumps to it.
    static constexpr double markerReach = 8;

    TimelineView(Editor& editor, QWidget* parent = nullptr);

    static Scale scale(double duration);
    // "6 s": a pause's length rounded to whole seconds, halves away from zero.
    static QString durationLabel(double seconds);

    // Where the time scale's labels are drawn, each whole inside the view:
    // just right of its tick, or moved left as far as it takes to end
    // inside the view's right edge.
    std::vector<std::pair<QRectF, QString>> labelBoxes() const;

    QRectF track() const;
    QRectF bar() const;
    // View x of a clip time.
    double xOf(double t) const;
    bool scrubbing() const { return scrubbing_; }

    // After the editor changed: repaints when the strip would show something else.
    void refresh(Changes what);

    // Pointer input by view x; the Qt handlers call these.
    void press(double x);
    void dragTo(double x);
    void release();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What the strip shows of the editor; most edits (a drawing moved or
    // recoloured) leave it as it was.
    struct Shown {
        bool open = false;
        double duration = 0;
        double time = 0;
        std::optional<int> active;
        // Each pause's time and its length in the whole seconds its label shows.
        std::vector<std::pair<double, long long>> pauses;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    double timeAt(double x) const;

    Editor& editor_;
    Shown shown_;
    bool scrubbing_ = false;
};
