// The pitch map places the sport's landmarks and picks the one clicked.
#include "panel_fixture.h"

#include "model/pitch_model.h"
#include "views/panel/pitch_map_view.h"

#include <QImage>
#include <QMouseEvent>

#include <cmath>

#include <gtest/gtest.h>

using panel::Panel;

// Pins the map's geometry first, then uses it to check painting and picking. map() turns pitch
// units into view points, and the later tests call it to know where a dot should appear or be
// clicked. A press goes through the view to the editor, which then holds the active landmark.
// Apart from the football figures and the last test, the checks open a clip with a pause first.
TEST(PitchMap, FootballAndRugbyFitTheViewCentred)
{
    Panel p;
    PitchMapView& map = *p.inspector->map;
    ASSERT_EQ(map.size(), QSize(256, 176));
    // No pause: football.
    EXPECT_NEAR(map.map({0, 0}).x(), 15.28, 0.01);
    // Height limits football: 68 units fill 8 to 154, so a unit is 146 / 68 = 2.147 points. The
    // length then takes 225.44 of the 256, leaving 15.28 on each side.
    EXPECT_NEAR(map.map({105, 68}).x(), 240.72, 0.01);
    EXPECT_NEAR(map.map({105, 68}).y(), 154, 0.01);
    EXPECT_NEAR(map.map({0, 0}).y(), 8, 1e-9);

    p.openWithPause();
    p.editor->updatePause(std::nullopt, [](Pause& pause) { pause.calibration = Calibration::standard(Sport::rugby); });
    EXPECT_EQ(map.sport(), Sport::rugby);
    // Width limits rugby: -10 to 110 is 120 units over 240 points, so the scale is 2 and 70 units
    // across end at 8 + 140 = 148.
    EXPECT_NEAR(map.map({-10, 0}).x(), 8, 1e-9);
    EXPECT_NEAR(map.map({110, 70}).x(), 248, 1e-9);
    EXPECT_NEAR(map.map({110, 70}).y(), 148, 1e-9);
}

TEST(PitchMap, EveryLandmarkIsPaintedWhereItIsPlaced)
{
    Panel p;
    p.openWithPause();
    PitchMapView& map = *p.inspector->map;
    const QImage picture = map.grab().toImage();
    const Calibration& placed = p.pause().calibration;
    for (const Landmark& landmark : PitchModel::landmarks(Sport::football)) {
        const QPoint at = map.map(landmark.p).toPoint();
        const QColor colour = picture.pixelColor(at);
        if (placed.marks.count(landmark.id) != 0) {
            EXPECT_EQ(colour, QColor(0xC8, 0xF0, 0x3A)) << landmark.id; // lime
        } else {
            EXPECT_LT(colour.lightness(), 60) << landmark.id; // the dark unplaced dot
        }
    }
}

TEST(PitchMap, ClickNearADotPicksItsLandmark)
{
    Panel p;
    p.openWithPause();
    PitchMapView& map = *p.inspector->map;
    // A landmark with no other within 30 points of its dot.
    const auto& landmarks = PitchModel::landmarks(Sport::football);
    const Landmark* target = nullptr;
    for (const Landmark& candidate : landmarks) {
        bool alone = true;
        for (const Landmark& other : landmarks) {
            const QPointF d = map.map(other.p) - map.map(candidate.p);
            // The gap of 30 is more than twice the 12-point reach, so the probes below can't fall
            // within reach of a second dot.
            alone = alone && (&other == &candidate || std::hypot(d.x(), d.y()) > 30);
        }
        if (alone) {
            target = &candidate;
            break;
        }
    }
    ASSERT_NE(target, nullptr);
    const QPointF at = map.map(target->p);
    EXPECT_EQ(map.landmarkAt(at + QPointF(0, 11.9)), target->id);
    EXPECT_EQ(map.landmarkAt(at + QPointF(-11.9, 0)), target->id);
    // The reach is exclusive: 11.9 hits, exactly 12 misses.
    EXPECT_FALSE(map.landmarkAt(at + QPointF(0, 12)));

    // A tool is chosen first so that the press can be seen to put it down.
    p.editor->setTool(Kind::ring);

    QMouseEvent press(QEvent::MouseButtonPress, at, map.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &press);
    EXPECT_EQ(p.editor->activeLandmark(), target->id);
    EXPECT_TRUE(p.editor->calibrating());
    EXPECT_FALSE(p.editor->tool());
}

TEST(PitchMap, ClicksDoNothingWithoutAPause)
{
    Panel p;
    PitchMapView& map = *p.inspector->map;
    const QPointF at = map.map(PitchModel::landmarks(Sport::football).front().p);
    EXPECT_FALSE(map.landmarkAt(at));
}
