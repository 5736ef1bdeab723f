#pragma once

#include "model/calibration.h"
#include "model/homography.h"
#include "model/pt.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <span>
#include <vector>

// The synthetic sample match: the right half of a football pitch seen by one
// fixed broadcast-style camera, fourteen players in two kits and a ball. It is
// the only footage the self-tests stand on, so every position is known in
// pitch metres and the same time always gives the same picture.
//
// Ground points are pitch metres (x from the left goal line, y from the far
// touchline); picture points are units of the 1280 by 720 sample picture,
// origin top left, y down. Everything here is pure and may be called from any
// thread.
namespace DevTools {

// The sample picture's size, and the sample clip's.
inline constexpr QSize size{1280, 720};

struct Player {
    double x = 0;  // foot along the pitch at time 0, metres
    double y = 0;  // foot across the pitch at time 0, metres
    double dx = 0; // running speed along x, metres a second
    double dy = 0; // amplitude of the sideways sway, metres
    QColor kit;    // shirt colour

    bool operator==(const Player&) const = default;
};

// Someone to paint: the foot in pitch metres and the shirt colour.
struct Person {
    Pt foot;
    QColor kit;
};

// Pitch metres to sample-picture units, with the sign of the ground in front.
const Homography& camera();

// The fourteen players: 0 to 6 in the home kit, 7 to 13 in the away kit.
const std::vector<Player>& players();

// The player's foot at time t, in pitch metres.
Pt foot(const Player& player, double t);

// Picture units per metre at a ground point: the longer of the picture steps
// for one metre across and one metre along; 10 where any of the three points
// lies behind the camera.
double scale(Pt ground);

// The ground point in picture units, or nothing behind the camera.
std::optional<QPointF> picture(Pt ground);

// The ground point as a picture fraction (picture units over 1280 and 720).
Pt fraction(Pt ground);

// The sample camera as a football line-up of seven marks.
Calibration sampleCalibration();

// The scene at time t with every player where he is then, 1280 by 720.
QImage sampleFrame(double t);

// The pitch, goal and ball at time t with the given people, painted so that
// picture point `pan` lands at the top left corner and the 1280 by 720 scene
// fills `canvas`. People are painted far touchline first.
QImage sampleFrame(double t, std::span<const Person> people, QPointF pan = {}, QSize canvas = size);

// The same, painted over the whole of an existing picture, so that a clip
// maker can reuse one picture for every frame.
void paintFrame(QImage& canvas, double t, std::span<const Person> people, QPointF pan = {});

// Every player at time t.
std::vector<Person> playersAt(double t);

} // namespace DevTools
