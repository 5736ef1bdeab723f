// Following players after a freeze: a ring, a two-point highlight and a link
// of four players, measured against where the sample players really are.
#include "selftest/ui/ui_session.h"

#include "editor/composition.h"
#include "editor/editor.h"
#include "render/players/silhouette.h"
#include "selftest/sample_match.h"
#include "views/canvas/canvas_view.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace DevTools {

namespace {

// The sample clip's rate.
constexpr double fps = 30;
// Longest waits for the follow jobs: the ring, then the highlight and the link.
constexpr double ringFollowWait = 10;
constexpr double longFollowWait = 20;

// The picture scale at player i's feet at time t, used as the unit for body heights and widths.
double scaleAt(std::size_t i, double t) { return scale(foot(players()[i], t)); }

// Worst distance in pixels of 1280 between a track and player i's true feet;
// entry k stands for the frame k + 1 frames after the freeze.
double worstError(const std::vector<Pt>& track, std::size_t i, std::size_t count)
{
    // An empty track or a count of 0 leaves this at 0, which looks like perfect tracking, so
    // callers also require frames. A track shorter than count is measured to its own end.
    double worst = 0;
    for (std::size_t k = 0; k < std::min(count, track.size()); ++k) {
        // Entry 0 is compared with the feet 1/30 s after the freeze and entry 29 with the feet a
        // full second after it. Track points are fractions of the picture, so they are multiplied
        // up to pixels before the distance is taken.
        const QPointF truth = playerFeet(i, freezeTime + double(k + 1) / fps);
        worst =
            std::max(worst, std::hypot(track[k].x * size.width() - truth.x(), track[k].y * size.height() - truth.y()));
    }
    return worst;
}

} // namespace

// Follows player 1 twice, first as a ring and then as a two-point highlight, and measures both
// against the sample's own positions. The ring stays in the project with its tracks and the exact
// calibration, which the highlight's follow also works from. The highlight is taken out again.
void followChecks(UISession& s)
{
    Editor& e = s.editor;
    const QPointF f1 = playerFeet(1, freezeTime);
    const double s1 = scaleAt(1, freezeTime);

    e.setTool(Kind::ring);
    s.click(fractionOf(f1).x, fractionOf(f1).y);
    e.setTool(std::nullopt);

    // The click leaves the new ring selected, and its id is how the ring is found again once the
    // job has changed the project.
    if (const std::optional<Uuid> ringId = e.selected()) {
        // Lined up exactly with the sample camera, so the players are found where they are.
        e.mutate(std::nullopt, [](Project& p) {
            // Calling front() on an empty list is undefined, so a project without pauses is left
            // alone.
            if (!p.pauses.empty()) {
                p.pauses.front().calibration = sampleCalibration();
            }
        });
        e.follow(*ringId);
        // The follow job finishes later, so the drawing is read from the project after this wait.
        // A copy taken earlier would have no tracks.
        s.waitForFollow(ringFollowWait);

        const auto d = s.drawingWithId(ringId);
        const std::vector<Pt> track = d && !d->tracks.empty() ? d->tracks.front() : std::vector<Pt>{};
        // At 30 frames a second, the 30 asked for below are one second of tracking.
        const int frames = d ? d->trackedFrames() : 0;
        s.check(frames >= 30, "following tracks the player after the pause (" + std::to_string(frames) + " frames)");
        // An empty track would measure 0: the distance counts only with frames behind it.
        const double worst = worstError(track, 1, track.size());
        s.check(!track.empty() && worst < 25,
                format("tracking stays on the player's feet (worst %.0f px of 1280)", worst));

        const auto shown = e.project() ? following(*e.project(), 2.0, fps) : std::nullopt;
        s.check(shown && shown->drawings.size() == 1, "a followed ring is shown after the pause");

        e.setSelected(*ringId);
        // With followFor at 1.0 the ring must still be there at clip time 2.4 and gone at 2.7, so
        // the cut has to fall between the two.
        e.updateSelected(std::nullopt, [](Drawing& dr) { dr.followFor = 1.0; });
        const auto at24 = e.project() ? following(*e.project(), 2.4, fps) : std::nullopt;
        const auto at27 = e.project() ? following(*e.project(), 2.7, fps) : std::nullopt;
        s.check(at24 && !at27, "'follow for' limits how long the ring stays on the player");
        // The ring keeps its tracks.
        s.undo(1);
    }

    // The first point is at the feet and the second 1.5 scales higher on the same body, so both
    // belong to one player.
    const std::vector<Pt> pts{fractionOf(f1), fractionOf({f1.x(), f1.y() - 1.5 * s1})};
    Drawing h(Kind::highlight, "#ffe14d", pts);
    h.style = "glow";
    // The highlight is added directly, without tool or click, so its id is known beforehand.
    // Adding and following are two undo steps, matching the undo(2) at the end.
    e.add(h);
    e.follow(h.id);
    s.waitForFollow(longFollowWait);
    {
        const auto d = s.drawingWithId(h.id);
        const int n = d ? d->trackedFrames() : 0;
        // The height of the second point over the first at the freeze, negative because y grows
        // downwards. If it is -0.1 and the feet are tracked to 0.62, the second track must read
        // 0.52 on that frame.
        const double off = pts[1].y - pts[0].y;
        double worst = 0;
        double drift = 0;
        if (d && n > 0 && d->tracks.size() >= 2) {
            worst = worstError(d->tracks[0], 1, std::size_t(n));
            for (int k = 0; k < n; ++k) {
                drift = std::max(drift, std::abs(d->tracks[1][k].y - d->tracks[0][k].y - off));
            }
        }
        // The limit of 1e-9 leaves room for floating-point rounding and nothing more, so the
        // second part must be carried along by the offset and not tracked by itself. Asking for 30
        // frames keeps a drift of 0 from passing with nothing measured.
        s.check(d && d->tracks.size() == 2 && n >= 30 && drift < 1e-9,
                "a highlight is followed as one player; extra parts move with it (" + std::to_string(n) + " frames)");
        s.check(n > 0 && worst < 25, format("highlight tracking stays on the player (worst %.0f px)", worst));
    }
    if (e.image()) {
        // Looks for the player's outline in the still picture. If a pitch line at his feet were
        // counted in, the box would grow well past 1.4 scales: at a scale of 50 px it must stay
        // under 70.
        if (const auto r = Renderer::playerBounds(*e.image(), f1, s1, QSizeF(size))) {
            s.check(r->width() < 1.4 * s1,
                    format("a pitch line under the player isn't part of their outline (%.0f px wide)", r->width()));
        }
    }
    // The highlight's tracks, then the highlight.
    s.undo(2);
}

// Builds chains of four, two and three players to see which style each gets. The two shorter ones
// are undone, so the wall of four is still in the project when it is followed at the end.
void linkChecks(UISession& s)
{
    Editor& e = s.editor;
    std::vector<Pt> links;
    // Entry j belongs to player 8 + j. The error measurement at the end relies on this order.
    for (std::size_t i = 8; i <= 11; ++i) {
        links.push_back(fractionOf(playerFeet(i, freezeTime)));
    }

    e.setTool(Kind::chain);
    for (const Pt& p : links) {
        s.click(p.x, p.y);
    }
    // The double-click comes as a press alone.
    s.press(links[3], false, 2);
    const auto linked = s.lastDrawing();
    // Kept now, because lastDrawing() will point to other chains further down.
    const bool madeLink = linked && linked->kind == Kind::chain;
    // Exactly four points also shows that the finishing double-click didn't add a fifth.
    s.check(madeLink && linked->points.size() == 4 && linked->style == "wall",
            "clicking players links them; double-click finishes (wall)");

    const std::size_t start = s.undoDepth();
    e.setTool(Kind::chain);
    s.click(links[0].x, links[0].y);
    s.click(links[1].x, links[1].y);
    // Ends the chain without a double-click, while it has just two points.
    s.canvas.finishChain();
    {
        const auto last = s.lastDrawing();
        s.check(s.undoDepth() > start && last && last->points.size() == 2 && last->style == "line",
                "linking just two players draws a line, not a wall");
    }
    s.undo(1);

    e.setTool(Kind::chain);
    // The fourth click lands on the first player and closes the shape. It must not be stored as a
    // point, so three are expected from four clicks.
    for (int i : {0, 1, 2, 0}) {
        s.click(links[std::size_t(i)].x, links[std::size_t(i)].y);
    }
    {
        const auto last = s.lastDrawing();
        s.check(s.undoDepth() > start && last && last->style == "area" && last->points.size() == 3,
                "clicking the first player again makes a shaded shape");
    }
    s.undo(1);
    e.setTool(std::nullopt);

    // There is nothing to follow without the link, and reading linked->id from an empty optional
    // would be undefined.
    if (!madeLink) {
        return;
    }
    e.follow(linked->id);
    s.waitForFollow(longFollowWait);
    const auto d = s.drawingWithId(linked->id);
    const int frames = d ? d->trackedFrames() : 0;
    s.check(d && d->tracks.size() == 4 && frames >= 30,
            "linked players are all followed (" + std::to_string(frames) + " frames)");
    double worst = 0;
    if (d) {
        for (std::size_t j = 0; j < d->tracks.size() && j < 4; ++j) {
            // Each track is held against its own player, so two players swapped by the tracking
            // would show up as a large distance.
            worst = std::max(worst, worstError(d->tracks[j], 8 + j, d->tracks[j].size()));
        }
    }
    // No frames would leave worst at 0, so the frame count has to be checked too.
    s.check(frames > 0 && worst < 25, format("every linked player stays tracked (worst %.0f px)", worst));
    const auto shown = e.project() ? following(*e.project(), 2.5, fps) : std::nullopt;
    // Other followed drawings may be on show at the same moment, so this looks for a chain among
    // them and doesn't count.
    const bool chainShown = shown && std::any_of(shown->drawings.begin(), shown->drawings.end(), [](const Drawing& dr) {
                                return dr.kind == Kind::chain;
                            });
    s.check(chainShown, "the link moves with the players after the pause");
}

} // namespace DevTools
