#pragma once

#include "model/pause.h"
#include "model/uuid.h"
#include "motion/job.h"
#include "motion/tracker.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The two jobs that follow what moves after a pause: the players a drawing
// marks, and the camera the pause's pitch drawings stay on. One of each runs
// at a time on a worker thread, a new one cancelling the one before; its
// progress and its result come back on the main thread, and count only while
// it is still the job running. Needs a QCoreApplication.
class FollowJobs {
public:
    struct Tracking {
        Uuid id; // the drawing whose players are being followed
        double progress = 0;
        bool operator==(const Tracking&) const = default;
    };
    struct FollowingCamera {
        Uuid pause; // the pause whose camera is being followed
        double progress = 0;
        bool operator==(const FollowingCamera&) const = default;
    };
    // What a job does on its worker thread: reports progress from 0 to 1 and
    // throws once `stop` is requested.
    template <class Result> using Work = std::function<Result(const Motion::Progress& progress, std::stop_token stop)>;

    FollowJobs();
    // Cancels both; nothing of them arrives afterwards.
    ~FollowJobs();
    FollowJobs(const FollowJobs&) = delete;
    FollowJobs& operator=(const FollowJobs&) = delete;

    // Called on the main thread when a job started, moved on or ended by itself.
    std::function<void()> onChange;

    // The running follow-player job, or nothing.
    const std::optional<Tracking>& tracking() const { return tracking_; }
    // The running stay-on-pitch job, or nothing.
    const std::optional<FollowingCamera>& followingCamera() const { return followingCamera_; }

    // Follows the players of `drawing`: `done` receives what `work` found,
    // after the job has ended. Work that throws ends the job without
    // results: a cancelled job quietly, any other failure through `failed`
    // with its sentence, unless another job has taken its place.
    void follow(const Uuid& drawing, Work<std::vector<Tracker::Result>> work,
                std::function<void(const std::vector<Tracker::Result>&)> done,
                const std::function<void(const std::string& sentence)>& failed);
    // Follows the camera after `pause`: `done` receives the rows `work`
    // found, none when it threw.
    void followCamera(const Uuid& pause, Work<std::vector<CameraRow>> work,
                      std::function<void(const std::vector<CameraRow>&)> done);

    // Cancel a job and forget its progress, telling no one; true when one ran.
    bool stopTracking();
    bool stopCamera();

private:
    void tell() const;

    std::optional<Tracking> tracking_;
    // The last follow-player job started; its results count only while it is.
    std::shared_ptr<std::stop_source> trackTask_;
    std::optional<FollowingCamera> followingCamera_;
    std::shared_ptr<std::stop_source> cameraTask_;
    // Lets what worker threads hand back find the jobs, or find them gone.
    std::shared_ptr<FollowJobs*> self_;
};
