/*
 * Owns the hidden files and folders an export builds its result in. Both classes sweep the folder
 * they work in before making anything there. WorkFiles hands out paths and finds its file objects
 * by them again; WorkFolder deletes its folder at the end unless keep() was called.
 */
#include "export/work_files.h"

#include "model/user_failure.h"

#include <system_error>

namespace Exporter {

namespace fs = std::filesystem;

std::string described(const std::string& sentence, const std::exception& error, const char* unknown)
{
    const std::string detail = error.what();
    return sentence + " (" + (detail.empty() ? unknown : detail) + ").";
}

WorkFiles::WorkFiles(fs::path folder) : folder_(std::move(folder)) { HiddenFiles::sweep(folder_); }

WorkFiles::~WorkFiles() = default;

fs::path WorkFiles::make()
{
    // Held by pointer, so a growing list never moves a file object.
    files_.push_back(std::make_unique<HiddenFiles::File>(folder_, ".mp4", "Couldn't write the export"));
    return files_.back()->path();
}

HiddenFiles::File& WorkFiles::find(const fs::path& file)
{
    // Paths are compared as written, so callers must pass the one make() returned, not another
    // spelling of it.
    for (const auto& made : files_) {
        if (made->path() == file) {
            return *made;
        }
    }
    throw UserFailure("The export lost track of its working file.");
}

void WorkFiles::hold(const fs::path& file) { find(file).hold(); }

void WorkFiles::moveInto(const fs::path& file, const fs::path& target, const std::string& sentence,
                         const ReplacedFile::Kept& kept)
{
    find(file).moveInto(target, sentence, kept);
}

namespace {

// `parent`, made when missing and rid of what killed exports left in it.
const fs::path& swept(const fs::path& parent, const std::string& sentence)
{
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) {
        throw UserFailure(sentence + " (" + error.message() + ").");
    }
    HiddenFiles::sweep(parent);
    return parent;
}

} // namespace

// swept runs inside the initialiser because the parent must exist before folder_ is made in it.
WorkFolder::WorkFolder(const fs::path& parent, std::string_view prefix, const std::string& sentence)
    : folder_(swept(parent, sentence), prefix, sentence)
{
}

WorkFolder::~WorkFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!kept_) {
        std::error_code ignored; // what cannot be removed is left to the system's clean-up
        fs::remove_all(path(), ignored);
    }
}

} // namespace Exporter
