#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

// Files and folders an export works in before its result is in place. Each
// is removed when its owner goes, however the export ends; a finished result
// is moved out first.
namespace Exporter {

// sentence + " (" + the error's description, or `unknown` when it has none + ")."
std::string described(const std::string& sentence, const std::exception& error,
                      const char* unknown = "unknown error");

// True when both paths name one existing file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Hidden files beside a target, for results that must appear whole or not at all.
class WorkFiles {
public:
    explicit WorkFiles(std::filesystem::path folder);
    ~WorkFiles();
    WorkFiles(const WorkFiles&) = delete;
    WorkFiles& operator=(const WorkFiles&) = delete;

    // A new hidden name ("." + UUID + ".mp4") in the folder; nothing is created.
    std::filesystem::path make();
    // Renames a finished file over `target`. Throws Exporter::Failure with
    // `sentence` and the system's reason when it cannot.
    void moveInto(const std::filesystem::path& file, const std::filesystem::path& target,
                  const std::string& sentence);

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> files_;
};

// A new folder that is removed with everything in it when the owner goes.
class WorkFolder {
public:
    // Creates the folder (and missing parents); throws Exporter::Failure
    // when it cannot.
    explicit WorkFolder(std::filesystem::path path);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder has been put to use elsewhere: it is no longer removed.
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

} // namespace Exporter
