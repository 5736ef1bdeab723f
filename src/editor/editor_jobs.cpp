#include "editor/editor.h"

#include "motion/camera_path.h"
#include "motion/tracker.h"
#include "platform/threads/handoff.h"
#include "render/players/silhouette.h"
#include "render/scene.h"

#include <QCoreApplication>
#include <QRectF>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// Boxes handed to the tracker, in metres of the player standing at a point
// (or grown from his silhouette when one is found).
constexpr double boxWidth = 1.2, boxHeight = 2.0, boxBelow = 0.06;
constexpr double silhouetteWidth = 1.3, silhouetteHeight = 1.1, silhouetteBoxHeight = 2.12;
// Window ends this close to a frame count as on it, whatever the rounding.
constexpr double timeSlack = 1e-9;
// Boxes this small (picture fractions) hold too few pixels to follow.
constexpr double narrowest = 0.002, lowest = 0.004;

// Runs `work` on the main thread if the editor is still there.
void onMainThread(const std::weak_ptr<Editor*>& self, std::function<void(Editor&)> work)
{
    threads::post(QCoreApplication::instance(), [self, work = std::move(work)] {
        if (auto editor = self.lock()) {
            work(**editor);
        }
    });
}

std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

} // namespace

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

void Editor::cancelJobs()
{
    if (trackTask_) {
        trackTask_->request_stop();
        trackTask_.reset();
    }
    tracking_.reset();
    stopCameraJob();
}

void Editor::stopCameraJob()
{
    if (cameraTask_) {
        cameraTask_->request_stop();
        cameraTask_.reset();
    }
    followingCamera_.reset();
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
    const auto scene = Renderer::scene(*pause, frameSize_, true);
    if (!scene) {
        return;
    }
    const bool highlight = drawing->kind == Kind::highlight;
    const std::vector<Pt> points = drawing->points;
    const std::size_t boxed = highlight ? std::min<std::size_t>(points.size(), 1) : points.size();

    std::vector<QRectF> boxes;
    const double W = frameSize_.width(), H = frameSize_.height();
    for (std::size_t i = 0; i < boxed; ++i) {
        const Pt p = points[i];
        const auto ground = scene->ground(p);
        if (!ground) {
            status("Line the pitch up first, so the players can be found.");
            return;
        }
        const double s = scene->scale(*ground);
        std::optional<QRectF> bounds;
        if (image_) {
            bounds = Renderer::playerBounds(*image_, scene->framePixel(p), s, frameSize_);
        }
        QRectF box;
        if (bounds) {
            const double w = std::max(boxWidth * s, silhouetteWidth * bounds->width());
            const double h = std::max(silhouetteBoxHeight * s, silhouetteHeight * bounds->height());
            box = QRectF((bounds->center().x() - w / 2) / W, (bounds->bottom() + boxBelow * s - h) / H, w / W, h / H);
        } else {
            const double w = boxWidth * s / W, h = boxHeight * s / H;
            box = QRectF(p.x - w / 2, p.y - h, w, (1 + boxBelow) * h);
        }
        box = box.intersected(QRectF(0, 0, 1, 1));
        if (box.width() <= narrowest || box.height() <= lowest) {
            status("A player is too small in the picture to follow.");
            return;
        }
        boxes.push_back(box);
    }

    const double start = pause->time;
    const double until = followUntil(*pause);
    if (until <= start + 1 / fps_ + timeSlack) {
        status("There's no video after this pause to follow the player through.");
        return;
    }

    const Uuid pauseId = pause->id;
    if (trackTask_) {
        trackTask_->request_stop();
    }
    auto task = std::make_shared<std::stop_source>();
    trackTask_ = task;
    tracking_ = Tracking{id, 0};
    changed(Changes::jobs);

    const std::weak_ptr<Editor*> self = self_;
    const std::filesystem::path clip = project()->clipURL();
    const double fps = fps_;
    threads::start(*QThreadPool::globalInstance(), [=] {
        // Every hand-over checks that this job is still the editor's: a
        // cancelled or superseded job changes nothing.
        const auto current = [task](const Editor& e) { return e.trackTask_ == task && !task->stop_requested(); };
        std::vector<Tracker::Result> results;
        try {
            results = Tracker::followAll(
                clip, start, until, boxes,
                [&](double v) {
                    onMainThread(self, [=](Editor& e) {
                        if (current(e) && e.tracking_ && e.tracking_->id == id) {
                            e.tracking_->progress = v;
                            e.changed(Changes::jobs);
                        }
                    });
                },
                task->get_token());
        } catch (const std::exception&) {
            // A cancelled job and a clip that cannot be read both end quietly.
            onMainThread(self, [=](Editor& e) {
                if (e.trackTask_ == task) {
                    e.tracking_.reset();
                    e.changed(Changes::jobs);
                }
            });
            return;
        }
        onMainThread(self, [=](Editor& e) {
            if (!current(e)) {
                return;
            }
            e.tracking_.reset();
            e.changed(Changes::jobs);
            const auto at = [&](const Project& project) -> std::pair<int, int> {
                for (std::size_t pi = 0; pi < project.pauses.size(); ++pi) {
                    const auto& drawings = project.pauses[pi].drawings;
                    for (std::size_t di = 0; di < drawings.size(); ++di) {
                        if (drawings[di].id == id) {
                            return {project.pauses[pi].id == pauseId ? int(pi) : -1, int(di)};
                        }
                    }
                }
                return {-1, -1};
            };
            // Plain names, not a structured binding: the lambda below captures them, which clang before 16 rejects.
            const std::pair<int, int> found =
                e.project() && e.project()->clipURL() == clip ? at(*e.project()) : std::pair{-1, -1};
            const int pi = found.first;
            const int di = found.second;
            if (pi < 0 || di < 0) {
                // The drawing went while its players were followed: nothing to write.
                return;
            }
            std::vector<std::vector<Pt>> tracks;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const std::size_t r = highlight ? 0 : i;
                std::vector<Pt> track;
                if (r < results.size()) {
                    const Tracker::Result& result = results[r];
                    for (const Pt& f : result.feet) {
                        track.push_back(Pt{f.x + points[i].x - result.origin.x, f.y + points[i].y - result.origin.y});
                    }
                }
                tracks.push_back(std::move(track));
            }
            e.mutate(std::nullopt, [&](Project& project) {
                Drawing& d = project.pauses[std::size_t(pi)].drawings[std::size_t(di)];
                d.tracks = tracks;
                d.followFor = 0;
            });

            std::size_t frames = results.empty() ? 0 : results.front().feet.size();
            bool lost = false;
            for (const auto& result : results) {
                frames = std::min(frames, result.feet.size());
                lost = lost || result.lost;
            }
            const std::string who = boxes.size() < 2 ? "the player" : "the players";
            if (frames > 0) {
                e.status("Follows " + who + " for " + seconds(double(frames) / fps) + " s after the pause"
                         + (lost ? ", until one was lost from view." : "."));
            } else {
                e.status("Couldn't follow " + who + ". Put the points right on their feet and try again.");
            }
        });
    });
}

void Editor::stopFollowing(const Uuid& id)
{
    bool stopped = false;
    if (tracking_ && tracking_->id == id) {
        if (trackTask_) {
            trackTask_->request_stop();
            trackTask_.reset();
        }
        tracking_.reset();
        stopped = true;
    }
    if (project()) {
        for (std::size_t pi = 0; pi < project()->pauses.size(); ++pi) {
            const Pause& pause = project()->pauses[pi];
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
    const Pause P = *active;
    mutate(std::nullopt, [&](Project& project) {
        for (Pause& pause : project.pauses) {
            if (std::abs(pause.time - time_) < 0.5 / fps_) {
                pause.stickFor = seconds_;
                break;
            }
        }
    });
    if (seconds_ == 0 || !P.camera.empty() || (followingCamera_ && followingCamera_->pause == P.id)
        || !QCoreApplication::instance()) {
        return;
    }
    const double end = followUntil(P);
    if (end <= P.time + 1 / fps_ + timeSlack) {
        status("There's no video after this pause for the drawings to stay on.");
        return;
    }

    if (cameraTask_) {
        cameraTask_->request_stop();
    }
    auto task = std::make_shared<std::stop_source>();
    cameraTask_ = task;
    followingCamera_ = FollowingCamera{P.id, 0};
    changed(Changes::jobs);

    const std::weak_ptr<Editor*> self = self_;
    const std::filesystem::path clip = project()->clipURL();
    const Uuid pauseId = P.id;
    const double start = P.time;
    const double fps = fps_;
    threads::start(*QThreadPool::globalInstance(), [=] {
        const auto current = [task, pauseId](const Editor& e) {
            return e.cameraTask_ == task && !task->stop_requested() && e.followingCamera_
                && e.followingCamera_->pause == pauseId;
        };
        std::vector<CameraRow> rows;
        try {
            rows = CameraPath::analyse(
                clip, start, end,
                [&](double v) {
                    onMainThread(self, [=](Editor& e) {
                        if (current(e)) {
                            e.followingCamera_->progress = v;
                            e.changed(Changes::jobs);
                        }
                    });
                },
                task->get_token());
        } catch (const std::exception&) {
            rows.clear(); // any failure, cancelling included, is no camera path
        }
        onMainThread(self, [=](Editor& e) {
            if (!current(e)) {
                return;
            }
            e.followingCamera_.reset();
            e.changed(Changes::jobs);
            if (rows.empty()) {
                e.status("Couldn't follow the camera after this freeze. It needs pitch lines, advertising boards or "
                         "crowd in view.");
                return;
            }
            const auto& pauses = e.project()->pauses;
            const auto pause =
                std::find_if(pauses.begin(), pauses.end(), [&](const Pause& p) { return p.id == pauseId; });
            if (e.project()->clipURL() != clip || pause == pauses.end()) {
                // The pause went while its camera was followed: nothing to store.
                return;
            }
            const std::size_t pi = std::size_t(pause - pauses.begin());
            e.mutate(std::nullopt, [&](Project& project) { project.pauses[pi].camera = rows; });
            e.status("Drawings stay on the pitch as the camera moves (followed for "
                     + seconds(double(rows.size()) / fps) + " s).");
        });
    });
}
