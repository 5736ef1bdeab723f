#pragma once

#include "platform/files/hidden_files.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Files and folders an export works in before its result is in place. Each
// is removed when its owner goes, however the export ends; a finished result
// is moved out first.
namespace Exporter {

// sentence + " (" + the error's description, or `unknown` when it has none + ")."
std::string described(const std::string& sentence, const std::exception& error, const char* unknown = "unknown error");

// Hidden files beside a target, for results that must appear whole or not at all.
// Those a killed export left in the folder are removed when it is taken.
class WorkFiles {
public:
    explicit WorkFiles(std::filesystem::path folder);
    ~WorkFiles();
    WorkFiles(const WorkFiles&) = delete;
    WorkFiles& operator=(const WorkFiles&) = delete;

    // A new hidden file ("." + UUID + ".mp4") in the folder, made empty and
    // marked as being written. Throws UserFailure when it can't be made.
    std::filesystem::path make();
    // Marks the file again after a writer replaced it with its own.
    void hold(const std::filesystem::path& file);
    // Renames a finished file over `target` (not a link: see
    // ReplacedFile::through) with the mode of the file it replaces, refusing
    // what ReplacedFile::refusal refuses with `kept`. Throws UserFailure
    // with `sentence` and the reason when it cannot.
    void moveInto(const std::filesystem::path& file, const std::filesystem::path& target, const std::string& sentence,
                  const ReplacedFile::Kept& kept);

private:
    HiddenFiles::File& find(const std::filesystem::path& file);

    std::filesystem::path folder_;
    std::vector<std::unique_ptr<HiddenFiles::File>> files_;
};

// A new folder, `prefix` (one of HiddenFiles' folder prefixes) + a UUID in
// `parent`, that is removed with everything in it when the owner goes, or
// when a signal stops the process. It holds files only. What a killed
// export or send left in `parent` is removed first.
class WorkFolder {
public:
    // Creates the folder (and missing parents); throws UserFailure with
    // `sentence` and the reason when it cannot.
    WorkFolder(const std::filesystem::path& parent, std::string_view prefix,
               const std::string& sentence = "Couldn't make a working folder for the export");
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    // The folder has been put to use elsewhere: it is no longer removed.
    void keep()
    {
        kept_ = true;
        onSignal_.release();
    }

private:
    HiddenFiles::Folder folder_;
    // Logout or Ctrl-C in the middle of the work take the folder along too.
    HiddenFiles::RemovedOnSignal onSignal_{folder_.path()};
    bool kept_ = false;
};

} // namespace Exporter
