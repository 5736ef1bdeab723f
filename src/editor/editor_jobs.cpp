/*
 * Runs the two background jobs that look at the video after a pause: following the players under a
 * drawing, and following the camera so drawings stay on the pitch. Each starts from the active
 * pause, runs up to followUntil(), and hands its result to writeTracks() or storeCamera(). Those
 * look the pause up again by id and check the clip, because the project may have been edited
 * meanwhile. Results and settings go into the project through mutate().
 */
#include "editor/editor.h"

#include "motion/camera_path.h"
#include "motion/followed_players.h"
#include "motion/tracker.h"
#include "render/players/silhouette.h"
#include "render/scene.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Window ends this close to a frame count as on it, whatever the rounding.
constexpr double timeSlack = 1e-9;

std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

// The status sentence for what following `players` players found, at `fps`.
std::string followSentence(const Tracker::Followed& followed, std::size_t players, double fps)
{
    const std::string who = players < 2 ? "the player" : "the players";
    if (followed.frames == 0) {
        return "Couldn't follow " + who + ". Put the points right on their feet and try again.";
    }
    // The length comes from the frames followed, so 45 frames at 30 fps read as 1.5 s.
    return "Follows " + who + " for " + seconds(double(followed.frames) / fps) + " s after the pause"
        + (followed.lost ? ", until one was lost from view." : ".");
}

} // namespace

// The last moment a job started at this pause may look at: the nearest of followLimit, one frame
// before the next pause and one frame before the end of the clip. At 25 fps, with the next pause
// at 12 s, that is 11.96 s at the latest. The search stops at the first later pause, so it relies
// on pauses being in time order.
double Editor::followUntil(const Pause& pause) const
{
    double next = duration_;
    for (const Pause& other : project()->pauses) {
        if (other.time > pause.time + 0.5 / fps_) {
            next = other.time;
            break;
        }
    }
    return std::min({pause.time + followLimit, next - 1 / fps_, duration_ - 1 / fps_});
}

// Tracks and camera rows already stored in the project stay; only running work is dropped.
void Editor::cancelJobs()
{
    jobs_.stopTracking();
    jobs_.stopCamera();
}

// Ends the player job once its drawing is on none of the pauses, for there would be nowhere to
// write the tracks. All pauses are searched, not just the active one.
void Editor::stopFollowingGone()
{
    if (!jobs_.tracking() || !project()) {
        return;
    }
    const auto& pauses = project()->pauses;
    const Uuid id = jobs_.tracking()->id;
    if (std::any_of(pauses.begin(), pauses.end(), [&](const Pause& pause) { return pause.drawing(id) != nullptr; })) {
        return;
    }
    jobs_.stopTracking();
    changed(Changes::jobs);
}

// One starting box for each player to follow, in the order of the drawing's points. It is all or
// nothing: a single point off the ground, or a player too small, gives up the whole drawing with a
// status sentence.
std::optional<std::vector<QRectF>> Editor::playerBoxes(const Pause& pause, const Drawing& drawing)
{
    const auto scene = Renderer::scene(pause, frameSize_, true);
    if (!scene) {
        return std::nullopt;
    }
    // A highlight follows the player at its first point; its other points
    // move with him.
    const std::size_t players =
        drawing.kind == Kind::highlight ? std::min<std::size_t>(drawing.points.size(), 1) : drawing.points.size();
    std::vector<QRectF> boxes;
    for (std::size_t i = 0; i < players; ++i) {
        const Pt p = drawing.points[i];
        const auto ground = scene->ground(p);
        if (!ground) {
            status("Line the pitch up first, so the players can be found.");
            return std::nullopt;
        }
        Tracker::Standing standing{p, scene->scale(*ground), std::nullopt};
        // The outline of the player in the picture on show refines the box; without a picture the
        // box rests on the point and the scale there.
        if (image_) {
            standing.figure = Renderer::playerBounds(*image_, scene->framePixel(p), standing.metre, frameSize_);
        }
        const auto box = Tracker::startBox(standing, frameSize_);
        if (!box) {
            status("A player is too small in the picture to follow.");
            return std::nullopt;
        }
        boxes.push_back(*box);
    }
    return boxes;
}

void Editor::follow(const Uuid& id)
{
    const auto pause = activePause();
    if (!project() || !pause || !QCoreApplication::instance()) {
        return;
    }
    const Drawing* drawing = pause->drawing(id);
    if (drawing == nullptr || !drawing->kind.canFollow()) {
        return;
    }
    const auto boxes = playerBoxes(*pause, *drawing);
    if (!boxes) {
        return;
    }
    const double start = pause->time;
    const double until = followUntil(*pause);
    // At least two frames must lie after the pause. At 25 fps a pause at 10 s with the next at
    // 10.08 s gives 10.04 s, one frame on, and is refused; the slack keeps rounding from letting
    // it through.
    if (until <= start + 1 / fps_ + timeSlack) {
        status("There's no video after this pause to follow the player through.");
        return;
    }
    const std::filesystem::path clip = project()->clipURL();
    // The work takes copies of the clip path, times and boxes and touches no editor state. The
    // points are copied too, so the tracks are built from where the drawing stood when the job
    // began.
    jobs_.follow(
        id,
        [clip, start, until, boxes = *boxes](const Motion::Progress& progress, std::stop_token stop) {
            return Tracker::followAll(clip, start, until, boxes, progress, std::move(stop));
        },
        [this, clip, id, pauseId = pause->id, points = drawing->points, firstForAll = drawing->kind == Kind::highlight,
         players = boxes->size(), fps = fps_](const std::vector<Tracker::Result>& results) {
            // Nothing is said when the drawing went while its players were followed.
            if (writeTracks(pauseId, id, clip, Tracker::tracks(points, results, firstForAll))) {
                status(followSentence(Tracker::followed(results), players, fps));
            }
        },
        [this](const std::string& sentence) { status(sentence); });
}

// Stores the tracks as one edit and tells whether it did. It refuses when another clip is live, or
// when the drawing is gone or now sits on a different pause than the one it was followed from.
bool Editor::writeTracks(const Uuid& pause, const Uuid& drawing, const std::filesystem::path& clip,
                         const std::vector<std::vector<Pt>>& tracks)
{
    if (!project() || project()->clipURL() != clip) {
        return false;
    }
    const auto& pauses = project()->pauses;
    const auto in = std::find_if(pauses.begin(), pauses.end(), [&](const Pause& p) { return p.drawing(drawing); });
    if (in == pauses.end() || in->id != pause) {
        return false;
    }
    // The place is kept as indexes, since mutate() hands the edit its own project reference.
    const std::size_t pi = std::size_t(in - pauses.begin());
    const auto& drawings = in->drawings;
    const std::size_t di =
        std::size_t(std::find_if(drawings.begin(), drawings.end(), [&](const Drawing& d) { return d.id == drawing; })
                    - drawings.begin());
    mutate(std::nullopt, [&](Project& project) {
        Drawing& d = project.pauses[pi].drawings[di];
        d.tracks = tracks;
        d.followFor = 0;
    });
    return true;
}

// Stops the job if it belongs to this drawing, and also clears tracks from an earlier run, so it
// works on a drawing whose following has long finished.
void Editor::stopFollowing(const Uuid& id)
{
    // The id is compared first, so a job for another drawing is left running.
    const bool stopped = jobs_.tracking() && jobs_.tracking()->id == id && jobs_.stopTracking();
    if (project()) {
        for (std::size_t pi = 0; pi < project()->pauses.size(); ++pi) {
            const Pause& pause = project()->pauses[pi];
            // Only a pause within half a frame of the current time counts, 0.02 s at 25 fps.
            if (std::abs(pause.time - time_) >= 0.5 / fps_) {
                continue;
            }
            const auto d = std::find_if(pause.drawings.begin(), pause.drawings.end(),
                                        [&](const Drawing& drawing) { return drawing.id == id; });
            if (d == pause.drawings.end()) {
                continue;
            }
            const std::size_t di = std::size_t(d - pause.drawings.begin());
            mutate(std::nullopt, [&](Project& project) { project.pauses[pi].drawings[di].tracks.clear(); });
        }
    }
    if (stopped) {
        changed(Changes::jobs);
    }
}

void Editor::stickToPitch(double seconds_)
{
    const auto active = activePause();
    if (!project() || !frames_ || !active) {
        return;
    }
    // Copied before the edit below, so the tests after it see the pause's id, time and camera rows
    // without looking it up again.
    const Pause P = *active;
    mutate(std::nullopt, [&](Project& project) {
        for (Pause& pause : project.pauses) {
            if (std::abs(pause.time - time_) < 0.5 / fps_) {
                pause.stickFor = seconds_;
                break;
            }
        }
    });
    const auto& running = jobs_.followingCamera();
    // The new length is already stored by now. No job is needed when sticking is turned off, when
    // the rows are there from an earlier run, or when this very pause is being followed; changing
    // the seconds therefore does not analyse the video twice.
    if (seconds_ == 0 || !P.camera.empty() || (running && running->pause == P.id) || !QCoreApplication::instance()) {
        return;
    }
    const double end = followUntil(P);
    if (end <= P.time + 1 / fps_ + timeSlack) {
        status("There's no video after this pause for the drawings to stay on.");
        return;
    }
    const std::filesystem::path clip = project()->clipURL();
    jobs_.followCamera(
        P.id,
        [clip, start = P.time, end](const Motion::Progress& progress, std::stop_token stop) {
            return CameraPath::analyse(clip, start, end, progress, std::move(stop));
        },
        [this, clip, pause = P.id](const std::vector<CameraRow>& rows) { storeCamera(pause, clip, rows); });
}

// Takes the rows when the camera job ends. An empty result only reports the failure and leaves the
// pause's settings alone.
void Editor::storeCamera(const Uuid& pause, const std::filesystem::path& clip, const std::vector<CameraRow>& rows)
{
    if (rows.empty()) {
        status("Couldn't follow the camera after this freeze. It needs pitch lines, advertising boards or crowd in "
               "view.");
        return;
    }
    const auto& pauses = project()->pauses;
    const auto found = std::find_if(pauses.begin(), pauses.end(), [&](const Pause& p) { return p.id == pause; });
    if (project()->clipURL() != clip || found == pauses.end()) {
        // The pause went while its camera was followed: nothing to store.
        return;
    }
    const std::size_t pi = std::size_t(found - pauses.begin());
    // Only the rows are written: stickFor was set by stickToPitch() in an edit of its own.
    mutate(std::nullopt, [&](Project& project) { project.pauses[pi].camera = rows; });
    // The rows are counted as one per frame, so 100 rows at 25 fps are reported as 4.0 s.
    status("Drawings stay on the pitch as the camera moves (followed for " + seconds(double(rows.size()) / fps_)
           + " s).");
}
