/*
 * Answers what a kind of drawing can do and turns a drawing's stored numbers into ones that can be
 * used. The kind questions are lookups in one table indexed by the enumeration value, so the
 * table's order must follow the enumeration. The drawing methods leave the stored fields alone and
 * work out limits on each call, and shownFrames builds on trackedFrames, which builds on
 * isTracked.
 */
#include "model/drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The rows are filled by position and five members are plain bools, so swapping two of them still
// compiles and silently changes what a kind can do.
struct KindFacts {
    std::string_view raw;
    std::string_view title;
    bool isGround;
    bool hasLabel;
    bool canFollow;
    bool isArrow;
    bool sticks;
};

// In declaration order of Kind::Value.
constexpr KindFacts kindTable[] = {
    {"ring", "Ring", true, true, true, false, false},
    {"spotlight", "Spotlight", true, true, true, false, false},
    {"arrow", "Arrow", true, false, false, true, true},
    {"run", "Run", true, false, false, true, true},
    {"zone", "Zone", true, false, false, false, true},
    {"link", "Link", true, false, false, false, true},
    {"line", "Line", true, false, false, false, true},
    {"text", "Label", false, true, false, false, false},
    {"pen", "Pen", false, false, false, false, false},
    {"chain", "Linked players", true, false, true, false, true},
    {"highlight", "Player highlight", false, true, true, false, false},
    {"pitchText", "Pitch text", true, false, false, false, true},
    {"counter", "Board player", true, true, false, false, true},
    {"moved", "Moved player", false, true, false, false, false},
    {"inset", "Tactics board", false, false, false, false, false},
};

// This checks the number of rows, not their order, and relies on inset being the last kind.
static_assert(std::size(kindTable) == Kind::inset + 1);

const KindFacts& facts(Kind k) { return kindTable[k.value]; }

} // namespace

std::optional<Kind> Kind::fromRaw(std::string_view raw)
{
    // The row number is the enumeration value: "pitchText" is found at row 11, which is
    // Kind::pitchText. Titles aren't matched, so "Label" finds nothing while "text" does.
    for (std::size_t i = 0; i < std::size(kindTable); ++i) {
        if (kindTable[i].raw == raw) return Kind(static_cast<Value>(i));
    }
    return std::nullopt;
}

const std::array<Kind, 15>& Kind::allCases()
{
    static constexpr std::array<Kind, 15> all{ring, spotlight, arrow,     run,       zone,    link,  line, text,
                                              pen,  chain,     highlight, pitchText, counter, moved, inset};
    return all;
}

std::string_view Kind::rawValue() const { return facts(*this).raw; }
std::string_view Kind::title() const { return facts(*this).title; }
bool Kind::isGround() const { return facts(*this).isGround; }
bool Kind::hasLabel() const { return facts(*this).hasLabel; }
bool Kind::canFollow() const { return facts(*this).canFollow; }
bool Kind::isArrow() const { return facts(*this).isArrow; }
bool Kind::sticksToPitch() const { return facts(*this).sticks; }

Drawing::Drawing(Kind kind, std::string color, std::vector<Pt> points, std::string text)
    : kind(kind), color(std::move(color)), points(std::move(points)), text(std::move(text))
{
}

bool Drawing::isTracked() const
{
    return std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return !t.empty(); });
}

// Tracks win over the kind: linked players stick to the pitch until one of them has a followed
// position.
bool Drawing::sticksToPitch() const { return !isTracked() && kind.sticksToPitch(); }

int Drawing::trackedFrames() const
{
    if (!isTracked()) return 0;
    const std::size_t n = std::min(points.size(), tracks.size());
    if (n == 0) return 0;
    // The shortest list decides, because every point needs a position in a frame: lists of 40 and
    // 25 give 25, and one empty list gives 0. Tracks beyond the number of points are ignored.
    std::size_t shortest = tracks[0].size();
    for (std::size_t i = 1; i < n; ++i) shortest = std::min(shortest, tracks[i].size());
    return static_cast<int>(std::min<std::size_t>(shortest, std::numeric_limits<int>::max()));
}

int Drawing::shownFrames(double fps) const
{
    const int tracked = trackedFrames();
    // Written as a negation so that a followFor that is not a number also means no limit, just
    // like 0.
    if (!(followFor > 0.01)) return tracked;
    const double wanted = std::round(fps * followFor);
    // No limit can be read from a rate that is not a number; a negative one shows nothing.
    if (std::isnan(wanted)) return tracked;
    // The clamp is done on doubles, before the cast, since casting an infinite or huge value to
    // int is undefined. At 25 fps a followFor of 1.5 asks for 37.5, rounded to 38; with 30 tracked
    // frames the result is 30.
    return static_cast<int>(std::clamp(wanted, 0.0, static_cast<double>(tracked)));
}

double Drawing::safeSize() const
{
    // Zero and negative sizes become 1, not the minimum: -3 gives 1, while 0.01 gives 0.05 and 50
    // gives 10.
    if (!std::isfinite(size) || size <= 0) return 1.0;
    return std::clamp(size, minimumSize, maximumSize);
}

double Drawing::safeHeight() const
{
    // The test comes first because std::min would hand a NaN height straight back. Infinity
    // becomes 100.
    if (std::isnan(height)) return 0.0;
    return std::min(height, maximumHeight);
}

double Drawing::safeTextSize() const
{
    if (!std::isfinite(textSize) || textSize <= 0) return 1.0;
    return std::clamp(textSize, minimumSize, maximumTextSize);
}
