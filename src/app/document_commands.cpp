// Opening clips and projects, adding clips, asking before unsaved work is
// thrown away, and saving the project file. The editor does the work; these
// commands choose what to call, ask for files and report the outcome.
#include "app/app_delegate.h"

#include "app/export_names.h"
#include "app/modal.h"
#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/desktop/recent_documents.h"
#include "views/controls/file_panels.h"
#include "views/controls/open_panel.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<const char*, 2> projectExtensions{".bvell", ".bvclips"};

// How the desktop's recent files reopen a file in this program.
const QString recentExec = QStringLiteral("'brenvik-vell --open %f'");
// The clip types the program is made for; others are looked up by extension.
constexpr std::array<std::pair<const char*, const char*>, 3> clipTypes{{
    {".mp4", "video/mp4"},
    {".mov", "video/quicktime"},
    {".m4v", "video/x-m4v"},
}};
// How often a file handed over while a question or panel is up looks again.
constexpr int handedFileRetryMs = 250;

QString name(const std::filesystem::path& url) { return QString::fromStdString(PlainText::shownName(url.filename())); }

QString sentence(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

std::filesystem::path AppDelegate::panelFolder() const
{
    const std::filesystem::path project =
        editor_->fileURL() ? editor_->fileURL()->parent_path() : std::filesystem::path();
    const std::filesystem::path clip =
        editor_->project() ? editor_->project()->clipURL().parent_path() : std::filesystem::path();
    // A clip named without a folder lies in the working folder.
    const std::filesystem::path clipFolder = editor_->project() && clip.empty() ? std::filesystem::path(".") : clip;
    return FilePanels::startFolder({project, clipFolder, FilePanels::lastFolder()}, QDir::homePath().toStdString());
}

bool AppDelegate::isProjectFile(const std::filesystem::path& url)
{
    const std::string extension = ExportNames::lowerExtension(url);
    return std::find(projectExtensions.begin(), projectExtensions.end(), extension) != projectExtensions.end();
}

void AppDelegate::useStandardPanels()
{
    chooseFiles = [this](const QString& message, bool projects) {
        const QString filter = projects ? QStringLiteral("Clips and projects (*.mp4 *.mov *.m4v *.bvell *.bvclips "
                                                         "*.MP4 *.MOV *.M4V *.BVELL *.BVCLIPS);;All files (*)")
                                        : QStringLiteral("Clips (*.mp4 *.mov *.m4v *.MP4 *.MOV *.M4V);;All files (*)");
        QFileDialog panel(window_);
        OpenPanel::showMessage(&panel, message);
        panel.setFileMode(QFileDialog::ExistingFiles);
        panel.setNameFilter(filter);
        FilePanels::prepare(panel, panelFolder());
        std::vector<std::filesystem::path> urls;
        if (panel.exec() != QDialog::Accepted) return urls;
        FilePanels::rememberChoice(panel);
        for (const QString& file : panel.selectedFiles()) {
            urls.emplace_back(file.toStdString());
        }
        return urls;
    };
    chooseSaveFile = [this](const QString& proposed, const std::filesystem::path& folder,
                            const QString& filter) -> std::optional<std::filesystem::path> {
        QFileDialog panel(window_);
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setNameFilter(filter);
        FilePanels::prepare(panel, folder);
        panel.selectFile(proposed);
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
        FilePanels::rememberChoice(panel);
        return std::filesystem::path(panel.selectedFiles().front().toStdString());
    };
    chooseFolder = [this](const QString& message, const QString& prompt,
                          const std::filesystem::path& folder) -> std::optional<std::filesystem::path> {
        QFileDialog panel(window_);
        OpenPanel::showMessage(&panel, message);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly);
        panel.setLabelText(QFileDialog::Accept, prompt);
        FilePanels::prepare(panel, folder);
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
        FilePanels::rememberChoice(panel);
        return std::filesystem::path(panel.selectedFiles().front().toStdString());
    };
    ask = [this](const QString& message, const QString& informative, const QStringList& buttons) {
        return askModal(window_, message, informative, buttons);
    };
    askPlaylist = [this](const QString& informative, QString& name) {
        auto* field = new QLineEdit(name);
        field->setPlaceholderText(QStringLiteral("Name, e.g. Saturday's opponent"));
        field->setFixedSize(300, 24);
        field->selectAll();
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        const QPointer<QLineEdit> kept = field;
        const int choice = askModal(
            window_, QStringLiteral("Send to Brenvik"), informative,
            {QStringLiteral("Send"), QStringLiteral("Cancel"), QStringLiteral("Save for Another Computer\u2026")},
            field);
        if (kept) name = kept->text();
        return choice;
    };
    reveal = [](const std::vector<std::filesystem::path>& paths) {
        // There is no portable way to select a file in the file manager:
        // its folder is opened instead.
        if (paths.empty()) return;
        const std::filesystem::path& first = paths.front();
        const std::filesystem::path folder = std::filesystem::is_directory(first) ? first : first.parent_path();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    };
}

void AppDelegate::openOne(const std::filesystem::path& url)
{
    std::optional<std::string> leftOut;
    try {
        if (isProjectFile(url)) {
            leftOut = editor_->openProject(url);
        } else {
            editor_->openClip(url);
        }
    } catch (const std::exception& error) {
        alert(QStringLiteral("Couldn't open ") + name(url), sentence(error));
        return;
    }
    if (const std::optional<std::string> note = editor_->cutShortNote()) {
        // What the editor said of a clip cut short stays in view.
        status(QStringLiteral("Opened ") + name(url) + QStringLiteral(". ") + QString::fromStdString(*note));
    } else if (editor_->project() && !editor_->project()->pauses.empty()) {
        status(QStringLiteral("Opened ") + name(url) + QStringLiteral("."));
    } else {
        status(QStringLiteral("Find a moment worth stopping on, then pick a tool and click the picture. "
                              "\u2190 \u2192 step a frame, Space previews."));
    }
    noteRecent(url);
    // What was left out is gone at the next save over the file. The status
    // line is cleared after a few seconds, read or not; an alert stays until
    // the coach answers it, before anything can be saved.
    if (leftOut) {
        alert(QStringLiteral("Part of this project couldn't be read"),
              QString::fromStdString(*leftOut)
                  + QStringLiteral(" Saving over the file loses what was left out for good; Save Project "
                                   "As\u2026 keeps the file as it is."));
    }
}

void AppDelegate::noteRecent(const std::filesystem::path& url)
{
    if (!noteRecentDocuments) return;
    QString type;
    if (isProjectFile(url)) {
        // Projects are JSON; no type of their own is installed for them.
        type = QStringLiteral("application/json");
    } else {
        const std::string extension = ExportNames::lowerExtension(url);
        const auto known = std::find_if(clipTypes.begin(), clipTypes.end(),
                                        [&](const auto& clipType) { return extension == clipType.first; });
        type = known != clipTypes.end()
            ? QString::fromLatin1(known->second)
            : QMimeDatabase().mimeTypeForFile(QFile::decodeName(url.c_str()), QMimeDatabase::MatchExtension).name();
    }
    // The list belongs to the desktop: when it cannot be read or written the
    // open itself still succeeded, and nothing is said.
    RecentDocuments::note(RecentDocuments::listFile(), std::filesystem::absolute(url).lexically_normal(), type,
                          {appName, recentExec}, QDateTime::currentDateTimeUtc());
}

void AppDelegate::open(const std::filesystem::path& url) { openOne(url); }

bool AppDelegate::openFile(const std::filesystem::path& file)
{
    // Files handed over in quick succession each replace the document: only
    // the last one waiting is opened.
    const bool waiting = handedFile_.has_value();
    handedFile_ = file;
    if (!waiting) QTimer::singleShot(0, this, [this] { openHandedFile(); });
    return true;
}

void AppDelegate::openHandedFile()
{
    if (!handedFile_) return;
    // Replacing the document under an open question, panel or progress sheet
    // would let its answer act on the wrong document ("Save" would save the
    // new one and drop the old changes): the file waits until it closes.
    if (QApplication::activeModalWidget() != nullptr) {
        QTimer::singleShot(handedFileRetryMs, this, [this] { openHandedFile(); });
        return;
    }
    const std::filesystem::path file = *handedFile_;
    handedFile_.reset();
    bringToFront();
    // The coach's unsaved drawings are asked about first, as Open does.
    if (confirmDiscard()) open(file);
}

void AppDelegate::bringToFront()
{
    if (!window_) return;
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void AppDelegate::open(const std::vector<std::filesystem::path>& urls)
{
    const auto project = std::find_if(urls.begin(), urls.end(), isProjectFile);
    if (project != urls.end()) {
        openOne(*project);
    } else if (urls.size() > 1) {
        try {
            editor_->openClips(urls);
        } catch (const std::exception& error) {
            alert(QStringLiteral("Couldn't open those clips"), sentence(error));
            return;
        }
        const std::optional<std::string> note = editor_->cutShortNote();
        status(QStringLiteral("Opened %1 clips. Switch between them in the Clips list; Export All Clips "
                              "(Shift+Ctrl+E) exports them together.")
                   .arg(urls.size())
               + (note ? QStringLiteral(" ") + QString::fromStdString(*note) : QString()));
    } else if (urls.size() == 1) {
        openOne(urls.front());
    }
}

void AppDelegate::addClips(const std::vector<std::filesystem::path>& urls)
{
    try {
        editor_->addClips(urls);
    } catch (const std::exception& error) {
        alert(QStringLiteral("Some clips couldn't be added"), sentence(error));
        return;
    }
    const QString added = urls.size() == 1 ? name(urls.front()) : QStringLiteral("%1 clips").arg(urls.size());
    status(QStringLiteral("Added ") + added + QStringLiteral(". Pick a clip in the Clips list to work on it."));
}

bool AppDelegate::confirmDiscard()
{
    if (!editor_->dirty() || !editor_->project()) return true;
    const int choice = ask(QStringLiteral("Save changes to this project?"),
                           QStringLiteral("Your pauses and drawings will be lost if you don't save them."),
                           {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")});
    if (choice == 0) {
        if (const std::optional<std::filesystem::path> file = editor_->fileURL()) {
            save(*file);
            return !editor_->dirty();
        }
        // The command that asked is not carried out: the user repeats it once saved.
        saveDocumentAs();
        return false;
    }
    return choice == 2;
}

void AppDelegate::openDocument()
{
    if (!confirmDiscard()) return;
    const std::vector<std::filesystem::path> urls =
        chooseFiles(QStringLiteral("Choose one or more video clips, or a saved Brenvik Vell project"), true);
    if (!urls.empty()) open(urls);
}

void AppDelegate::addClipsDocument()
{
    if (!editor_->project()) {
        openDocument();
        return;
    }
    const std::vector<std::filesystem::path> urls =
        chooseFiles(QStringLiteral("Choose clips to add to this project"), false);
    if (!urls.empty()) addClips(urls);
}

void AppDelegate::saveDocument()
{
    if (const std::optional<std::filesystem::path> file = editor_->fileURL()) {
        save(*file);
    } else {
        saveDocumentAs();
    }
}

void AppDelegate::save(const std::filesystem::path& url)
{
    try {
        editor_->save(url);
    } catch (const std::exception& error) {
        alert(QStringLiteral("Couldn't save"), sentence(error));
        return;
    }
    status(QStringLiteral("Saved ") + name(url) + QStringLiteral("."));
}

void AppDelegate::saveDocumentAs()
{
    if (!editor_->project()) return;
    const std::filesystem::path clip = editor_->project()->clipURL();
    std::optional<std::filesystem::path> url =
        chooseSaveFile(ExportNames::proposedName(clip, QStringLiteral(".bvell")), panelFolder(),
                       QStringLiteral("Brenvik Vell project (*.bvell)"));
    if (!url) return;
    if (!isProjectFile(*url)) *url += ".bvell";
    save(*url);
}
