/*
 * Turns a list of projects into finished videos, one per clip or all joined into one file. Both
 * ways run exportClip on the clips in order; the joined way writes temporary parts and passes them
 * to the join step, which can also be called by itself. Targets are checked against the source
 * clips before the first frame is written, and media errors come out as UserFailure with a
 * sentence for the user.
 */
#include "export/export_all.h"

#include "export/work_files.h"
#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/files/replaced_file.h"
#include "platform/media/error.h"
#include "platform/media/info.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Exporter {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view exportedSuffix = " (Brenvik Vell)";

// The case-blind form in which two names count as one: canonical Unicode
// composition, lower case.
std::string foldedName(const std::string& name)
{
    // Makes a key for comparing only, never a file name: an accented letter stored as one code
    // point or as letter plus accent gives the same key.
    return QString::fromStdString(name).normalized(QString::NormalizationForm_C).toLower().toStdString();
}

// Refuses an export whose file would replace one of the clips it is made from.
void refuseClipTargets(const std::vector<Project>& projects, const std::vector<fs::path>& targets)
{
    // Compares each target with all the clips, not just its own: the first export could otherwise
    // overwrite a clip that a later one still has to read.
    for (const fs::path& target : targets) {
        for (const Project& project : projects) {
            if (ReplacedFile::sameFile(project.clipURL(), target)) {
                throw UserFailure("The export can't replace the clip it is made from; choose another file.");
            }
        }
    }
}

} // namespace

// Works on UTF-8 bytes; the other multi-byte characters match none of the tests and pass through
// whole. "../a:b" becomes "-a-b", and a name of dots alone comes out empty.
std::string safeFileName(std::string_view name, std::size_t limit)
{
    std::string safe;
    safe.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) {
            continue;
        }
        // U+0080 to U+009F, the second block of control characters.
        if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80
            && static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            // Skips the second byte too, which would otherwise stay behind as broken UTF-8.
            ++i;
            continue;
        }
        if (c == '/' || c == ':') {
            safe += '-';
        } else if (c == '.' && safe.empty()) {
            continue; // a leading dot would hide the file
        } else {
            safe += char(c);
        }
    }
    return PlainText::cut(safe, limit);
}

std::string exportName(const Project& project, std::set<std::string>& used)
{
    const std::string base = project.clipURL().stem().string();
    for (int n = 1;; ++n) {
        // Named rather than a temporary: GCC 12 wrongly warns (-Wrestrict) on "literal" + std::string&&.
        const std::string count = std::to_string(n);
        const std::string number = n == 1 ? std::string() : " " + count;
        const std::string tail = std::string(exportedSuffix) + number;
        // The tail and the 4 bytes of ".mp4" come off the limit first, so only the clip's name is
        // shortened: the 15-byte suffix leaves it 235 bytes, and with " 2" added 233.
        const std::string stem = safeFileName(base, longestName - tail.size() - 4) + tail;
        // The insert both tests the name and claims it; when it is taken, the next number is
        // tried.
        if (used.insert(foldedName(stem)).second) {
            return stem + ".mp4";
        }
    }
}

media::JoinKind join(const std::vector<fs::path>& files, const fs::path& target, const Progress& progress,
                     std::stop_token stop)
{
    if (files.empty()) {
        throw UserFailure("Couldn't join the clips into one video.");
    }
    // Every input is probed before any work starts, so an unreadable one is reported by name at
    // once.
    for (const fs::path& file : files) {
        if (ReplacedFile::sameFile(file, target)) {
            throw UserFailure("The joined video can't replace one of the videos it is made from; choose another file.");
        }
        const std::string name = PlainText::shownName(file.filename());
        media::Info info;
        try {
            info = media::probe(file);
        } catch (const media::Error& error) {
            throw UserFailure(described("Couldn't read " + name, error, "unknown format"));
        }
        if (!info.hasVideo) {
            throw UserFailure(name + " has no picture.");
        }
    }
    throwIfStopped(stop);
    const std::string sentence = "Couldn't save the joined video there";
    ReplacedFile::Kept kept;
    kept.sources = files;
    const fs::path written = ReplacedFile::through(target, sentence);
    if (const auto why = ReplacedFile::refusal(written, kept)) {
        throw UserFailure(sentence + " (" + *why + ").");
    }
    // The work file goes beside the resolved target, so the finished video only has to move within
    // one folder.
    WorkFiles work(written.parent_path());
    const fs::path joined = work.make();
    media::JoinKind kind;
    try {
        kind = media::join(files, joined, [&](double fraction) {
            // Throwing from the progress callback is how a stop interrupts a join under way.
            throwIfStopped(stop);
            if (progress) {
                // Held at 0.99 because the file still has to be moved into place; 1.0 follows
                // that.
                progress(std::min(fraction, 0.99));
            }
        });
    } catch (const media::Error& error) {
        throw UserFailure(described("Couldn't join the clips into one video", error));
    }
    throwIfStopped(stop);
    work.moveInto(joined, written, sentence, kept);
    if (progress) {
        progress(1.0);
    }
    return kind;
}

std::vector<fs::path> exportAll(const std::vector<Project>& projects, const std::optional<fs::path>& folder,
                                const std::optional<fs::path>& joined, const ClipProgress& progress,
                                std::stop_token stop)
{
    const auto clipProgress = [&](int clip) -> Progress {
        if (!progress) {
            return {};
        }
        // Holds the caller's callback by reference, which is valid only while exportAll runs.
        return [&progress, clip](double fraction) { progress(clip, fraction); };
    };
    const int count = int(projects.size());

    if (joined) {
        refuseClipTargets(projects, {*joined});
        // Has to outlive the join below, which reads the parts from this folder.
        const WorkFolder work(fs::temp_directory_path(), HiddenFiles::joinFolderPrefix);
        std::vector<fs::path> parts;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%03d.mp4", i);
            parts.push_back(work.path() / name);
            exportClip(projects[std::size_t(i)], parts.back(), clipProgress(i), stop);
        }
        if (progress) {
            // With three clips the exports report 0 to 2, and the join then reports 3.
            progress(count, 0);
        }
        join(parts, *joined, clipProgress(count), stop);
        return {*joined};
    }

    if (!folder) {
        throw std::invalid_argument("exportAll needs a folder or a joined target");
    }
    std::set<std::string> used;
    std::vector<fs::path> targets;
    targets.reserve(projects.size());
    for (const Project& project : projects) {
        targets.push_back(*folder / exportName(project, used));
    }
    // All names are settled before this check, so a clash with the last clip is refused before the
    // first export.
    refuseClipTargets(projects, targets);
    for (int i = 0; i < count; ++i) {
        exportClip(projects[std::size_t(i)], targets[std::size_t(i)], clipProgress(i), stop);
    }
    return targets;
}

} // namespace Exporter
