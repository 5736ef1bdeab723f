#pragma once

#include "model/calibration.h"
#include "model/pt.h"

#include <QPointF>
#include <QWidget>

#include <optional>
#include <string>

class Editor;

// The small pitch drawing of the Pitch tab: the markings of the active
// pause's sport, each landmark as a dot (placed, not placed, or being placed),
// and a click on a dot makes that landmark the one to place in the picture.
class PitchMapView : public QWidget {
    Q_OBJECT
public:
    static constexpr int mapWidth = 256;
    static constexpr int mapHeight = 176;
    // A click nearer than this to a landmark's dot picks it.
    static constexpr double pickRadius = 12;

    explicit PitchMapView(Editor& editor, QWidget* parent = nullptr);

    // The view point of a ground point in metres.
    QPointF map(Pt ground) const;
    // The sport shown: the active pause's, football without one.
    Sport sport() const;
    // The id of the landmark a click at `point` picks, or nothing.
    std::optional<std::string> landmarkAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Editor& editor_;
};
