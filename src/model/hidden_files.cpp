#include "model/hidden_files.h"

#include "model/failure.h"
#include "model/uuid.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HiddenFiles {

namespace fs = std::filesystem;

namespace {

// Seconds without a write after which an unmarked hidden file is taken
// for one whose writer is gone.
constexpr std::time_t idleSeconds = 60;

// The extensions hidden files are written with.
constexpr std::string_view extensions[] = {".mp4", ".m4a"};

bool ownName(const std::string& name)
{
    // "." + 36 characters of UUID + extension.
    constexpr std::size_t uuidLength = 36;
    if (name.size() < 1 + uuidLength || name[0] != '.')
        return false;
    const std::string_view rest = std::string_view(name).substr(1 + uuidLength);
    bool known = false;
    for (const std::string_view extension : extensions)
        known = known || rest == extension;
    return known && Uuid::parse(name.substr(1, uuidLength)).has_value();
}

[[noreturn]] void fail(const std::string& sentence, int error)
{
    throw Exporter::Failure(sentence + " (" + std::strerror(error) + ").");
}

} // namespace

std::optional<std::string> refusal(const fs::path& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return std::nullopt;  // nothing there yet, or the write itself will say why
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "it is a device or a pipe, not a file";
    return std::nullopt;
}

File::File(const fs::path& folder, std::string_view extension, const std::string& sentence)
{
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (int attempt = 0; lock_ < 0; ++attempt) {
        path_ = where / ("." + Uuid::make().string() + std::string(extension));
        lock_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (lock_ < 0) {
            if (errno != EEXIST || attempt >= 3)
                fail(sentence, errno);
            continue;
        }
        // The lock is the mark of a living writer; it goes with the process.
        // A sweep may have taken the file between its making and the lock:
        // then the name is made again.
        struct stat held {}, named {};
        if (::flock(lock_, LOCK_EX | LOCK_NB) != 0 || ::fstat(lock_, &held) != 0
            || ::stat(path_.c_str(), &named) != 0 || held.st_ino != named.st_ino) {
            const int error = errno;
            ::close(lock_);
            lock_ = -1;
            if (attempt >= 3)
                fail(sentence, error);
        }
    }
}

void File::hold()
{
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;  // gone already: the move into place will say so
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    ::close(lock_);
    lock_ = fd;
}

File::~File()
{
    if (!moved_)
        ::unlink(path_.c_str());
    ::close(lock_);
}

void File::moveInto(const fs::path& target, const std::string& sentence)
{
    if (const auto why = refusal(target))
        throw Exporter::Failure(sentence + " (" + *why + ").");
    if (std::rename(path_.c_str(), target.c_str()) != 0)
        fail(sentence, errno);
    moved_ = true;
}

void sweep(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    if (error)
        return;  // the write that follows will say what is wrong with the folder
    for (const fs::directory_entry& entry : entries) {
        if (!ownName(entry.path().filename().string()))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Held by nobody and left alone for a while: its writer is gone. (A
        // writer that has just replaced its file has not marked it yet.)
        const bool idle = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            && std::time(nullptr) - info.st_mtime > idleSeconds;
        if (idle && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

} // namespace HiddenFiles
