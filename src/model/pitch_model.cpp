/*
 * Holds the fixed geometry of a football and a rugby pitch in metres, as named landmarks to look
 * up and as polylines to draw. The landmark tables are built on first use by makeFootball and
 * makeRugby and then handed out by reference, while markings makes its polylines anew on each call
 * with closed and arc. Tables and markings repeat many of the same distances as plain numbers, so
 * a changed dimension has to be changed in both.
 */
#include "model/pitch_model.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double footballLength = 105;
constexpr double footballWidth = 68;
constexpr double rugbyLength = 100;
constexpr double rugbyWidth = 70;
constexpr double rugbyInGoal = 10;

// Also the radius of the penalty arcs, which arc draws around the penalty spots.
constexpr double circleRadius = 9.15;
// Half the angle the penalty arc spans outside the area, in radians.
constexpr double arcHalfAngle = 0.927;
// Straight pieces per curve, whatever its span: 9 degrees each on the full circle, about 2.7 on a
// penalty arc.
constexpr int curveSegments = 40;

std::vector<Landmark> makeFootball()
{
    // These numbers follow from the constants above but are not computed from them: 24.85 is 34 -
    // 9.15 and 61.65 is 52.5 + 9.15. Changing a constant alone would leave the landmarks behind.
    std::vector<Landmark> t{
        {"corner-lf", "Left corner, far side", {0, 0}},
        {"corner-rf", "Right corner, far side", {105, 0}},
        {"corner-ln", "Left corner, near side", {0, 68}},
        {"corner-rn", "Right corner, near side", {105, 68}},
        {"half-f", "Halfway line, far touchline", {52.5, 0}},
        {"half-n", "Halfway line, near touchline", {52.5, 68}},
        {"centre", "Centre spot", {52.5, 34}},
        {"circle-f", "Centre circle meets halfway, far", {52.5, 24.85}},
        {"circle-n", "Centre circle meets halfway, near", {52.5, 43.15}},
        {"circle-l", "Centre circle, left edge", {43.35, 34}},
        {"circle-r", "Centre circle, right edge", {61.65, 34}},
    };
    // One end of the pitch: x0 is its goal line and d the direction into the field, so one set of
    // offsets serves both ends. The right penalty spot, for instance, lies at 105 + 11 * -1 = 94.
    struct Side {
        double x0;
        double d;
        const char* word;
        const char* letter;
    };
    for (const Side& side : {Side{0, 1, "Left", "l"}, Side{footballLength, -1, "Right", "r"}}) {
        const double x0 = side.x0;
        const double d = side.d;
        const std::string w = side.word;
        const std::string l = side.letter;
        // Far and near values mirror each other about the middle, y = 34: 34 - 20.16 = 13.84 and
        // 34 + 20.16 = 54.16.
        t.push_back({"box-" + l + "-gf", w + " penalty area, goal line far", {x0, 13.84}});
        t.push_back({"box-" + l + "-gn", w + " penalty area, goal line near", {x0, 54.16}});
        t.push_back({"box-" + l + "-ef", w + " penalty area, front far corner", {x0 + 16.5 * d, 13.84}});
        t.push_back({"box-" + l + "-en", w + " penalty area, front near corner", {x0 + 16.5 * d, 54.16}});
        t.push_back({"six-" + l + "-gf", w + " six-yard box, goal line far", {x0, 24.84}});
        t.push_back({"six-" + l + "-gn", w + " six-yard box, goal line near", {x0, 43.16}});
        t.push_back({"six-" + l + "-ef", w + " six-yard box, front far corner", {x0 + 5.5 * d, 24.84}});
        t.push_back({"six-" + l + "-en", w + " six-yard box, front near corner", {x0 + 5.5 * d, 43.16}});
        t.push_back({"spot-" + l, w + " penalty spot", {x0 + 11 * d, 34}});
        // The box front is 16.5 - 11 = 5.5 m from the spot, so a circle of 9.15 m crosses it
        // sqrt(9.15² - 5.5²), about 7.31 m, either side of y = 34.
        t.push_back({"arc-" + l + "-f", w + " penalty arc meets box, far", {x0 + 16.5 * d, 26.69}});
        t.push_back({"arc-" + l + "-n", w + " penalty arc meets box, near", {x0 + 16.5 * d, 41.31}});
        t.push_back({"post-" + l + "-f", w + " goal, far post", {x0, 30.34}});
        t.push_back({"post-" + l + "-n", w + " goal, near post", {x0, 37.66}});
    }
    return t;
}

std::vector<Landmark> makeRugby()
{
    struct Line {
        const char* prefix;
        const char* title;
        double x;
    };
    // The 22s are measured from the try lines (100 - 22 = 78), the 10 m lines from halfway (50 -
    // 10 and 50 + 10). The prefixes become part of the landmark ids and also decide below which
    // lines carry marks.
    static constexpr Line lines[] = {
        {"try-l", "Left try line", 0},    {"22-l", "Left 22", 22},         {"10-l", "Left 10 m line", 40},
        {"half", "Halfway line", 50},     {"10-r", "Right 10 m line", 60}, {"22-r", "Right 22", 78},
        {"try-r", "Right try line", 100},
    };
    // y is a whole number because it goes into the id: std::to_string gives "try-l-5", where a
    // double would give "try-l-5.000000".
    struct Mark {
        int y;
        const char* label;
    };
    // Near marks are labelled by their distance from the near touchline but placed, and named in
    // the id, by y: "5 m near" is 70 - 5 = 65.
    static constexpr Mark marks[] = {{5, "5 m far"}, {15, "15 m far"}, {55, "15 m near"}, {65, "5 m near"}};

    std::vector<Landmark> t;
    for (const Line& line : lines) {
        const std::string prefix = line.prefix;
        const std::string title = line.title;
        t.push_back({prefix + "-f", title + ", far touchline", {line.x, 0}});
        t.push_back({prefix + "-n", title + ", near touchline", {line.x, rugbyWidth}});
        // The 10 m lines carry no marks.
        const bool marked = prefix.starts_with("try") || prefix.starts_with("22") || prefix == "half";
        // Five lines give six landmarks each and the two 10 m lines two each; with the posts that
        // makes 36.
        if (!marked) continue;
        for (const Mark& mark : marks) {
            t.push_back({prefix + "-" + std::to_string(mark.y),
                         title + ", " + mark.label + " mark",
                         {line.x, static_cast<double>(mark.y)}});
        }
    }
    t.push_back({"posts-l", "Left posts (centre)", {0, 35}});
    t.push_back({"posts-r", "Right posts (centre)", {100, 35}});
    return t;
}

// Needs at least one corner, because the first is read unchecked to close the shape.
std::vector<Pt> closed(std::initializer_list<Pt> corners)
{
    std::vector<Pt> out(corners);
    out.push_back(*corners.begin());
    return out;
}

// Points on the circle of the centre circle's radius from angle `start` to `end`.
// The step comes from the difference of the two angles as doubles, so an arc
// given around pi spans exactly what its end angles say.
std::vector<Pt> arc(Pt centre, double start, double end)
{
    const double span = end - start;
    std::vector<Pt> out;
    // One point more than there are segments, so that both end angles are included.
    out.reserve(curveSegments + 1);
    for (int k = 0; k <= curveSegments; ++k) {
        const double a = start + k * span / curveSegments;
        // y grows towards the near touchline, so angle 0 points right along the pitch and pi / 2
        // points to the near side.
        out.push_back({centre.x + circleRadius * std::cos(a), centre.y + circleRadius * std::sin(a)});
    }
    return out;
}

} // namespace

double PitchModel::length(Sport sport) { return sport == Sport::football ? footballLength : rugbyLength; }

double PitchModel::width(Sport sport) { return sport == Sport::football ? footballWidth : rugbyWidth; }

double PitchModel::beyond(Sport sport) { return sport == Sport::football ? 0 : rugbyInGoal; }

const std::vector<Landmark>& PitchModel::landmarks(Sport sport)
{
    // Function-local statics: built once, on first use, safely across threads.
    if (sport == Sport::football) {
        static const std::vector<Landmark> football = makeFootball();
        return football;
    }
    static const std::vector<Landmark> rugby = makeRugby();
    return rugby;
}

// Searches in table order and compares ids exactly. An id of the other sport gives null: "try-l-5"
// is not found for football.
const Landmark* PitchModel::landmark(Sport sport, std::string_view id)
{
    for (const Landmark& l : landmarks(sport)) {
        if (l.id == id) return &l;
    }
    return nullptr;
}

std::vector<std::vector<Pt>> PitchModel::markings(Sport sport)
{
    if (sport == Sport::football) {
        const double L = footballLength;
        const double W = footballWidth;
        // Shapes at the right end mirror the left ones as L - x, so the box front moves from 16.5
        // to 88.5. Both penalty arcs bulge into the field: the left one is centred on angle 0, the
        // right one on pi.
        return {
            closed({{0, 0}, {L, 0}, {L, W}, {0, W}}),
            {{L / 2, 0}, {L / 2, W}},
            arc({L / 2, W / 2}, 0, 2 * std::numbers::pi),
            closed({{0, 13.84}, {16.5, 13.84}, {16.5, 54.16}, {0, 54.16}}),
            closed({{L, 13.84}, {L - 16.5, 13.84}, {L - 16.5, 54.16}, {L, 54.16}}),
            closed({{0, 24.84}, {5.5, 24.84}, {5.5, 43.16}, {0, 43.16}}),
            closed({{L, 24.84}, {L - 5.5, 24.84}, {L - 5.5, 43.16}, {L, 43.16}}),
            arc({11, W / 2}, -arcHalfAngle, arcHalfAngle),
            arc({L - 11, W / 2}, std::numbers::pi - arcHalfAngle, std::numbers::pi + arcHalfAngle),
        };
    }
    const double L = rugbyLength;
    const double W = rugbyWidth;
    const double B = rugbyInGoal;
    // The outline takes in both in-goal areas, so x runs from -10 to 110 and can be negative.
    std::vector<std::vector<Pt>> out{closed({{-B, 0}, {L + B, 0}, {L + B, W}, {-B, W}})};
    for (double x : {0.0, 22.0, 40.0, 50.0, 60.0, 78.0, 100.0}) out.push_back({{x, 0}, {x, W}});
    // The lines along the pitch stop at the try lines and don't enter the in-goal areas.
    for (double y : {5.0, 15.0, 55.0, 65.0}) out.push_back({{0, y}, {L, y}});
    return out;
}
