#include "export/work_files.h"

#include "model/failure.h"
#include "model/uuid.h"

#include <system_error>

namespace Exporter {

namespace fs = std::filesystem;

std::string described(const std::string& sentence, const std::exception& error, const char* unknown)
{
    const std::string detail = error.what();
    return sentence + " (" + (detail.empty() ? unknown : detail) + ").";
}

bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

WorkFiles::WorkFiles(fs::path folder) : folder_(std::move(folder)) {}

WorkFiles::~WorkFiles()
{
    for (const fs::path& file : files_) {
        std::error_code ignored;  // never created, or already moved into place
        fs::remove(file, ignored);
    }
}

fs::path WorkFiles::make()
{
    files_.push_back(folder_ / ("." + Uuid::make().string() + ".mp4"));
    return files_.back();
}

void WorkFiles::moveInto(const fs::path& file, const fs::path& target, const std::string& sentence)
{
    std::error_code error;
    fs::rename(file, target, error);
    if (error) {
        throw Failure(sentence + " (" + error.message() + ").");
    }
}

WorkFolder::WorkFolder(fs::path path) : path_(std::move(path))
{
    std::error_code error;
    fs::create_directories(path_, error);
    if (error) {
        throw Failure("Couldn't make a working folder for the export (" + error.message() + ").");
    }
}

WorkFolder::~WorkFolder()
{
    if (!kept_) {
        std::error_code ignored;  // what cannot be removed is left to the system's clean-up
        fs::remove_all(path_, ignored);
    }
}

} // namespace Exporter
