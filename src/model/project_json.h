#pragma once

#include "model/calibration.h"
#include "model/document_text.h"
#include "model/drawing_json.h"
#include "model/pause.h"
#include "model/project.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ModelJson {

nlohmann::json write(const Calibration& calibration);
// Fails only for a value that is not an object.
Calibration readCalibration(const nlohmann::json& value);

nlohmann::json write(const Pause& pause);
// Needs "time". A drawing that can't be read is left out and counted in
// `omitted` when given; the others are kept.
Pause readPause(const nlohmann::json& value, int* omitted = nullptr);

nlohmann::json write(const Project& project);
// Needs "clipPath". A pause or drawing that can't be read is left out and
// counted in `omitted` when given; the others are kept. A clip path that
// isn't UTF-8 is written with each stray byte as U+FFFD under "clipPath"
// and whole, in hex, under "clipPathBytes", which reading prefers when it
// gives that "clipPath".
Project readProject(const nlohmann::json& value, int* omitted = nullptr);

nlohmann::json write(const EditorSession& session);
// Needs an integer "version", an array of readable projects "clips" and an integer "current".
EditorSession readSession(const nlohmann::json& value, int* omitted = nullptr);

} // namespace ModelJson

// The project file (.bvell, .bvclips): one clip as a project object, several as a
// session object; pretty-printed UTF-8 with sorted keys and "/" written as "\/",
// or without the indenting where that alone keeps it within what load() reads.
namespace ProjectFile {

struct Contents {
    std::vector<Project> clips;
    // As stored; the editor clamps it to the clip list.
    std::int64_t current = 0;
    // Pauses and drawings left out because they couldn't be read.
    int omitted = 0;

    bool operator==(const Contents&) const = default;
};

// The largest project file read; a real one is a few megabytes at most.
constexpr std::int64_t maxFileBytes = DocumentText::maxBytes;
// The most a project file may list, all clips together: a match has a few
// dozen freezes of a few drawings each, a season's clips a few hundred.
constexpr std::size_t maxClips = 1000;
constexpr std::size_t maxPauses = 10'000;
constexpr std::size_t maxDrawings = 50'000;

// What one record puts in the reader's tree (DocumentText), as the writer
// writes it: every key, always, and each list of points or camera rows
// packed into one value.
constexpr std::size_t sessionValues = 4; // the object, "clips", "current" and "version"
constexpr std::size_t clipValues = 11;   // the object and its ten keys
// "clipPathBytes", beside a clip path that isn't UTF-8.
constexpr std::size_t clipBytesValues = 1;
// The object, its ten keys, the calibration's two and the zoom centre's two.
constexpr std::size_t pauseValues = 15;
constexpr std::size_t markValues = 3; // a landmark's point: the object and its two numbers
// The object, its 33 keys and the label offset's two.
constexpr std::size_t drawingValues = 36;
constexpr std::size_t trackValues = 1; // the positions of one followed player
// Landmarks a freeze is lined up on at most: the larger pitch has 37.
constexpr std::size_t mostMarks = 40;
// A point or a camera row counts while it is read, until it is packed.
constexpr std::size_t packingValues = 10;
// The most values a project file's tree holds: every clip, freeze and drawing
// the limits above allow, each at its largest, every clip's path given in
// bytes as well, every freeze lined up on every landmark and every drawing
// following a player. Some 3.2 million, about
// 260 MB of tree: the reader stays bounded against a hostile file, and a
// document the editor can make opens again. A save of more is refused.
constexpr std::size_t maxValues = sessionValues + maxClips * (clipValues + clipBytesValues)
    + maxPauses * (pauseValues + mostMarks * markValues) + maxDrawings * (drawingValues + trackValues);

// The values the reader's tree holds for the file of these clips.
std::size_t values(const std::vector<Project>& clips);

// The file's text: a project object for exactly one clip, else a session object
// with version 2. Indenting can make a file of many drawings ten times larger:
// a text that would pass maxFileBytes is written compactly, and one that is
// too large even so is refused, since it could not be opened again; so is a
// document of more clips, freezes, drawings or values than decode reads.
// Throws UserFailure then and when a number is not finite. `limit` is
// maxFileBytes but for tests.
std::string encode(const std::vector<Project>& clips, std::int64_t current, std::int64_t limit = maxFileBytes);
// Tries the several-clip form first, then one project (giving a list of one and
// current 0). When both fail, the single-clip error is thrown. A text that
// lists more clips, freezes or drawings than the limits above, or holds more
// than maxValues values, is refused.
Contents decode(std::string_view text);

} // namespace ProjectFile
