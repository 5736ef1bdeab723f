// Send to Brenvik: the whole clip list goes to the meeting application's
// library on this computer, or into a clip folder the coach carries to
// another computer. The package itself is the exporter's; this names the
// folder, runs it behind the progress sheet and reports.
#include "app/app_delegate.h"

#include "app/export_names.h"
#include "app/job.h"
#include "app/modal.h"
#include "export/package.h"
#include "model/plain_text.h"
#include "model/user_failure.h"
#include "model/uuid.h"

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>

namespace {

QString plural(std::size_t count, const QString& one, const QString& many) { return count == 1 ? one : many; }

} // namespace

// The saved document's file name comes first, without folder or extension, then the first clip's;
// with neither, the proposal is empty. A document saved as "derby.final.ext" proposes
// "derby.final", since stem() drops just the last extension.
QString AppDelegate::playlistProposal() const
{
    if (const auto& file = editor_->fileURL()) return QString::fromStdString(file->stem().string());
    const Project* first = editor_->clipCount() > 0 ? &editor_->clips()[0] : nullptr;
    return first ? QString::fromStdString(first->clipURL().stem().string()) : QString();
}

void AppDelegate::sendToBrenvik()
{
    // The job gets this list rather than the editor, so what is sent is the clips as they stood
    // before the question was asked.
    const std::vector<Project> clips = editor_->snapshotClips();
    if (clips.empty()) return;
    editor_->stopPreview();
    const QString informative = QStringLiteral("Plays ")
        + plural(clips.size(), QStringLiteral("this clip"), QStringLiteral("these %1 clips").arg(clips.size()))
        + QStringLiteral(" in Brenvik on the TV, with every freeze and drawing. In the meeting, tap Clips on the iPad: "
                         "it stops at each freeze, and you can draw over it.");
    QString typed = playlistProposal();
    const int choice = askPlaylist(informative, typed);
    const QString name = ExportNames::playlistName(typed);
    // Choice 0 sends to the library on this computer and 2 asks for a folder first. Any other
    // result ends here with nothing sent and no message.
    if (choice == 0) {
        // A new UUID names the folder, so two sends under the same playlist name do not share one.
        runSend(clips, name, Exporter::brenvikLibrary() / Uuid::make().string(), true);
    } else if (choice == 2) {
        const std::optional<std::filesystem::path> place =
            chooseFolder(QStringLiteral("Choose where to save the clips (a USB stick or shared folder). On the meeting "
                                        "computer, use File \u2192 Import Clips in Brenvik."),
                         QStringLiteral("Save Here"), panelFolder());
        if (!place) return;
        runSend(clips, name, ExportNames::anotherMacFolder(*place, name), false);
    }
}

// Both callbacks capture their values by copy, so they do not lean on the caller's locals. `here`
// has no effect on the export; it picks the report at the end.
void AppDelegate::runSend(const std::vector<Project>& projects, const QString& name,
                          const std::filesystem::path& folder, bool here)
{
    // sendToBrenvik returns early on an empty list, which keeps this from being zero where the
    // progress is divided by it.
    const int count = static_cast<int>(projects.size());
    const auto title = [count](int index) {
        return QStringLiteral("Preparing clip %1 of %2 for Brenvik\u2026").arg(index + 1).arg(count);
    };
    startJob(
        title(0),
        [projects, name, folder, count, title](Job& job) {
            const auto progress = [&job, count, title](int index, double fraction) {
                // Each clip takes an equal share of the bar: with 4 clips, index 1 at 0.5 gives (1
                // + 0.5) / 4 = 0.375 under "clip 2 of 4". An index equal to the count keeps the
                // last clip's title instead of reading "clip 5 of 4".
                job.post(title(std::min(index, count - 1)), (index + fraction) / count);
            };
            Exporter::sendToBrenvik(projects, name.toStdString(), folder, progress, job.stop.get_token());
        },
        [this, name, folder, count, here](Job& job) {
            // Tested before the error, so a cancelled job that also holds an error reports just
            // the cancellation.
            if (job.cancelled()) {
                status(QStringLiteral("Cancelled."));
            } else if (job.error) {
                alert(QStringLiteral("Couldn't send to Brenvik"), job.failure());
            } else if (here) {
                // Where the package went, for a coach who looks for it or copies it on.
                alert(QStringLiteral("\u201C") + name + QStringLiteral("\u201D is ready in Brenvik"),
                      QStringLiteral("Start Brenvik's session as usual, then tap Clips on the iPad to play ")
                          + (count == 1 ? QStringLiteral("it") : QStringLiteral("them"))
                          + QStringLiteral(" on the TV.\n\nThe clips are in ")
                          + QDir::toNativeSeparators(QString::fromStdString(PlainText::shownName(folder)))
                          + QStringLiteral("."));
            } else {
                status(QStringLiteral("Saved for another computer. In Brenvik there, choose File \u2192 Import Clips "
                                      "from Brenvik Vell."));
                reveal({folder});
            }
        });
}
