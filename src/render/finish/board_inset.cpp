/*
 * Finds the board files on this computer, and works out where an inset lies and where its pieces
 * stand at a moment. `positions` lays a step's entries over the pieces' own places, and during
 * play blends two such maps. Nothing is kept between calls: the listing reads the disk afresh, and
 * the geometry depends only on its arguments.
 */
#include "render/finish/board_inset.h"

#include "model/pitch_model.h"
#include "platform/files/xdg_folders.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace BoardInset {

namespace {

constexpr double insetWidth = 0.3;  // of the target width, times Drawing::size
constexpr double bandHeight = 0.09; // title band, of the inset width
constexpr double viewMargin = 4;    // metres of ground around the view on every side
constexpr Pt defaultCorner{0.68, 0.04};

// Play window: the steps move from 0.6 s after the pause begins to 0.6 s before it
// ends, over at least 0.5 s.
constexpr double playLead = 0.6;
constexpr double playMinWindow = 0.5;

bool isHalf(const Board& board) { return board.pitch == "half"; }

// The positions of one step: the base overlaid with the step's two-number entries.
std::map<std::string, Pt> stepPositions(const std::map<std::string, Pt>& base, const Step& step)
{
    // Starts from a copy of the base, so a piece the step leaves out keeps its own place, as does
    // one whose entry has another length; an id the base lacks is added.
    std::map<std::string, Pt> positions = base;
    if (step.pos) {
        for (const auto& [id, xy] : *step.pos) {
            if (xy.size() == 2) {
                positions[id] = Pt{xy[0], xy[1]};
            }
        }
    }
    return positions;
}

// A step without marks shows none; the board's own marks do not stand in for them.
std::vector<Mark> stepMarks(const Step& step) { return step.marks.value_or(std::vector<Mark>{}); }

// Slow at both ends: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875, so the two halves meet
// without a jump.
double easeInOut(double t) { return t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2; }

} // namespace

std::filesystem::path folder()
{
    const char* dir = std::getenv("BOARD_DATA_DIR");
    if (dir != nullptr && *dir != '\0') {
        return std::filesystem::path(dir);
    }
    return XdgFolders::dataHome() / "Brenvik Board";
}

std::vector<Entry> available()
{
    namespace fs = std::filesystem;
    const fs::path base = folder();

    struct Found {
        Entry entry;
        std::optional<fs::file_time_type> date;
    };
    std::vector<Found> found;
    std::error_code error;
    // A missing folder sets `error` instead of throwing, and the loop does not start. A failure
    // while stepping on ends the listing with what was found so far.
    fs::directory_iterator it(base / "Boards", error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code statusError;
        // Only regular files (a link to one counts): a device or pipe named
        // "x.json" must never reach the reader.
        if (path.extension() != ".json" || !it->is_regular_file(statusError)) {
            continue;
        }
        std::error_code dateError;
        const auto date = fs::last_write_time(path, dateError);
        found.push_back({{path.stem().string(), path}, dateError ? std::nullopt : std::optional(date)});
    }
    // Newest first; an undated file after every dated one; ties keep listing order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (!a.date || !b.date) {
            return a.date.has_value() && !b.date.has_value();
        }
        return *a.date > *b.date;
    });

    std::vector<Entry> entries;
    entries.reserve(found.size() + 1);
    for (Found& f : found) {
        entries.push_back(std::move(f.entry));
    }
    // Added after the sort, so it stays last however new it is.
    const fs::path current = base / "current.json";
    std::error_code currentError;
    if (fs::is_regular_file(current, currentError)) {
        entries.push_back({"Last open board", current});
    }
    return entries;
}

QRectF rect(const Drawing& drawing, const Board& board, QSizeF size)
{
    const Sport sport = board.sportKind();
    const double length = PitchModel::length(sport);
    const double beyond = PitchModel::beyond(sport);
    const double width = PitchModel::width(sport);
    const double viewed = isHalf(board) ? length / 2 + beyond : length + 2 * beyond;
    const double w = insetWidth * size.width() * drawing.size;
    // The ratio is taken in metres, so both directions share one scale; the band comes on top. At
    // size 1 on a target 1000 wide, `w` is 300 and the band 27.
    const double h = (width + 2 * viewMargin) / (viewed + 2 * viewMargin) * w + bandHeight * w;
    const Pt corner = drawing.points.empty() ? defaultCorner : drawing.points.front();
    return QRectF(corner.x * size.width(), corner.y * size.height(), w, h);
}

Moment positions(const Drawing& drawing, const Board& board, std::optional<double> clock, double duration)
{
    std::map<std::string, Pt> base;
    if (board.pieces) {
        for (const Piece& piece : *board.pieces) {
            if (piece.id) {
                base[*piece.id] = Pt{piece.x, piece.y};
            }
        }
    }
    const std::vector<Step> noSteps;
    const std::vector<Step>& steps = board.steps ? *board.steps : noSteps;
    const auto n = static_cast<std::int64_t>(steps.size());

    if (drawing.boardPlay && n >= 2 && clock) {
        // In a 5 s pause the window is 3.8 s, so clock 2.5 gives u = 0.5. A 1 s pause would leave
        // -0.2 s, and the minimum keeps the divisor positive.
        double u = (*clock - playLead) / std::max(duration - 2 * playLead, playMinWindow);
        // The clamp alone would let NaN through, and casting that to an integer below is
        // undefined.
        u = std::isnan(u) ? 0 : std::clamp(u, 0.0, 1.0);
        const double f = static_cast<double>(n - 1) * u;
        // At u = 1, `f` is n - 1, which has no step after it; the cap keeps the last pair, with t
        // = 1. With three steps, u = 0.75 gives f = 1.5, so i = 1 and t = 0.5.
        const auto i = std::min(static_cast<std::int64_t>(f), n - 2);
        const double t = f - static_cast<double>(i);
        const double e = easeInOut(t);
        const auto& from = steps[static_cast<std::size_t>(i)];
        const auto& to = steps[static_cast<std::size_t>(i + 1)];
        const auto a = stepPositions(base, from);
        const auto b = stepPositions(base, to);
        Moment moment;
        for (const auto& [id, pa] : a) {
            const auto other = b.find(id);
            moment.positions[id] =
                other == b.end() ? pa : Pt{pa.x + (other->second.x - pa.x) * e, pa.y + (other->second.y - pa.y) * e};
        }
        // Marks are not blended but switch halfway, where the eased pieces are halfway too.
        moment.marks = stepMarks(t < 0.5 ? from : to);
        return moment;
    }

    // A step number outside the list, such as -1, falls through to the pieces' own places and the
    // board's own marks.
    const std::int64_t s = drawing.boardStep;
    if (s >= 0 && s < n) {
        const Step& step = steps[static_cast<std::size_t>(s)];
        return {stepPositions(base, step), stepMarks(step)};
    }
    return {base, board.marks.value_or(std::vector<Mark>{})};
}

} // namespace BoardInset
