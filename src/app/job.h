#pragma once

#include <QPointer>
#include <QString>

#include <exception>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

class AppDelegate;
class QDialog;
class QLabel;
class QProgressBar;

// One export or send: the work runs on its own thread while the progress
// sheet covers the window; the sheet's Cancel asks the work to stop at its
// next check. Progress and the end are posted back to the main thread.
struct Job {
    std::stop_source stop;
    std::jthread thread;
    QPointer<QDialog> sheet;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    // Set by the work when it throws; read on the main thread after it ended.
    std::exception_ptr error;
    // What the work wrote, to show in the file manager.
    std::vector<std::filesystem::path> written;
    // Run on the main thread once the end has been handled (the sheet gone,
    // the outcome said): what waits for the job sets it.
    std::function<void()> onEnded;
    // While the quit question about this job is up, the job's end waits here
    // for the answer: the sheet closing under the question would take the
    // question with it, or leave the keyboard with the window it blocks.
    bool asking = false;
    std::function<void()> endWhenAnswered;
    // The work stopped on a Cancel before it put anything in place, so the
    // disk holds what it held before. A Cancel that came after the rename
    // into place was too late: the work returned, the earlier file is gone,
    // and the job is reported as done, with what it wrote.
    bool cancelled() const { return error && stop.stop_requested(); }

    // From the worker: shows a new title and fraction on the sheet.
    void post(QString title, double fraction);
    void post(double fraction);
    // The sentence of the error the work threw; only when error is set.
    QString failure() const;
};
