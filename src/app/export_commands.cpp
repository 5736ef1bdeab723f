// Export Video and Export All Clips, with the progress sheet and its Cancel
// that the send command shares. One job at a time runs on its own thread; the
// window stays live and the sheet covers it.
#include "app/app_delegate.h"

#include "app/export_names.h"
#include "app/job.h"
#include "editor/editor.h"
#include "export/export_all.h"
#include "export/exporter.h"
#include "model/plain_text.h"
#include "platform/threads/handoff.h"
#include "views/controls/button.h"
#include "views/controls/fill.h"
#include "views/style.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int sheetWidth = 420;
constexpr int sheetHeight = 130;
constexpr int sheetInset = 20;
constexpr int sheetSpacing = 14;
constexpr int backgroundNice = 10;

QString name(const std::filesystem::path& url) { return QString::fromStdString(PlainText::shownName(url.filename())); }

} // namespace

bool AppDelegate::busy() const { return job_ && job_->sheet; }

QWidget* AppDelegate::progressSheet() const { return job_ ? job_->sheet.data() : nullptr; }

bool AppDelegate::startJob(const QString& title, std::function<void(Job&)> work, std::function<void(Job&)> finished)
{
    if (busy()) {
        status(QStringLiteral("An export is already running. Wait for it to finish, or cancel it first."));
        return false;
    }
    if (job_ && job_->thread.joinable()) job_->thread.join();

    auto job = std::make_shared<Job>();
    auto* sheet = new QDialog(window_);
    sheet->setObjectName(QStringLiteral("progressSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* back = new QVBoxLayout(sheet);
    back->setContentsMargins(0, 0, 0, 0);
    auto* fill = new Fill(Style::panel());
    back->addWidget(fill);
    auto* stack = new QVBoxLayout(fill);
    stack->setContentsMargins(sheetInset, sheetInset, sheetInset, sheetInset);
    stack->setSpacing(sheetSpacing);
    // A long file name ends in "…" within the sheet's width.
    job->label = Style::oneLine(title, 13, QFont::DemiBold, Style::text());
    job->bar = new QProgressBar;
    job->bar->setRange(0, 1000);
    job->bar->setValue(0);
    job->bar->setTextVisible(false);
    auto* cancel = new Button(QStringLiteral("Cancel"), Button::Kind::normal);
    connect(cancel, &QAbstractButton::clicked, this, [this] { cancelExport(); });
    stack->addWidget(job->label);
    stack->addWidget(job->bar);
    stack->addWidget(cancel, 0, Qt::AlignLeft);
    stack->addStretch(1);
    // This platform's bar and button are taller than the other's: the sheet
    // grows to hold its rows whole rather than cut into its last one.
    sheet->setFixedSize(sheetWidth, std::max(sheetHeight, sheet->sizeHint().height()));
    // Escape and closing the sheet mean Cancel; the sheet ends with the job.
    connect(sheet, &QDialog::rejected, this, [this] { cancelExport(); });
    // The sheet blocks the window and with it the menu; quitting still works.
    sheet->addAction(quitAction_);
    job->sheet = sheet;
    sheet->open();

    job_ = job;
    const std::weak_ptr<bool> alive = alive_;
    job->thread = std::jthread([this, job, alive, work = std::move(work), finished = std::move(finished)] {
        // The export keeps every core busy; at a lower priority its threads
        // (and the encoder's and decoder's, which inherit it) give way to the
        // main thread, so the window answers at once while it runs.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), backgroundNice);
        try {
            work(*job);
        } catch (...) {
            // Handed to the main thread, which reports it.
            job->error = std::current_exception();
        }
        threads::post(this, [this, job, alive, finished] {
            if (alive.expired()) return;
            if (job->thread.joinable()) job->thread.join();
            const auto end = [this, job, finished] {
                if (QDialog* sheet = job->sheet) {
                    sheet->disconnect(this);
                    sheet->done(QDialog::Accepted);
                    sheet->deleteLater();
                    // The job is over from here, though the sheet is deleted later.
                    job->sheet = nullptr;
                }
                finished(*job);
                if (job->onEnded) job->onEnded();
            };
            if (job->asking) {
                job->endWhenAnswered = end;
                return;
            }
            end();
        });
    });
    return true;
}

void AppDelegate::cancelExport()
{
    if (job_) job_->stop.request_stop();
}

void AppDelegate::quit()
{
    // The window that had the keyboard comes back in front when a question is
    // answered with Cancel.
    const QPointer<QWidget> front = QApplication::activeWindow();
    const auto keepOpen = [&] {
        if (front && front != window_ && front->isVisible()) {
            front->raise();
            front->activateWindow();
        }
    };
    if (busy()) {
        // Minutes of work are one slip of the hand away from being thrown away.
        const std::shared_ptr<Job> job = job_;
        job->asking = true;
        const int choice = ask(QStringLiteral("An export is running. Stop it and quit?"),
                               QStringLiteral("What it has made so far is not kept."),
                               {QStringLiteral("Stop and Quit"), QStringLiteral("Cancel")});
        job->asking = false;
        // A job that ended while asked ends whole now, whatever the answer:
        // its file is complete and kept.
        if (const std::function<void()> end = std::exchange(job->endWhenAnswered, nullptr)) end();
        if (choice != 0) {
            keepOpen();
            return;
        }
    }
    // The job may have ended by itself while the question was up.
    if (busy()) {
        // The running job ends as its Cancel ends it, its partial output
        // taken away, before the unsaved changes are asked about.
        const std::shared_ptr<Job> job = job_;
        QEventLoop ended;
        job->onEnded = [&ended] { ended.quit(); };
        cancelExport();
        ended.exec();
        job->onEnded = nullptr;
    }
    if (window_->close()) return;
    keepOpen();
}

void AppDelegate::exportVideo()
{
    if (!editor_->project()) return;
    const Project project = *editor_->project();
    editor_->stopPreview();
    const std::filesystem::path clip = project.clipURL();
    std::optional<std::filesystem::path> url =
        chooseSaveFile(ExportNames::proposedName(clip, QStringLiteral(" (Brenvik Vell).mp4")), panelFolder(),
                       QStringLiteral("MPEG-4 movie (*.mp4)"));
    if (!url) return;
    if (ExportNames::lowerExtension(*url) != ".mp4") *url += ".mp4";
    runExport(project, *url);
}

void AppDelegate::runExport(const Project& project, const std::filesystem::path& url)
{
    if (ExportNames::isSource(url, {project})) {
        alert(QStringLiteral("Export failed"),
              QStringLiteral("The video can't be written over its own clip ") + name(url)
                  + QStringLiteral(". Choose another name or folder."));
        return;
    }
    const auto shortfall = std::make_shared<Exporter::Shortfall>();
    startJob(
        QStringLiteral("Exporting ") + name(url) + QStringLiteral("\u2026"),
        [project, url, shortfall](Job& job) {
            Exporter::exportClip(
                project, url, [&job](double fraction) { job.post(fraction); }, job.stop.get_token(), shortfall.get());
        },
        [this, url, shortfall](Job& job) {
            if (job.cancelled()) {
                status(QStringLiteral("Export cancelled."));
            } else if (job.error) {
                alert(QStringLiteral("Export failed"), job.failure());
            } else if (shortfall->readUpTo) {
                // The export is whole, but not all of it is the clip: say so.
                status(QStringLiteral("Exported ") + name(url) + QStringLiteral(". ")
                       + QString::fromStdString(Editor::readOnlyUpTo(*shortfall->readUpTo))
                       + QStringLiteral("; its last picture is held from there."));
                reveal({url});
            } else {
                status(QStringLiteral("Exported ") + name(url) + QStringLiteral("."));
                reveal({url});
            }
        });
}

void AppDelegate::exportAll()
{
    const std::vector<Project> clips = editor_->snapshotClips();
    if (clips.empty()) return;
    editor_->stopPreview();
    if (clips.size() == 1) {
        exportVideo();
        return;
    }
    const int count = static_cast<int>(clips.size());
    const int choice = ask(QStringLiteral("Export all %1 clips").arg(count),
                           QStringLiteral("Each clip with its freezes and drawings, in the order of the Clips list."),
                           {QStringLiteral("One Video Each\u2026"), QStringLiteral("Cancel"),
                            QStringLiteral("Join Into One Video\u2026"), QStringLiteral("Only This Clip\u2026")});
    const std::filesystem::path start = panelFolder();
    if (choice == 0) {
        if (const auto folder = chooseFolder(QStringLiteral("Choose a folder for the %1 videos").arg(count),
                                             QStringLiteral("Export Here"), start)) {
            runExportAll(clips, *folder, std::nullopt);
        }
    } else if (choice == 2) {
        std::optional<std::filesystem::path> url = chooseSaveFile(QStringLiteral("All clips (Brenvik Vell).mp4"), start,
                                                                  QStringLiteral("MPEG-4 movie (*.mp4)"));
        if (!url) return;
        if (ExportNames::lowerExtension(*url) != ".mp4") *url += ".mp4";
        runExportAll(clips, std::nullopt, *url);
    } else if (choice == 3) {
        exportVideo();
    }
}

void AppDelegate::runExportAll(const std::vector<Project>& projects, const std::optional<std::filesystem::path>& folder,
                               const std::optional<std::filesystem::path>& joined)
{
    if (joined && ExportNames::isSource(*joined, projects)) {
        alert(QStringLiteral("Export failed"),
              QStringLiteral("The video can't be written over one of its own clips (") + name(*joined)
                  + QStringLiteral("). Choose another name or folder."));
        return;
    }
    const int count = static_cast<int>(projects.size());
    startJob(
        QStringLiteral("Exporting clip 1 of %1\u2026").arg(count),
        [projects, folder, joined, count](Job& job) {
            const auto progress = [&job, count](int index, double fraction) {
                if (index < count) {
                    job.post(QStringLiteral("Exporting clip %1 of %2\u2026").arg(index + 1).arg(count),
                             (index + fraction) / count);
                } else {
                    job.post(QStringLiteral("Joining the clips\u2026"), 1.0);
                }
            };
            job.written = Exporter::exportAll(projects, folder, joined, progress, job.stop.get_token());
        },
        [this, joined, count](Job& job) {
            if (job.cancelled()) {
                status(QStringLiteral("Export cancelled."));
            } else if (job.error) {
                alert(QStringLiteral("Export failed"), job.failure());
            } else {
                status(joined ? QStringLiteral("Exported all %1 clips as one video.").arg(count)
                              : QStringLiteral("Exported %1 videos.").arg(count));
                reveal(job.written);
            }
        });
}
