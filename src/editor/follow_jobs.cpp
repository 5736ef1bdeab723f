#include "editor/follow_jobs.h"

#include "model/user_failure.h"
#include "platform/threads/handoff.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <exception>
#include <string>
#include <utility>

namespace {

// Runs `work` on the main thread if the jobs are still there.
void onMainThread(const std::weak_ptr<FollowJobs*>& self, std::function<void(FollowJobs&)> work)
{
    threads::post(QCoreApplication::instance(), [self, work = std::move(work)] {
        if (auto jobs = self.lock()) {
            work(**jobs);
        }
    });
}

// Stops the job `task` runs, if any, and lets it go.
bool cancelled(std::shared_ptr<std::stop_source>& task)
{
    if (!task) {
        return false;
    }
    task->request_stop();
    task.reset();
    return true;
}

// Cancels the job `task` runs, if any, and makes it the stop source of a new one.
std::shared_ptr<std::stop_source> renewed(std::shared_ptr<std::stop_source>& task)
{
    cancelled(task);
    task = std::make_shared<std::stop_source>();
    return task;
}

} // namespace

FollowJobs::FollowJobs() : self_(std::make_shared<FollowJobs*>(this)) { }

FollowJobs::~FollowJobs()
{
    // Results still on their way find no jobs and are dropped.
    self_.reset();
    stopTracking();
    stopCamera();
}

void FollowJobs::tell() const
{
    if (onChange) {
        onChange();
    }
}

bool FollowJobs::stopTracking()
{
    cancelled(trackTask_);
    return std::exchange(tracking_, std::nullopt).has_value();
}

bool FollowJobs::stopCamera()
{
    cancelled(cameraTask_);
    return std::exchange(followingCamera_, std::nullopt).has_value();
}

void FollowJobs::follow(const Uuid& drawing, Work<std::vector<Tracker::Result>> work,
                        std::function<void(const std::vector<Tracker::Result>&)> done,
                        const std::function<void(const std::string& sentence)>& failed)
{
    const auto task = renewed(trackTask_);
    tracking_ = Tracking{drawing, 0};
    tell();
    const std::weak_ptr<FollowJobs*> self = self_;
    threads::start(*QThreadPool::globalInstance(), [=, work = std::move(work), done = std::move(done)] {
        // Every hand-over checks that this job is still the one running: a
        // cancelled or superseded job changes nothing.
        const auto current = [task](const FollowJobs& jobs) {
            return jobs.trackTask_ == task && !task->stop_requested();
        };
        std::vector<Tracker::Result> results;
        try {
            results = work(
                [&](double v) {
                    onMainThread(self, [=](FollowJobs& jobs) {
                        if (current(jobs) && jobs.tracking_ && jobs.tracking_->id == drawing) {
                            jobs.tracking_->progress = v;
                            jobs.tell();
                        }
                    });
                },
                task->get_token());
        } catch (const std::exception& error) {
            // A cancelled job (its stop requested) ends quietly; a clip that
            // can no longer be read (moved, or on a drive taken away) says
            // so, or the coach would be left waiting for a follow that never
            // comes.
            const auto* failure = dynamic_cast<const UserFailure*>(&error);
            const std::string sentence =
                failure != nullptr ? failure->message() : "Couldn't read the clip to follow the player.";
            onMainThread(self, [=](FollowJobs& jobs) {
                if (jobs.trackTask_ == task) {
                    jobs.tracking_.reset();
                    jobs.tell();
                    if (!task->stop_requested()) failed(sentence);
                }
            });
            return;
        }
        onMainThread(self, [=](FollowJobs& jobs) {
            if (current(jobs)) {
                jobs.tracking_.reset();
                jobs.tell();
                done(results);
            }
        });
    });
}

void FollowJobs::followCamera(const Uuid& pause, Work<std::vector<CameraRow>> work,
                              std::function<void(const std::vector<CameraRow>&)> done)
{
    const auto task = renewed(cameraTask_);
    followingCamera_ = FollowingCamera{pause, 0};
    tell();
    const std::weak_ptr<FollowJobs*> self = self_;
    threads::start(*QThreadPool::globalInstance(), [=, work = std::move(work), done = std::move(done)] {
        const auto current = [task, pause](const FollowJobs& jobs) {
            return jobs.cameraTask_ == task && !task->stop_requested() && jobs.followingCamera_
                && jobs.followingCamera_->pause == pause;
        };
        std::vector<CameraRow> rows;
        try {
            rows = work(
                [&](double v) {
                    onMainThread(self, [=](FollowJobs& jobs) {
                        if (current(jobs)) {
                            jobs.followingCamera_->progress = v;
                            jobs.tell();
                        }
                    });
                },
                task->get_token());
        } catch (const std::exception&) {
            rows.clear(); // any failure, cancelling included, is no camera path
        }
        onMainThread(self, [=](FollowJobs& jobs) {
            if (!current(jobs)) {
                return;
            }
            jobs.followingCamera_.reset();
            jobs.tell();
            done(rows);
        });
    });
}
