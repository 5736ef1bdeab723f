/*
 * Tests sending a playlist from end to end. It makes two sample clips with one freeze each,
 * exports them into a test playlist, reads the written playlist.json back and compares names,
 * files, freeze times and length with values worked out by hand. Last it takes a still at the
 * recorded stop time and probes its colours. A step that throws ends the test at once, while a
 * failed check is counted and the rest still run.
 */
#include "selftest/workflow_tests.h"

#include "export/package.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "render/finish/tactics.h"
#include "selftest/report.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "selftest/still_pictures.h"
#include "selftest/video_checks.h"

#include <QColor>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace DevTools {

namespace {

namespace fs = std::filesystem;

constexpr const char* playlistName = "Saturday's opponent";
constexpr double tolerance = 0.05;
constexpr double lengthTolerance = 0.15;
// The plan's dark surround, probed where the camera picture shows the stands
// and where it shows grass: only the plan is dark at both.
constexpr int surroundColumn = 10;
constexpr int surroundRow = 10;
constexpr int grassColumn = 40;
constexpr int grassRow = 600;

// Seconds in the exported video: where the freeze begins, where playback stops, and where the clip
// carries on.
struct FreezeTimes {
    double at = 0, hold = 0, end = 0;
};

// The first freeze of a clip entry read as generic JSON, zeros for whatever
// is missing or not a number.
FreezeTimes firstFreeze(const nlohmann::json& clip)
{
    FreezeTimes times;
    // The tests run in this order because reading a missing key from a const nlohmann object is
    // undefined, not an exception.
    if (!clip.is_object() || !clip.contains("freezes") || !clip["freezes"].is_array() || clip["freezes"].empty()) {
        return times;
    }
    const nlohmann::json& freeze = clip["freezes"][0];
    if (!freeze.is_object()) {
        return times;
    }
    const auto number = [&](const char* key) {
        return freeze.contains(key) && freeze[key].is_number() ? freeze[key].get<double>() : 0.0;
    };
    return {number("at"), number("hold"), number("end")};
}

// The meeting application's library, or, when the environment names none,
// a library inside the test's own folder: a self-test never writes into the
// coach's real clips.
fs::path testLibrary(const fs::path& folder)
{
    // A variable that is set but empty counts as not set.
    if (const char* dir = std::getenv("BRENVIK_CLIPS_DIR"); dir != nullptr && *dir != '\0') {
        return Exporter::brenvikLibrary();
    }
    return fs::absolute(folder) / "Brenvik library";
}

} // namespace

int sendTest(const fs::path& folder, std::ostream& out)
{
    Report report(out);
    StoredSettings::setTesting(true);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path library = testLibrary(folder);
    const fs::path playlist = library / "test-playlist";
    // Clears what an earlier run left, so that the files checked below come from this one. Only
    // the test playlist's own folder is removed, not the library.
    fs::remove_all(playlist, ignored);

    const fs::path corner = fs::absolute(folder) / "Corner kick.mp4";
    const fs::path press = fs::absolute(folder) / "Press.mp4";
    try {
        makeSampleWithSound(corner);
        makeSample(press, 4, 30);
    } catch (const std::exception& error) {
        report.stepFailed("send", error.what());
        return report.result();
    }

    // The first clip is 6 s with a 6 s freeze at 2: it should carry on at 2 + 6 = 8 and last 12 s.
    // The second freezes at 1 for 3 s and should carry on at 4.
    Project first(corner.string());
    Pause tactics = samplePause(2);
    tactics.duration = 6;
    tactics.tactics = true;
    first.pauses = {tactics};
    Project second(press.string());
    Pause plain = samplePause(1);
    plain.duration = 3;
    second.pauses = {plain};

    nlohmann::json json;
    try {
        Exporter::sendToBrenvik({first, second}, playlistName, playlist, [](int, double) {});
        std::ifstream in(playlist / "playlist.json");
        if (!in) {
            throw std::runtime_error("Couldn't read " + (playlist / "playlist.json").string() + ".");
        }
        json = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    } catch (const std::exception& error) {
        report.stepFailed("send", error.what());
        return report.result();
    }

    // With these empty defaults, JSON of the wrong shape shows up as failed checks instead of an
    // exception.
    nlohmann::json clips = nlohmann::json::array();
    std::string name;
    if (json.is_object()) {
        if (json.contains("clips") && json["clips"].is_array()) {
            clips = json["clips"];
        }
        if (json.contains("name") && json["name"].is_string()) {
            name = json["name"].get<std::string>();
        }
    }
    report.check(name == playlistName && clips.size() == 2, "a playlist with both clips");

    std::vector<std::string> files;
    bool videosThere = true;
    for (const nlohmann::json& clip : clips) {
        const bool named = clip.is_object() && clip.contains("file") && clip["file"].is_string();
        if (named) {
            files.push_back(clip["file"].get<std::string>());
        }
        // files.back() is reached only when this entry has just added its name; for an unnamed
        // entry the && stops before it, as the list may be empty.
        videosThere = videosThere && named && fs::exists(playlist / files.back());
    }
    report.check(videosThere && files == std::vector<std::string>{"01 Corner kick.mp4", "02 Press.mp4"},
                 "and their videos");

    const FreezeTimes corners = clips.empty() ? FreezeTimes{} : firstFreeze(clips.front());
    // The stop must come 0.1 s before the view starts to flip back, hence 8 less the flip time
    // less 0.1.
    report.check(std::abs(corners.at - 2) < tolerance && std::abs(corners.end - 8) < tolerance
                     && std::abs(corners.hold - (8 - Tactics::flipTime - 0.1)) < tolerance,
                 format("freeze times: at %.2f, stop at %.2f (before flipping back), carry on at %.2f", corners.at,
                        corners.hold, corners.end));

    // No flip here, so the stop is just 1 + 3 - 0.1 = 3.9.
    const double plainHold = clips.empty() ? 0 : firstFreeze(clips.back()).hold;
    report.check(std::abs(plainHold - 3.9) < tolerance,
                 format("a plain freeze stops just before it carries on (%.2f)", plainHold));

    const bool timed = !clips.empty() && clips.front().is_object() && clips.front().contains("duration")
        && clips.front()["duration"].is_number();
    // `timed` comes first so that get() runs only on a number.
    report.check(timed && std::abs(clips.front()["duration"].get<double>() - 12) < lengthTolerance,
                 "lengths are recorded");

    QImage held;
    try {
        held = stillAt(playlist / "01 Corner kick.mp4", corners.hold);
        writePicture(held, folder / "hold.png");
    } catch (const std::exception& error) {
        report.stepFailed("send", error.what());
        return report.result();
    }
    // A point outside the still counts as not dark, which keeps pixel() within bounds. The
    // sample's backdrop has a green of 0.17 and would pass the 0.2 limit, while its grass stripes
    // have 0.50 and 0.56, so the grass probe is the one that tells the views apart.
    const auto dark = [&](int x, int y) {
        return x < held.width() && y < held.height() && QColor(held.pixel(x, y)).greenF() < 0.2;
    };
    report.check(dark(surroundColumn, surroundRow) && dark(grassColumn, grassRow), "stopped on the tactics view");

    // Reached whenever no step threw, even if checks failed.
    report.note("LIBRARY " + library.string());
    return report.result();
}

} // namespace DevTools
