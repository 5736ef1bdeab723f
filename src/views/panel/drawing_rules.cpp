/*
 * Works out the settings panel's state from a drawing: which rows apply, what their captions,
 * ranges and labels read, and what a slider's position becomes when stored. The functions keep no
 * state of their own and leave the drawing unchanged. An empty fill or edge, or a wall without a
 * height, is read as a default here and never written back. rows() and height() share one wall
 * test, so the height row and its range agree.
 */
#include "views/panel/drawing_rules.h"

#include "render/finish/board_inset.h"

#include <cmath>

namespace DrawingRules {

namespace {

bool isWall(const Drawing& d) { return d.kind == Kind::chain && d.style == "wall"; }
bool isArea(const Drawing& d) { return d.kind == Kind::zone || (d.kind == Kind::chain && d.style == "area"); }

// A board that doesn't parse or has no steps gives false, and so does a single step, which leaves
// nothing to play through.
bool boardHasSteps(const Drawing& d)
{
    const auto board = BoardInset::parsed(d.board);
    return board && board->steps && board->steps->size() >= 2;
}

} // namespace

Rows rows(const Drawing& d, bool first)
{
    const Kind k = d.kind;
    const bool label = k.hasLabel();
    Rows r;
    r.size = k != Kind::text && k != Kind::moved;
    r.textSize = r.box = r.ink = r.logo = label;
    r.opacity = label || k == Kind::inset;
    r.corner = r.stay = k == Kind::inset;
    // The kind is tested first, so a board is parsed for insets alone.
    r.play = k == Kind::inset && boardHasSteps(d);
    r.swatches = k != Kind::inset;
    r.ring = k == Kind::ring || k == Kind::spotlight || k == Kind::chain;
    switch (k) {
    case Kind::ring:
    case Kind::spotlight:
    case Kind::zone:
    case Kind::text:
    case Kind::chain:
    case Kind::highlight:
    case Kind::pitchText:
    case Kind::counter:
    case Kind::moved:
        r.colour2 = true;
        break;
    default:
        break;
    }
    const bool tagged =
        k == Kind::ring || k == Kind::spotlight || k == Kind::highlight || k == Kind::counter || k == Kind::moved;
    // Offered only once the label has moved from its default place, an offset of 0, 0.
    r.resetLabel = tagged && d.labelOffset != Pt{0, 0};
    r.font = label || k == Kind::pitchText;
    r.behind = k.isGround() || k == Kind::pen;
    r.height = k.isArrow() || isWall(d);
    r.line = k.isArrow() || (k == Kind::moved && d.points.size() > 2);
    r.fill = isArea(d);
    // An empty fill still gets the shade row, because fillInEffect() reads it as a visible
    // default; only an explicit "none" hides it.
    r.shade = isArea(d) && d.fill != "none";
    r.edge = k == Kind::zone;
    r.style = k == Kind::zone || k == Kind::chain || k == Kind::highlight || k == Kind::pitchText || k == Kind::moved
        || (k == Kind::counter && (d.style == "stand" || d.style == "flat"));
    r.arrow = k == Kind::moved;
    r.angle = k == Kind::zone || k == Kind::pitchText;
    r.follow = k.canFollow();
    r.together = k != Kind::inset && !first;
    return r;
}

// Kinds without a style row also reach the default case, so rows().style decides whether the
// result means anything. The views point at string literals and stay valid after the call.
Styles styles(Kind kind)
{
    switch (kind) {
    case Kind::zone:
        return {"Shape", {{"box", "Box"}, {"oval", "Oval"}, {"free", "Freehand"}}};
    case Kind::highlight:
        return {"Look", {{"dim", "Glow + darken"}, {"glow", "Glow"}}};
    case Kind::pitchText:
        return {"Look", {{"flat", "Painted"}, {"standing", "3D"}}};
    case Kind::counter:
        return {"Look", {{"stand", "Standing"}, {"flat", "Flat"}}};
    case Kind::moved:
        return {"Look", {{"move", "Move"}, {"ghost", "Ghost"}, {"replay", "Replay"}}};
    default:
        return {"Look", {{"wall", "Wall"}, {"line", "Line"}, {"area", "Area"}}};
    }
}

std::string currentStyle(const Drawing& d)
{
    if (d.kind == Kind::zone && d.style != "oval" && d.style != "free") {
        return "box";
    }
    return d.style;
}

// Only chains are held back; other kinds give true, even those for which styles() lists just two.
bool thirdStyleEnabled(const Drawing& d) { return !(d.kind == Kind::chain && d.points.size() <= 2); }

std::string fillInEffect(const Drawing& d, bool broadcast)
{
    if (!d.fill.empty()) {
        return d.fill;
    }
    // The glow default is for zones: a chain area without a fill is solid in broadcast too.
    return d.kind == Kind::zone && broadcast ? "glow" : "solid";
}

std::string edgeInEffect(const Drawing& d) { return d.edge.empty() ? "solid" : d.edge; }

Height height(const Drawing& d)
{
    Height h;
    if (isWall(d)) {
        h.caption = QStringLiteral("Wall");
        h.maximum = 6;
        // A wall height of 0.05 or less counts as unset, so a stored 0 shows as "2.0 m".
        h.value = d.height <= 0.05 ? 2 : d.height;
        h.label = QString::asprintf("%.1f m", h.value);
    } else {
        h.caption = QStringLiteral("Height");
        h.maximum = 20;
        h.value = d.height;
        h.label = d.height < 0.05 ? QStringLiteral("On the grass")
                                  : QString::number(std::round(d.height), 'f', 0) + QStringLiteral(" m");
    }
    return h;
}

Angle angle(const Drawing& d)
{
    Angle a;
    const bool zone = d.kind == Kind::zone;
    a.caption = zone ? QStringLiteral("Turn") : QStringLiteral("Direction");
    if (zone) {
        a.toolTip = QStringLiteral("Turn the zone on the grass (or drag the round handle on the picture; Shift snaps "
                                   "to 15°)");
    }
    a.label = QString::number(std::round(d.angle), 'f', 0) + QStringLiteral("°");
    return a;
}

QString stayLabel(double seconds, const QString& whole)
{
    if (seconds < 0) {
        return whole;
    }
    if (seconds < 0.05) {
        return QStringLiteral("Off");
    }
    return QString::asprintf("%.0f s", seconds);
}

QString placeholder(Kind kind)
{
    if (kind == Kind::inset) {
        return QStringLiteral("Title (blank uses the board's name)");
    }
    if (kind == Kind::link) {
        return QStringLiteral("Label (blank shows the distance)");
    }
    return QStringLiteral("Label (optional)");
}

Follow follow(const Drawing& d, std::optional<double> progress, double fps)
{
    Follow f;
    f.tracked = d.isTracked();
    // Both lengths are frame counts divided by fps, which must be above zero: 75 frames at 25 fps
    // make 3 s.
    const double total = double(d.trackedFrames()) / fps;
    const double shown = double(d.shownFrames(fps)) / fps;
    // A running job wins over an earlier track: clearing `tracked` hides the stop button and
    // length row until it ends. The percentage is cut, not rounded, so 0.996 reads 99%.
    if (progress) {
        f.button = QStringLiteral("Following… ") + QString::number(int(*progress * 100)) + QStringLiteral("%");
        f.buttonEnabled = false;
        f.status = QStringLiteral("Tracking the player through the clip after the pause.");
        f.tracked = false;
        return f;
    }
    const bool chain = d.kind == Kind::chain;
    f.button = f.tracked ? QStringLiteral("Follow again")
        : chain          ? QStringLiteral("Follow these players")
                         : QStringLiteral("Follow this player");
    if (f.tracked) {
        f.status = QString::asprintf("Tracked for %.1f s after the pause. Choose how much of that to show; the "
                                     "dotted lines show the path.",
                                     total);
        // The limits keep the slider's range from collapsing on a short track: 0.3 s found gives
        // 0.3 to 0.6.
        f.minimum = std::min(total, 0.5);
        f.maximum = std::max(0.6, total);
        f.value = shown;
        f.label = QString::asprintf("%.1f of %.1f s", shown, total);
    } else if (chain) {
        f.status = QStringLiteral("Keeps the link on these players when the clip plays on after the pause.");
    } else {
        f.status = QStringLiteral("Keeps the ring on the player when the clip plays on after the pause. Put it right "
                                  "on their feet first.");
    }
    return f;
}

double twentieths(double v) { return std::round(v * 20) / 20; }

double storedHeight(const Drawing& d, double slider)
{
    // 2.3 is stored as 2.5 for a chain and as 2 for other kinds.
    return d.kind == Kind::chain ? std::round(slider * 2) / 2 : std::round(slider);
}

double storedAngle(const Drawing& d, double slider)
{
    // 47 stays 47 for a zone but becomes 45 for other kinds.
    return d.kind == Kind::zone ? std::round(slider) : std::round(slider / 5) * 5;
}

double storedFollowFor(const Drawing& d, double slider, double fps)
{
    const double a = std::round(slider * 10) / 10;
    const double b = double(d.trackedFrames()) / fps;
    // The 0.05 of slack makes up for rounding to tenths. With 3.04 s tracked, the slider's end
    // rounds to 3.0, which still passes 2.99 and stores 0; 2.8 is stored as it is.
    return a >= b - 0.05 ? 0 : a;
}

} // namespace DrawingRules
