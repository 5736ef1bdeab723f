#include "editor/editor.h"

#include "editor/frame_source.h"
#include "model/project_json.h"
#include "model/settings.h"
#include "model/user_failure.h"
#include "platform/files/project_file.h"
#include "platform/files/stored_settings.h"
#include "platform/media/error.h"
#include "platform/media/info.h"

#include <algorithm>
#include <system_error>

namespace {

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

UserFailure unreadable(const std::filesystem::path& file, const media::Error& error)
{
    return UserFailure("Couldn't open the clip " + file.filename().string() + " (" + error.what() + ").");
}

// The file's tracks and properties; nothing when the media layer cannot read it.
std::optional<media::Info> probed(const std::filesystem::path& file)
{
    try {
        return media::probe(file);
    } catch (const media::Error&) {
        return std::nullopt;
    }
}

// The path a clip is stored under: absolute, so that a saved project finds its
// clips whatever folder the program is started from later.
std::string storedPath(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).string();
}

} // namespace

std::vector<Project> Editor::clips() const
{
    std::vector<Project> list = clipList_;
    if (project_ && current_ >= 0 && std::size_t(current_) < list.size()) {
        list[std::size_t(current_)] = *project_;
    }
    return list;
}

// ---- Project files

void Editor::save(const std::filesystem::path& url)
{
    if (!project_) {
        return;
    }
    std::vector<Project> list = clips();
    if (list.size() < 2) {
        list = {*project_};
    }
    ProjectFile::save(url, list, current_);
    fileURL_ = url;
    dirty_ = false;
    changed(Changes::document);
}

void Editor::openProject(const std::filesystem::path& url)
{
    const ProjectFile::Contents contents = ProjectFile::load(url);
    std::vector<std::string> missing;
    for (const Project& clip : contents.clips) {
        std::error_code error;
        if (!std::filesystem::exists(clip.clipPath, error)) {
            missing.push_back(clip.clipPath);
        }
    }
    if (!missing.empty()) {
        throw UserFailure("These clips aren't where they were saved: " + joined(missing)
                          + ". Move them back, then open the project again.");
    }
    if (contents.clips.empty()) {
        throw UserFailure("This project has no clips.");
    }
    const int index = int(std::clamp<std::int64_t>(contents.current, 0, std::int64_t(contents.clips.size()) - 1));
    load(contents.clips[std::size_t(index)]);
    clipList_ = contents.clips;
    current_ = index;
    history_.assign(clipList_.size(), History{});
    fileURL_ = url;
    dirty_ = false;
    changed(Changes::all());
    // What could not be read is gone at the next save: say so now.
    if (contents.omitted == 1) {
        status("One drawing or freeze in this project couldn't be read and was left out.");
    } else if (contents.omitted > 1) {
        status(std::to_string(contents.omitted)
               + " drawings or freezes in this project couldn't be read and were left out.");
    }
}

// ---- Clip list

void Editor::load(const Project& project)
{
    stopPreview();
    // Results of following belong to the clip they were started on.
    cancelJobs();
    const std::filesystem::path file = project.clipURL();
    std::shared_ptr<FrameSource> source;
    try {
        source = std::make_shared<FrameSource>(file);
    } catch (const media::Error& error) {
        // Only now look closer, to tell a file without pictures from one that
        // cannot be read at all.
        const auto info = probed(file);
        if (info && !info->hasVideo) {
            throw UserFailure("That file has no video picture.");
        }
        throw unreadable(file, error);
    }
    const media::Info info = source->info();

    duration_ = info.duration;
    fps_ = info.fps;
    frameSize_ = QSizeF(info.size);
    frames_ = std::move(source);
    player_->setSource(file);
    project_ = project;
    ++documentRevision_;
    undoStack_.clear();
    redoStack_.clear();
    // A key from the previous clip must not swallow this clip's first edit.
    coalesce_.reset();
    masks_.clear();
    // Pictures still on their way belong to the previous clip.
    ++*frameJob_;
    setSelected(std::nullopt);
    setCalibrating(false);
    seek(project_->pauses.empty() ? 0.0 : project_->pauses.front().time, true);
}

void Editor::openClip(const std::filesystem::path& url) { openClips({url}); }

void Editor::openClips(const std::vector<std::filesystem::path>& urls)
{
    if (urls.empty()) {
        return;
    }
    const Settings settings = StoredSettings::current();
    std::vector<Project> projects;
    for (const auto& url : urls) {
        projects.emplace_back(storedPath(url), settings);
    }
    load(projects.front());
    clipList_ = std::move(projects);
    current_ = 0;
    history_.assign(clipList_.size(), History{});
    fileURL_.reset();
    dirty_ = false;
    changed(Changes::all());
}

void Editor::addClips(const std::vector<std::filesystem::path>& urls)
{
    if (!project_) {
        openClips(urls);
        return;
    }
    std::vector<std::string> refused;
    for (const auto& url : urls) {
        const auto info = probed(url);
        if (!info || !info->hasVideo) {
            refused.push_back(url.filename().string());
            continue;
        }
        clipList_.emplace_back(storedPath(url), StoredSettings::current());
        history_.emplace_back();
    }
    dirty_ = true;
    changed(Changes::document);
    if (!refused.empty()) {
        throw UserFailure("These have no video picture: " + joined(refused) + ".");
    }
}

void Editor::showClip(int i)
{
    if (i == current_ || i < 0 || std::size_t(i) >= clipList_.size()) {
        return;
    }
    stopPreview();
    const bool stoppedCamera = leaveCameraJob();
    if (project_ && current_ >= 0 && std::size_t(current_) < clipList_.size()) {
        clipList_[std::size_t(current_)] = *project_;
    }
    // The live clip's history moves to its place in the list, and back when
    // the other clip cannot be shown.
    const bool keepsHistory = current_ >= 0 && std::size_t(current_) < history_.size();
    if (keepsHistory) {
        history_[std::size_t(current_)] = History{std::move(undoStack_), std::move(redoStack_)};
    }
    const auto keptURL = fileURL_;
    const bool keptDirty = dirty_;
    try {
        load(clipList_[std::size_t(i)]);
    } catch (...) {
        if (keepsHistory) {
            undoStack_ = std::move(history_[std::size_t(current_)].undo);
            redoStack_ = std::move(history_[std::size_t(current_)].redo);
        }
        throw;
    }
    current_ = i;
    // The live clip's pair is not read again until it is stored anew.
    if (std::size_t(i) < history_.size()) {
        undoStack_ = std::move(history_[std::size_t(i)].undo);
        redoStack_ = std::move(history_[std::size_t(i)].redo);
    }
    fileURL_ = keptURL;
    dirty_ = keptDirty;
    changed(Changes::all());
    if (stoppedCamera) {
        status("Stopped keeping drawings on the pitch: another clip was opened.");
    }
}

bool Editor::leaveCameraJob()
{
    if (!followingCamera_) {
        return false;
    }
    const Uuid id = followingCamera_->pause;
    stopCameraJob();
    // Rows found for a clip not shown would arrive where the coach can
    // neither see nor undo them in context: the pause is left as not
    // staying on the pitch, one undo step of its own clip.
    const auto& pauses = project_->pauses;
    const auto pause = std::find_if(pauses.begin(), pauses.end(), [&](const Pause& p) { return p.id == id; });
    if (pause != pauses.end() && pause->stickFor != 0) {
        const std::size_t pi = std::size_t(pause - pauses.begin());
        mutate(std::nullopt, [&](Project& project) { project.pauses[pi].stickFor = 0; });
    }
    return true;
}

void Editor::removeClip(int i)
{
    if (clipList_.size() < 2 || i < 0 || std::size_t(i) >= clipList_.size()) {
        return;
    }
    std::vector<Project> list = clips();
    list.erase(list.begin() + i);
    const int index = std::min(int(list.size()) - 1, i < current_ ? current_ - 1 : current_);
    if (i == current_) {
        // Load before touching the list: when the clip that would become live
        // cannot be loaded, the document stays exactly as it was.
        load(list[std::size_t(index)]);
        // Its history still sits at its place in the list before the removal.
        const std::size_t stored = std::size_t(index < i ? index : index + 1);
        if (stored < history_.size()) {
            undoStack_ = std::move(history_[stored].undo);
            redoStack_ = std::move(history_[stored].redo);
        }
    }
    if (std::size_t(i) < history_.size()) {
        history_.erase(history_.begin() + i);
    }
    clipList_ = std::move(list);
    current_ = index;
    dirty_ = true;
    changed(Changes::all());
}

void Editor::moveClip(int i, int by)
{
    const int j = i + by;
    const int count = int(clipList_.size());
    if (i < 0 || j < 0 || i >= count || j >= count) {
        return;
    }
    std::vector<Project> list = clips();
    std::swap(list[std::size_t(i)], list[std::size_t(j)]);
    if (std::size_t(std::max(i, j)) < history_.size()) {
        std::swap(history_[std::size_t(i)], history_[std::size_t(j)]);
    }
    clipList_ = std::move(list);
    if (current_ == i) {
        current_ = j;
    } else if (current_ == j) {
        current_ = i;
    }
    dirty_ = true;
    changed(Changes::document);
}
