/*
 * Renders the sample match with zones of different shapes, fills, edges and shading, and compares
 * chosen pixels with the same picture without a zone. testZone builds a drawing, render paints it,
 * and difference, change and gaps turn two pictures into numbers at pitch points given in metres.
 * zoneTest runs its checks against one shared base picture, writes a grid of sample zones to the
 * given file and returns the report's result.
 */
#include "model/drawing_json.h"
#include "model/user_failure.h"
#include "render/ground/zone.h"
#include "render/scene.h"
#include "selftest/picture_tests.h"
#include "selftest/report.h"
#include "selftest/sample_match.h"
#include "selftest/still_pictures.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace DevTools {

namespace {

constexpr double frameTime = 2.0;

// The test zone spans x 62 to 82 m and y 20 to 44 m; its free form is the
// diamond through the middles of the box's sides.
constexpr Pt boxFar{62, 20};
constexpr Pt boxNear{82, 44};
const std::vector<Pt> diamond{{62, 32}, {72, 20}, {82, 32}, {72, 44}};

// These points lie within the box, the diamond and an oval fitted to the box, so one set serves
// all three shapes.
const std::vector<Pt> inside{{69, 30}, {75, 34}, {72, 26}};
// Inside the box but outside the oval and the diamond, which tells the shapes apart.
const std::vector<Pt> corner{{63.5, 21.5}};
// The middles of two of the box's sides, where its edge is painted.
const std::vector<Pt> edge{{72, 20}, {62, 32}};

Drawing testZone(const char* shape, const char* fill, const char* edgeId, double shading)
{
    // Drawings keep their points as fractions of the picture, so the metres are converted here.
    // Two opposite corners are enough for a box or an oval; the free form replaces them with its
    // whole outline.
    Drawing zone(Kind::zone, "#3fa9ff", {fraction(boxFar), fraction(boxNear)});
    if (std::string_view(shape) == "free") {
        zone.points.clear();
        for (const Pt& p : diamond) {
            zone.points.push_back(fraction(p));
        }
    }
    zone.style = shape;
    zone.fill = fill;
    zone.edge = edgeId;
    zone.fillOpacity = shading;
    return zone;
}

QImage render(std::vector<Drawing> drawings)
{
    Pause freeze(frameTime, 7, sampleCalibration());
    freeze.drawings = std::move(drawings);
    return renderSample(freeze, std::nullopt);
}

// Sum of the red, green and blue differences at a pitch point's pixel.
int difference(const QImage& picture, const QImage& base, Pt ground)
{
    // The parameter hides the function of the same name, hence the qualified call. A point that
    // cannot be projected becomes (-1, -1), which is outside the picture and so counts as no
    // difference.
    const QPointF q = DevTools::picture(ground).value_or(QPointF(-1, -1));
    // floor keeps -0.5 outside the picture; a plain cast would make it pixel 0.
    const QPoint at(int(std::floor(q.x())), int(std::floor(q.y())));
    if (!picture.rect().contains(at)) {
        return 0;
    }
    const QRgb a = picture.pixel(at);
    // Only the first picture's bounds are checked, so both must have the same size.
    const QRgb b = base.pixel(at);
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

double change(const QImage& picture, const QImage& base, const std::vector<Pt>& points)
{
    double sum = 0;
    for (const Pt& p : points) {
        sum += difference(picture, base, p);
    }
    // The mean over the points, on the scale of difference: 0 for equal pixels, 765 for black
    // against white.
    return points.empty() ? 0 : sum / double(points.size());
}

int gaps(const QImage& picture, const QImage& base, const std::vector<Pt>& points)
{
    // A difference under 8 counts as bare grass. A point outside the picture gives 0 and is
    // counted as a gap too.
    return int(std::count_if(points.begin(), points.end(), [&](Pt p) { return difference(picture, base, p) < 8; }));
}

// Twelve small zones, a row per fill and a column per shape, laid out over the pitch.
std::vector<Drawing> grid()
{
    const std::vector<const char*> shapes{"box", "oval", "free"};
    const std::vector<const char*> colours{"#3fa9ff", "#ffe14d", "#ff4d4d", "#c8f03a"};
    const auto scene = Renderer::scene(Pause(0, 1, sampleCalibration()), QSizeF(size), true);
    std::vector<Drawing> zones;
    // Without a scene the list stays empty and the grid picture shows no zones.
    if (!scene) {
        return zones;
    }
    const auto& fills = Renderer::fills();
    for (std::size_t i = 0; i < fills.size(); ++i) {
        for (std::size_t j = 0; j < shapes.size(); ++j) {
            const std::string fill(fills[i].first);
            Drawing zone = testZone(shapes[j], fill.c_str(), i + 1 == fills.size() ? "dashed" : "", 1);
            for (Pt& p : zone.points) {
                // Each point is shrunk and moved on the ground, not in the picture, so the
                // perspective stays right. The test zone's middle (72, 32) lands at (60 + 17j, 9 +
                // 14i); its corner (62, 20) with j = 1 and i = 2 goes to (72, 31.6).
                const auto g = scene->ground(p);
                const auto moved = g ? scene->pixel({(g->x - 72) * 0.5 + 60 + 17.0 * double(j),
                                                     (g->y - 32) * 0.45 + 9 + 14.0 * double(i)})
                                     : std::nullopt;
                // A point that cannot be projected stays where testZone put it.
                if (moved) {
                    p = {moved->x() / size.width(), moved->y() / size.height()};
                }
            }
            zone.color = colours[i % colours.size()];
            zone.together = true;
            zones.push_back(zone);
        }
    }
    return zones;
}

} // namespace

int zoneTest(const std::filesystem::path& png, std::ostream& out)
{
    Report report(out);

    const QImage base = render({});
    const QImage box = render({testZone("box", "solid", "", 1)});
    const QImage oval = render({testZone("oval", "solid", "", 1)});
    const QImage free = render({testZone("free", "solid", "", 1)});
    // Over 20 counts as shaded, and under 4, in the checks below, as untouched. The box must shade
    // the corner too, which shows that the corner point can tell the shapes apart.
    report.check(change(box, base, inside) > 20 && change(box, base, corner) > 20, "box zone shades its whole area");
    report.check(change(oval, base, inside) > 20 && change(oval, base, corner) < 4,
                 "oval zone shades inside the oval, not the box's corners");
    report.check(change(free, base, inside) > 20 && change(free, base, corner) < 4,
                 "freehand zone shades inside its outline only");

    const QImage outline = render({testZone("box", "none", "solid", 1)});
    report.check(change(outline, base, inside) < 2, "Fill: None leaves the grass clear (outline only)");
    bool edgeOff = change(outline, base, edge) > 30;
    // That the edge vanishes means something only if it was visible before, so the bare picture is
    // tried after the solid edge has shown up.
    if (edgeOff) {
        const QImage bare = render({testZone("box", "none", "none", 1)});
        edgeOff = change(bare, base, edge) < 2;
    }
    report.check(edgeOff, "the edge can be turned off");

    const QImage light = render({testZone("box", "solid", "", 0.4)});
    const QImage strong = render({testZone("box", "solid", "", 1.8)});
    const double usual = change(box, base, inside);
    // Both comparisons are strict, so a shading value without effect fails the check.
    report.check(change(light, base, inside) < usual && usual < change(strong, base, inside),
                 "Shading slider makes it lighter or stronger");

    const QImage stripes = render({testZone("box", "stripes", "", 1)});
    double strongest = 0;
    double weakest = 1e9;
    // Samples a row 30 m down the pitch from x 66 to 77.7, well inside the box. A spread above 25
    // means that both a stripe and a space between stripes were met.
    for (int k = 0; k < 40; ++k) {
        const double d = difference(stripes, base, {66 + 0.3 * k, 30});
        strongest = std::max(strongest, d);
        weakest = std::min(weakest, d);
    }
    report.check(strongest - weakest > 25, "stripes alternate across the zone");

    std::vector<Pt> side;
    side.reserve(60);
    // Sixty points along the box's far side, from x 64 to 78.75, so the corners at 62 and 82 stay
    // out of it.
    for (int k = 0; k < 60; ++k) {
        side.push_back({64 + 0.25 * k, 20});
    }
    const QImage dashed = render({testZone("box", "none", "dashed", 1)});
    const QImage solid = render({testZone("box", "none", "solid", 1)});
    // At least 9 of the 60 points must be bare on the dashed edge and at most 3 on the solid one.
    // The second test shows that the gaps come from the dashes and not from points that miss the
    // edge.
    bool dashes = gaps(dashed, base, side) > 8;
    if (dashes) {
        dashes = gaps(solid, base, side) < 4;
    }
    report.check(dashes, "dashed edge has gaps");

    Drawing second = testZone("box", "none", "", 1);
    second.color2 = "#ff4d4d";
    const QImage secondEdge = render({second});
    const QPointF farMiddle = picture({72, 20}).value_or(QPointF());
    const QRgb edgePixel = secondEdge.pixel(int(std::floor(farMiddle.x())), int(std::floor(farMiddle.y())));
    // The zone's own colour has more blue than red (63 against 255), the second colour more red
    // than blue (255 against 77), so red leading by over 40 shows which one was painted.
    report.check(qRed(edgePixel) > qBlue(edgePixel) + 40, "the edge takes the second colour");

    try {
        writePicture(render(grid()), png);
    } catch (const UserFailure& failure) {
        // A picture that cannot be written is reported as a failed step, and the remaining check
        // still runs.
        report.stepFailed("picture", failure.what());
    }

    bool usualLook = false;
    try {
        // The text leaves out fill, edge and shading, so what is tested below are the values the
        // decoder fills in.
        const Drawing older = ModelJson::decodeDrawing(
            R"({"kind":"zone","color":"#3fa9ff","points":[{"x":0.5,"y":0.5},{"x":0.6,"y":0.6}],"style":"wall"})");
        usualLook = older.fill.empty() && older.fillOpacity == 1 && older.edge.empty();
    } catch (const UserFailure&) {
        usualLook = false; // the check below says it failed
    }
    report.check(usualLook, "older projects open with the usual zone look");
    return report.result();
}

} // namespace DevTools
