/*
 * Builds the sample freeze, board text and project on top of the sample match. The freeze takes
 * its players' places at its own time, so the drawings follow the players when another time is
 * given. The project step writes the clip first and then a project file that points at it; an
 * exception from either step goes straight to the caller.
 */
#include "selftest/sample_freeze.h"

#include "model/plain_text.h"
#include "model/project.h"
#include "model/user_failure.h"
#include "platform/files/project_file.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_match.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace DevTools {

namespace {

// The index is not checked and must be 0 to 13. Metres from foot() become picture fractions, the
// units the drawings use.
Pt footAt(int player, double t) { return fraction(foot(players()[std::size_t(player)], t)); }

} // namespace

const std::string_view sampleBoardJSON = R"({
  "title": "High press",
  "sport": "football",
  "look": "grass",
  "teams": {
    "home": {"c": "#7b1e3a", "t": "#ffffff"},
    "away": {"c": "#1e5bd8", "t": "#ffffff"}
  },
  "pieces": [
    {"id": "a", "kind": "home", "x": 60, "y": 20, "n": "9"},
    {"id": "b", "kind": "home", "x": 55, "y": 40, "n": "10"},
    {"id": "c", "kind": "home", "x": 45, "y": 30, "n": "8"},
    {"id": "k", "kind": "home", "x": 5, "y": 34, "n": "1", "gk": true},
    {"id": "d", "kind": "away", "x": 80, "y": 28, "n": "5"},
    {"id": "e", "kind": "away", "x": 80, "y": 42, "n": "4"},
    {"id": "f", "kind": "ball", "x": 56, "y": 38},
    {"id": "g", "kind": "cone", "x": 40, "y": 50}
  ],
  "marks": [
    {"kind": "pass", "color": "#ffe14d", "pts": [[56, 38], [60, 21]]},
    {"kind": "run", "color": "#ffffff", "pts": [[45, 30], [55, 26], [66, 30]]},
    {"kind": "zone", "color": "#3fa9ff", "pts": [[70, 20], [86, 48]]}
  ],
  "steps": [
    {"pos": {}, "marks": []},
    {"pos": {"a": [72, 22], "c": [60, 30]}, "marks": []}
  ]
})";

Pause samplePause(double time)
{
    Pause pause(time, 7, sampleCalibration());
    const auto at = [time](int player) { return footAt(player, time); };

    Drawing highlight(Kind::highlight, "#ffe14d", {at(4)}, "Lindqvist");
    highlight.style = "dim";
    Drawing spotlight(Kind::spotlight, "#ffe14d", {at(1)}, "Okafor");
    Drawing chain(Kind::chain, "#ff4d4d", {at(8), at(9), at(10), at(11)});
    Drawing curled(Kind::arrow, "#ffe14d", {at(3), fraction({95, 31}), fraction({99, 36})});
    Drawing pass(Kind::arrow, "#ffe14d", {at(5), at(2)});
    pass.straight = true;
    // At time 2 player 0 has run from x = 78 to 78 + 1.6 × 2 = 81.2, so the run still leads
    // forward to 88 and 96.
    Drawing run(Kind::run, "#ffffff", {at(0), fraction({88, 19}), fraction({96, 22})});
    Drawing zone(Kind::zone, "#3fa9ff", {fraction({99.5, 24.84}), fraction({92, 43.16})});
    Drawing line(Kind::line, "#c8f03a", {at(13)});
    // Already a picture fraction, so the caption stays put whatever the time.
    Drawing caption(Kind::text, "#111418", {Pt{0.17, 0.1}}, "Attack the space behind");

    pause.drawings = {highlight, spotlight, chain, curled, pass, run, zone, line, caption};
    if (const char* font = std::getenv("SAMPLE_FONT")) {
        // Starts at 1 because the highlight is first in the list above; reordering that list
        // changes which drawing goes without the font.
        for (std::size_t i = 1; i < pause.drawings.size(); ++i) {
            pause.drawings[i].font = font;
        }
    }
    return pause;
}

std::filesystem::path makeSampleProject(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw UserFailure("Couldn't make the folder " + PlainText::shownName(folder) + " (" + error.message() + ").");
    }
    // Absolute, so the project opens from wherever it is started.
    const std::filesystem::path clip = std::filesystem::absolute(folder / "sample.mp4");
    makeSample(clip, 6.0, 30);

    Project project(clip.string());
    project.pauses = {samplePause(2.0)};
    // Built from the absolute clip path, so the returned path is absolute too.
    std::filesystem::path file = clip.parent_path() / "sample.bvell";
    ProjectFile::save(file, {project}, 0);
    return file;
}

} // namespace DevTools
