#include "export/package.h"

#include "export/freeze_json.h"
#include "export/work_files.h"
#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/files/atomic_file.h"
#include "platform/files/xdg_folders.h"
#include "platform/media/error.h"
#include "platform/media/info.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include <fcntl.h>

namespace Exporter {

namespace {

namespace fs = std::filesystem;

std::string isoUtc(long long seconds)
{
    const std::time_t time = std::time_t(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The folder appears under its name in one step, and never over another.
void publish(const fs::path& built, const fs::path& folder)
{
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    const int error = errno;
    if (error == EEXIST || error == ENOTEMPTY) {
        throw UserFailure("A folder named \"" + PlainText::shownName(folder.filename())
                          + "\" is already there; choose another name.");
    }
    throw UserFailure("Couldn't name the clip folder (" + std::generic_category().message(error) + ").");
}

} // namespace

fs::path brenvikLibrary()
{
    if (const char* dir = std::getenv("BRENVIK_CLIPS_DIR"); dir != nullptr && *dir != '\0') {
        return fs::path(dir);
    }
    return XdgFolders::dataHome() / "Brenvik" / "Clips";
}

std::string playlistJson(const std::string& name, long long madeUtcSeconds, const std::vector<PlaylistClip>& clips)
{
    // The library's objects keep their keys sorted, as the meeting
    // application expects them.
    nlohmann::json list = nlohmann::json::array();
    for (const PlaylistClip& clip : clips) {
        if (!std::isfinite(clip.duration)) {
            throw UserFailure("Couldn't write the playlist: the length of " + PlainText::shownName(clip.file)
                              + " couldn't be read.");
        }
        nlohmann::json freezes = nlohmann::json::array();
        for (const Freeze& freeze : clip.freezes) {
            freezes.push_back(ExportJson::write(freeze));
        }
        list.push_back(
            {{"title", clip.title}, {"file", clip.file}, {"duration", clip.duration}, {"freezes", std::move(freezes)}});
    }
    const nlohmann::json playlist{
        {"version", 1}, {"name", name}, {"made", isoUtc(madeUtcSeconds)}, {"clips", std::move(list)}};
    // Clip titles come from file names, which need not be valid UTF-8.
    return playlist.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void sendToBrenvik(const std::vector<Project>& projects, const std::string& name, const fs::path& given,
                   const ClipProgress& progress, std::stop_token stop)
{
    const fs::path folder = given.has_filename() ? given : given.parent_path(); // "…/Saturday/" names Saturday
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    // What the coach asked for is the clip folder, whatever the working
    // folder it is built in: a place where it can't be made is named so.
    const std::string cantMake = "Couldn't make the clip folder in " + PlainText::shownName(parent);
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) {
        throw UserFailure(cantMake + " (" + error.message() + ").");
    }
    if (fs::exists(folder, error)) {
        throw UserFailure("A folder named \"" + PlainText::shownName(folder.filename())
                          + "\" is already there; choose another name.");
    }
    // Built under a hidden name of its own, so a failure removes only what
    // this send wrote and the meeting application never sees half a package.
    WorkFolder built(parent, HiddenFiles::sendFolderPrefix, cantMake);

    std::vector<PlaylistClip> clips;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Project& project = projects[i];
        PlaylistClip clip;
        // The playlist is JSON, whose text is UTF-8; a clip named in Latin-1
        // is listed and written under one name, each stray byte as U+FFFD,
        // so the file the playlist names is the one in the folder.
        clip.title = PlainText::validUtf8(project.clipURL().stem().string());
        char number[24];
        std::snprintf(number, sizeof number, "%02zu ", i + 1);
        clip.file = number + safeFileName(clip.title, longestName - std::strlen(number) - 4) + ".mp4";
        const fs::path video = built.path() / clip.file;
        const int index = int(i);
        clip.freezes = exportClip(
            project, video,
            [&progress, index](double fraction) {
                if (progress) {
                    progress(index, fraction);
                }
            },
            stop);
        try {
            clip.duration = media::probe(video).duration;
        } catch (const media::Error& failure) {
            throw UserFailure(
                described("Couldn't read the exported " + PlainText::shownName(clip.file) + " back", failure));
        }
        clips.push_back(std::move(clip));
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    AtomicFile::write(built.path() / "playlist.json", playlistJson(name, now.count(), clips));
    throwIfStopped(stop);
    publish(built.path(), folder);
    built.keep();
}

} // namespace Exporter
