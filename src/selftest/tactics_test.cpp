/*
 * Checks the flip from the camera picture to a top-down plan against the sample match, where each
 * player's position is known. Dots found in the frame are compared with the true feet in pitch
 * metres, the flip's timing is sampled at a few moments, and rendered stills have their pixels
 * probed. Without a scene the run ends at once, because finding the dots needs it; later failures
 * go into the report and the run continues. The stills stay in the folder to be looked at.
 */
#include "model/colour.h"
#include "model/user_failure.h"
#include "render/finish/tactics.h"
#include "render/players/grass_mask.h"
#include "render/scene.h"
#include "selftest/picture_tests.h"
#include "selftest/report.h"
#include "selftest/sample_freeze.h"
#include "selftest/sample_match.h"
#include "selftest/still_pictures.h"

#include <QColor>

#include <cmath>
#include <string>
#include <system_error>
#include <vector>

namespace DevTools {

namespace {

constexpr double frameTime = 2.0;
constexpr double near = 1.2;  // metres between a dot and a foot that still count as one player
// Gives a square of 29 by 29 pixels, the middle one included.
constexpr int ringReach = 14; // pixels either side of the ring's place on the plan

double distance(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

int tacticsTest(const std::filesystem::path& folder, std::ostream& out)
{
    Report report(out);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored); // failed writes are reported below

    Pause freeze = samplePause(frameTime);
    freeze.tactics = true;
    // The moments tested below depend on this length: 6.95 is 0.05 s before the end.
    freeze.duration = 7;
    const QImage picture = sampleFrame(frameTime);
    const auto scene = Renderer::scene(freeze, QSizeF(size), true);
    if (!scene) {
        report.check(false, "scene");
        return report.result();
    }

    std::vector<Pt> feet;
    for (const Player& player : players()) {
        feet.push_back(foot(player, frameTime));
    }

    const std::vector<Tactics::Dot> dots = Tactics::players(picture, *scene, Sport::football);
    // Counts feet that have a dot near them, not dots. The break keeps a foot with two dots close
    // by from counting twice.
    int found = 0;
    for (const Pt& f : feet) {
        for (const Tactics::Dot& dot : dots) {
            if (distance(dot.ground, f) < near) {
                ++found;
                break;
            }
        }
    }
    // The same comparison the other way round: a dot with no foot within reach is an extra. One
    // missed player and one extra dot are still accepted.
    std::vector<Pt> extras;
    for (const Tactics::Dot& dot : dots) {
        bool player = false;
        for (const Pt& f : feet) {
            player = player || distance(dot.ground, f) < near;
        }
        if (!player) {
            extras.push_back(dot.ground);
        }
    }
    const int total = int(feet.size());
    report.check(found >= total - 1,
                 "finds the players where they stand (" + std::to_string(found) + " of " + std::to_string(total) + ")");
    // Each extra is quoted and rounded to whole metres: (10.4, 20.6) and (88, 3) are listed as
    // "10,21", "88,3".
    std::string list;
    for (const Pt& extra : extras) {
        list += (list.empty() ? "\"" : ", \"") + format("%.0f,%.0f", extra.x, extra.y) + "\"";
    }
    report.check(extras.size() < 2,
                 "and nothing that isn't a player (" + std::to_string(extras.size()) + " extra: [" + list + "])");

    int red = 0;
    int blue = 0;
    for (const Tactics::Dot& dot : dots) {
        const Rgba c = Colour::hex(dot.color, 1);
        // A dot whose red and blue differ by 0.2 or less counts for neither side, so grey, white
        // and plain green dots cannot help the check pass.
        red += c.red - c.blue > 0.2 ? 1 : 0;
        blue += c.blue - c.red > 0.2 ? 1 : 0;
    }
    report.check(red >= 6 && blue >= 6,
                 "dots take their shirt colour (" + std::to_string(red) + " red, " + std::to_string(blue) + " blue)");

    // No amount at all is expected at the very start, exactly 1 in the middle, and a small but
    // present amount just before the end.
    const auto start = Tactics::amount(freeze, 0.0, false);
    const auto middle = Tactics::amount(freeze, 3.0, false);
    const auto end = Tactics::amount(freeze, 6.95, false);
    report.check(!start && middle && *middle == 1 && end && *end < 0.2,
                 "flips in at the start of the freeze and back out at the end");
    // Asks at 3.0, where the flipping freeze has just given 1, so the tactics setting is the only
    // difference.
    Pause still = freeze;
    still.tactics = false;
    report.check(!Tactics::amount(still, 3.0, false), "only freezes set to flip do");

    // A magenta ring on player 8 must land on his place on the plan.
    const Pt marked = feet[8];
    Pause ringFreeze(frameTime, 7, sampleCalibration());
    // The ring is placed through the camera picture's fraction, while the place searched below
    // comes from the plan's own mapping of the same pitch point. The two agree only if the
    // renderer carries drawings over to the plan correctly.
    Drawing ring(Kind::ring, "#ff00ff", {fraction(marked)});
    ring.ringStyle = "solid";
    ringFreeze.drawings = {ring};
    const QImage ringPlan = renderSample(ringFreeze, std::nullopt, nullptr, true);
    const auto plan = Tactics::topDown(QSizeF(size), Sport::football);
    int ringPixels = 0;
    // With no plan, or no place on it for the point, the count stays 0 and the check fails.
    if (const auto c = plan ? plan->apply(marked) : std::nullopt) {
        const int cx = int(std::floor(c->x));
        const int cy = int(std::floor(c->y));
        for (int dy = -ringReach; dy <= ringReach; ++dy) {
            for (int dx = -ringReach; dx <= ringReach; ++dx) {
                const QPoint p(cx + dx, cy + dy);
                if (!ringPlan.rect().contains(p)) {
                    continue;
                }
                const QColor colour = ringPlan.pixelColor(p);
                // Full magenta has red and blue at 1 and green at 0. The green limit rules out
                // white lines, and the blue one rules out red shirts.
                ringPixels += colour.redF() > 0.7 && colour.blueF() > 0.7 && colour.greenF() < 0.4 ? 1 : 0;
            }
        }
    }
    report.check(ringPixels > 10,
                 "a ring drawn on a player lands on that player on the plan (" + std::to_string(ringPixels)
                     + " ring pixels there)");

    struct Shot {
        std::optional<double> clock;
        bool tacticsView;
        const char* name;
    };
    const std::vector<Shot> shots{
        {0.3, false, "tactics-1-starting.png"},      {0.6, false, "tactics-2-tilting.png"},
        {4.5, false, "tactics-3-plan.png"},          {6.6, false, "tactics-4-back.png"},
        {std::nullopt, true, "tactics-editing.png"},
    };
    // Stays null unless a shot at exactly 4.5 is in the list, so changing that clock means
    // changing the comparison in the loop too. The last check tests for null before it reads any
    // pixel.
    QImage fullPlan;
    for (const Shot& shot : shots) {
        const QImage rendered = renderSample(freeze, shot.clock, nullptr, shot.tacticsView);
        if (shot.clock == 4.5) {
            fullPlan = rendered;
        }
        try {
            writePicture(rendered, folder / shot.name);
        } catch (const UserFailure& failure) {
            report.stepFailed("pictures", failure.what());
        }
    }

    // The middle of a 105 by 68 m pitch has to land on the middle of the 1280 by 720 picture,
    // within 2 units each way.
    const auto centre = plan ? plan->apply({52.5, 34}) : std::nullopt;
    report.check(centre && std::abs(centre->x - 640) < 2 && std::abs(centre->y - 360) < 2,
                 "the plan is centred and top-down");
    // The camera picture's stands are dark too: the surround is also probed
    // where the camera picture shows grass, so a missing plan fails.
    report.check(!fullPlan.isNull() && qGreen(fullPlan.pixel(20, 20)) < 60 && qGreen(fullPlan.pixel(40, 600)) < 60,
                 "the camera picture is replaced by the plan");
    return report.result();
}

} // namespace DevTools
