#include "editor/composition.h"

#include "motion/camera_path.h"
#include "render/finish/board_inset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The frame of t after a pause: 0 for the first frame after the pause frame.
// Rounds halves away from zero; a time too far away for a frame count
// saturates, so it simply lies beyond every track and camera row.
std::int64_t frameAfter(double t, double pauseTime, double fps)
{
    const double frames = std::round((t - pauseTime) * fps);
    constexpr double limit = 9.0e18;
    if (std::isnan(frames)) {
        return -1;
    }
    if (frames >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (frames <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(frames) - 1;
}

const CameraRow* cameraRow(const Pause& pause, std::int64_t i)
{
    if (i < 0 || static_cast<std::uint64_t>(i) >= pause.camera.size()) {
        return nullptr;
    }
    return &pause.camera[static_cast<std::size_t>(i)];
}

Pause emptyCopy(const Pause& pause)
{
    Pause copy = pause;
    copy.drawings.clear();
    return copy;
}

// The pause's tracked drawings still shown at frame i after it, each at its
// players' places of that frame (as drawn for the pause's own frame, -1).
std::vector<Drawing> followedDrawings(const Pause& pause, std::int64_t i, double fps)
{
    std::vector<Drawing> followed;
    for (const Drawing& d : pause.drawings) {
        if (!d.isTracked() || std::max<std::int64_t>(i, 0) >= d.shownFrames(fps)) {
            continue;
        }
        Drawing copy = d;
        copy.together = false;
        if (i >= 0) {
            const auto at = static_cast<std::size_t>(i);
            for (std::size_t k = 0; k < copy.points.size() && k < d.tracks.size(); ++k) {
                if (d.tracks[k].size() > at) {
                    copy.points[k] = d.tracks[k][at];
                }
            }
        }
        followed.push_back(std::move(copy));
    }
    return followed;
}

// The pause's drawings that stick to the pitch, moved with the camera by
// `row` (where they were drawn without one).
std::vector<Drawing> stickingDrawings(const Pause& pause, const CameraRow* row)
{
    std::vector<Drawing> sticking;
    for (const Drawing& d : pause.drawings) {
        if (!d.sticksToPitch()) {
            continue;
        }
        Drawing copy = d;
        copy.together = false;
        if (row != nullptr) {
            for (Pt& p : copy.points) {
                p = CameraPath::apply(*row, p);
            }
        }
        sticking.push_back(std::move(copy));
    }
    return sticking;
}

} // namespace

std::optional<Pause> following(const Project& project, double t, double fps, const std::vector<Uuid>& held)
{
    const double half = 0.5 / fps;
    std::optional<Pause> result;
    for (const Pause& pause : project.pauses) {
        // A pause just held is shown on its own picture, where its drawings
        // stand as drawn: frame -1 of its tracks and camera rows.
        const bool own = std::find(held.begin(), held.end(), pause.id) != held.end();
        if (!own && !(t > pause.time + half)) {
            continue;
        }
        const std::int64_t i = own ? -1 : frameAfter(t, pause.time, fps);
        if (i < 0 && !own) {
            continue;
        }
        const CameraRow* row = cameraRow(pause, i);

        std::vector<Drawing> followed = followedDrawings(pause, i, fps);
        const bool followsCamera = own ? !pause.camera.empty() : row != nullptr;
        const bool sticks = followsCamera && pause.stickFor != 0
            && (pause.stickFor < 0 || own || t - pause.time <= pause.stickFor + half);
        std::vector<Drawing> sticking = sticks ? stickingDrawings(pause, row) : std::vector<Drawing>{};

        if (followed.empty() && sticking.empty()) {
            continue;
        }
        if (!result) {
            result = emptyCopy(pause);
            if (row != nullptr) {
                for (auto& [id, mark] : result->calibration.marks) {
                    mark = CameraPath::apply(*row, mark);
                }
            }
        }
        for (Drawing& d : sticking) {
            result->drawings.push_back(std::move(d));
        }
        for (Drawing& d : followed) {
            result->drawings.push_back(std::move(d));
        }
    }
    return result;
}

std::optional<Pause> overlays(const Project& project, double t, double fps, double duration,
                              const std::vector<Uuid>& held)
{
    const double half = 0.5 / fps;
    std::optional<Pause> result = following(project, t, fps, held);
    for (const Pause& pause : project.pauses) {
        // Leaving its hold, a pause's inset that stays after it goes on.
        const bool own = std::find(held.begin(), held.end(), pause.id) != held.end();
        std::vector<Drawing> insets;
        for (const Drawing& d : pause.drawings) {
            if (d.kind != Kind::inset) {
                continue;
            }
            const double start = d.stayBefore < 0 ? -1 : pause.time - d.stayBefore;
            const double end = d.stayAfter < 0 ? duration + 1 : pause.time + d.stayAfter;
            const bool covered = own ? (d.stayAfter < 0 || d.stayAfter > 0)
                                     : (t < pause.time - half && t >= start) || (t > pause.time + half && t <= end);
            if (!covered) {
                continue;
            }
            Drawing copy = d;
            copy.together = false;
            if (d.boardPlay && (own || t > pause.time)) {
                // After its pause a board that played through its steps stands on the last one.
                const auto board = BoardInset::parsed(d.board);
                if (board && board->steps && !board->steps->empty()) {
                    copy.boardStep = static_cast<std::int64_t>(board->steps->size()) - 1;
                    copy.boardPlay = false;
                }
            }
            insets.push_back(std::move(copy));
        }
        if (insets.empty()) {
            continue;
        }
        if (!result) {
            result = emptyCopy(pause);
        }
        for (Drawing& d : insets) {
            result->drawings.push_back(std::move(d));
        }
    }
    return result;
}
