#include "editor/editor.h"

#include "editor/frame_source.h"
#include "model/plain_text.h"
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
    return UserFailure("Couldn't open the clip " + PlainText::shownName(file.filename()) + " (" + error.what() + ").");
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

// ---- Project files

void Editor::save(const std::filesystem::path& url)
{
    if (clips_.empty()) {
        return;
    }
    ProjectFile::save(url, snapshotClips(), clips_.current());
    fileURL_ = url;
    dirty_ = false;
    changed(Changes::document);
}

std::optional<std::string> Editor::openProject(const std::filesystem::path& url)
{
    const ProjectFile::Contents contents = ProjectFile::load(url);
    std::vector<std::string> missing;
    for (const Project& clip : contents.clips) {
        std::error_code error;
        if (!std::filesystem::exists(clip.clipPath, error)) {
            missing.push_back(PlainText::shownName(clip.clipPath));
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
    auto source = leaveFor(contents.clips[std::size_t(index)]);
    clips_.replace(contents.clips, index);
    enter(std::move(source));
    fileURL_ = url;
    dirty_ = false;
    changed(Changes::all());
    if (contents.omitted == 1) return "One drawing or freeze in this project couldn't be read and was left out.";
    if (contents.omitted > 1) {
        return std::to_string(contents.omitted)
            + " drawings or freezes in this project couldn't be read and were left out.";
    }
    return std::nullopt;
}

// ---- Clip list

std::shared_ptr<FrameSource> Editor::leaveFor(const Project& next)
{
    stopPreview();
    // Results of following belong to the clip they were started on.
    cancelJobs();
    const std::filesystem::path file = next.clipURL();
    try {
        return std::make_shared<FrameSource>(file);
    } catch (const media::Error& error) {
        // Only now look closer, to tell a file without pictures from one that
        // cannot be read at all.
        const auto info = probed(file);
        if (info && !info->hasVideo) {
            throw UserFailure("That file has no video picture.");
        }
        throw unreadable(file, error);
    }
}

void Editor::enter(std::shared_ptr<FrameSource> source)
{
    const media::Info info = source->info();
    // A file cut short is worked on as far as its pictures go: a pause or a
    // follow past there would stand on the last picture there is.
    readableUntil_ = source->readableUntil();
    soundReadableUntil_ = source->soundReadableUntil();
    duration_ = readableUntil_ ? std::min(info.duration, *readableUntil_) : info.duration;
    fps_ = info.fps;
    frameSize_ = QSizeF(info.size);
    frames_ = std::move(source);
    player().setSource(project()->clipURL(), [frames = frames_](double t, const std::function<bool()>& goOn) {
        return frames->handOver(t, goOn);
    });
    // A key from the previous clip must not swallow this clip's first edit.
    clips_.renew();
    masks_.clear();
    // Pictures still on their way belong to the previous clip.
    ++*frameJob_;
    setSelected(std::nullopt);
    setCalibrating(false);
    const auto& pauses = project()->pauses;
    seek(pauses.empty() ? 0.0 : pauses.front().time, true);
    if (const std::optional<std::string> note = cutShortNote()) status(*note);
}

void Editor::openClip(const std::filesystem::path& url) { openClips({url}); }

void Editor::openClips(const std::vector<std::filesystem::path>& urls)
{
    if (urls.empty()) {
        return;
    }
    const Settings settings = StoredSettings::current();
    std::vector<Project> opened;
    opened.reserve(urls.size());
    for (const auto& url : urls) {
        opened.emplace_back(storedPath(url), settings);
    }
    auto source = leaveFor(opened.front());
    clips_.replace(std::move(opened), 0);
    enter(std::move(source));
    fileURL_.reset();
    dirty_ = false;
    changed(Changes::all());
}

void Editor::addClips(const std::vector<std::filesystem::path>& urls)
{
    if (clips_.empty()) {
        openClips(urls);
        return;
    }
    std::vector<std::string> refused;
    for (const auto& url : urls) {
        const auto info = probed(url);
        if (!info || !info->hasVideo) {
            refused.push_back(PlainText::shownName(url.filename()));
            continue;
        }
        clips_.append(Project(storedPath(url), StoredSettings::current()));
    }
    dirty_ = true;
    changed(Changes::document);
    if (!refused.empty()) {
        throw UserFailure("These have no video picture: " + joined(refused) + ".");
    }
}

void Editor::showClip(int i)
{
    if (i == clips_.current() || i < 0 || i >= clips_.count()) {
        return;
    }
    stopPreview();
    const bool stoppedCamera = leaveCameraJob();
    // Each clip keeps its history in its place: only the index moves.
    auto source = leaveFor(clips_.at(i));
    clips_.show(i);
    enter(std::move(source));
    changed(Changes::all());
    if (stoppedCamera) {
        status("Stopped keeping drawings on the pitch: another clip was opened.");
    }
}

bool Editor::leaveCameraJob()
{
    if (!jobs_.followingCamera()) {
        return false;
    }
    const Uuid id = jobs_.followingCamera()->pause;
    jobs_.stopCamera();
    // Rows found for a clip not shown would arrive where the coach can
    // neither see nor undo them in context: the pause is left as not
    // staying on the pitch, one undo step of its own clip.
    const auto& pauses = project()->pauses;
    const auto pause = std::find_if(pauses.begin(), pauses.end(), [&](const Pause& p) { return p.id == id; });
    if (pause != pauses.end() && pause->stickFor != 0) {
        const std::size_t pi = std::size_t(pause - pauses.begin());
        mutate(std::nullopt, [&](Project& project) { project.pauses[pi].stickFor = 0; });
    }
    return true;
}

void Editor::removeClip(int i)
{
    if (clips_.count() < 2 || i < 0 || i >= clips_.count()) {
        return;
    }
    if (i == clips_.current()) {
        // The next clip becomes live, else the one before; its video is
        // opened before the list changes, so that a clip that cannot be read
        // leaves everything as it was.
        const int next = i + 1 < clips_.count() ? i + 1 : i - 1;
        auto source = leaveFor(clips_.at(next));
        clips_.show(std::min(next, i), i);
        enter(std::move(source));
    } else {
        clips_.remove(i);
    }
    dirty_ = true;
    changed(Changes::all());
}

void Editor::moveClip(int i, int by)
{
    const int j = i + by;
    const int count = clips_.count();
    if (i < 0 || j < 0 || i >= count || j >= count) {
        return;
    }
    clips_.swap(i, j);
    dirty_ = true;
    changed(Changes::document);
}
