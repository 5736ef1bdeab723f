#include "platform/files/hidden_files.h"

#include "model/user_failure.h"
#include "model/uuid.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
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

// The extensions hidden files are written with: videos and sound of exports
// and samples, and the text of saves.
constexpr std::string_view extensions[] = {".mp4", ".m4a", ".tmp"};

bool ownName(const std::string& name)
{
    // "." + 36 characters of UUID + extension.
    constexpr std::size_t uuidLength = 36;
    if (name.empty() || name[0] != '.') return false;
    for (const std::string_view extension : extensions) {
        if (name.size() < 1 + uuidLength + extension.size() || !name.ends_with(extension)) continue;
        const std::size_t uuidStart = name.size() - extension.size() - uuidLength;
        if (!Uuid::parse(name.substr(uuidStart, uuidLength))) continue;
        // Saves of earlier versions put the target's name in front,
        // ".<name>.<UUID>.tmp", which a long name could not afford.
        return uuidStart == 1 || (extension == ".tmp" && name[uuidStart - 1] == '.');
    }
    return false;
}

// The working files of this process, by path, in a table that a signal
// handler can read: a slot is free, being filled, held, or taken by the
// handler (and then never used again).
enum SlotState : int { freeSlot, fillingSlot, heldSlot, takenSlot };
struct Slot {
    std::atomic<int> state{freeSlot};
    bool folder = false; // a flat folder of working files, removed with them
    char path[PATH_MAX];
};
constexpr std::size_t slotCount = 64;
Slot slots[slotCount];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the table without locks");

// The slot now holding `path`, or -1 when the table is full or the path too
// long: such a file is left to the next sweep.
int enlist(const fs::path& path, bool folder = false)
{
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (slots[i].state.compare_exchange_strong(expected, fillingSlot)) {
            std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
            slots[i].folder = folder;
            slots[i].state.store(heldSlot);
            return int(i);
        }
    }
    return -1;
}

void release(int slot)
{
    if (slot < 0) return;
    int expected = heldSlot;
    slots[std::size_t(slot)].state.compare_exchange_strong(expected, freeSlot);
}

// Calls `each` with the name of every entry of the open folder `fd` but
// "." and "..", with system calls alone. True when `each` said true for one.
template <typename Each> bool eachEntry(int fd, Each each)
{
    bool any = false;
    alignas(dirent64) char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            any = each(name) || any;
        }
    }
    return any;
}

// Empties the open flat folder `fd`. A link in it is removed, never
// followed; a folder in it is left, and with it the folder itself.
void emptyFolder(int fd)
{
    // Entries removed don't come back: read from the start until none is left.
    while (eachEntry(fd, [fd](const char* name) { return ::unlinkat(fd, name, 0) == 0; })) { }
}

// Empties a flat folder and removes it, with system calls alone.
void removeFolder(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    emptyFolder(fd);
    ::close(fd);
    ::rmdir(path);
}

bool idle(const struct stat& info) { return std::time(nullptr) - info.st_mtime > idleSeconds; }

bool ownFolderName(const std::string& name)
{
    constexpr std::size_t uuidLength = 36;
    for (const std::string_view prefix : {sendFolderPrefix, joinFolderPrefix}) {
        if (name.size() == prefix.size() + uuidLength && name.starts_with(prefix)
            && Uuid::parse(std::string_view(name).substr(prefix.size())))
            return true;
    }
    return false;
}

// Removes a folder of working files that no living writer holds and in
// which nothing was written for a while.
void sweepFolder(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info { };
    // A new folder is never taken, so its maker always gets its mark. A
    // writer on a file system without locks could not mark its folder:
    // the files it is still writing keep it too.
    const bool settled = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && idle(info)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && !eachEntry(fd, [fd](const char* name) {
                             struct stat entry { };
                             return ::fstatat(fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !idle(entry);
                         });
    if (settled) {
        emptyFolder(fd);
        ::rmdir(path.c_str());
    }
    ::close(fd);
}

// Only calls that are safe in a signal handler: the files of the writers
// cut short go, then their folders, then the signal does what it would have
// done.
extern "C" void removeAndStop(int signal)
{
    const int saved = errno;
    for (const bool folders : {false, true}) {
        for (Slot& slot : slots) {
            if (slot.folder != folders) continue;
            int expected = heldSlot;
            if (!slot.state.compare_exchange_strong(expected, takenSlot)) continue;
            if (folders)
                removeFolder(slot.path);
            else
                ::unlink(slot.path);
        }
    }
    errno = saved;
    ::raise(signal); // the handler was reset on entry; delivered once this returns
}

[[noreturn]] void fail(const std::string& sentence, int error)
{
    throw UserFailure(sentence + " (" + std::strerror(error) + ").");
}

} // namespace

std::optional<std::string> refusal(const fs::path& target)
{
    struct stat info { };
    if (::stat(target.c_str(), &info) != 0) return std::nullopt; // nothing there yet, or the write itself will say why
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is a device or a pipe, not a file";
    return std::nullopt;
}

File::File(const fs::path& folder, std::string_view extension, const std::string& sentence)
{
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (int attempt = 0; lock_ < 0; ++attempt) {
        path_ = where / ("." + Uuid::make().string() + std::string(extension));
        lock_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (lock_ < 0) {
            if (errno != EEXIST || attempt >= 3) fail(sentence, errno);
            continue;
        }
        slot_ = enlist(path_);
        // The lock is the mark of a living writer; it goes with the process.
        // A sweep may have taken the file between its making and the lock:
        // then the name is made again.
        struct stat held {
        }, named{};
        if (::flock(lock_, LOCK_EX | LOCK_NB) != 0 || ::fstat(lock_, &held) != 0 || ::stat(path_.c_str(), &named) != 0
            || held.st_ino != named.st_ino) {
            const int error = errno;
            ::close(lock_);
            lock_ = -1;
            release(slot_);
            slot_ = -1;
            if (attempt >= 3) fail(sentence, error);
        }
    }
}

Folder::Folder(const fs::path& parent, std::string_view prefix, const std::string& sentence)
{
    const fs::path where = parent.empty() ? fs::path(".") : parent;
    for (int attempt = 0; lock_ < 0; ++attempt) {
        path_ = where / (std::string(prefix) + Uuid::make().string());
        if (::mkdir(path_.c_str(), 0777) != 0) {
            if (errno != EEXIST || attempt >= 3) fail(sentence, errno);
            continue;
        }
        lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The lock is the mark of a living writer; it goes with the process.
        // A file system without locks leaves the folder unmarked, and its
        // sweeps can't take it either.
        if (lock_ < 0 || (::flock(lock_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
            const int error = errno;
            if (lock_ >= 0) ::close(lock_);
            lock_ = -1;
            ::rmdir(path_.c_str());
            if (attempt >= 3) fail(sentence, error);
        }
    }
}

Folder::~Folder() { ::close(lock_); }

void File::hold()
{
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return; // gone already: the move into place will say so
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    ::close(lock_);
    lock_ = fd;
}

File::~File()
{
    if (!moved_) ::unlink(path_.c_str());
    release(slot_);
    ::close(lock_);
}

void File::write(std::string_view bytes, const std::string& sentence)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(lock_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(sentence, errno);
        bytes.remove_prefix(std::size_t(n));
    }
    // A full disk or a lost network share may only say so now.
    if (::fsync(lock_) != 0) fail(sentence, errno);
}

void File::moveInto(const fs::path& target, const std::string& sentence)
{
    if (const auto why = refusal(target)) throw UserFailure(sentence + " (" + *why + ").");
    if (std::rename(path_.c_str(), target.c_str()) != 0) fail(sentence, errno);
    moved_ = true;
    release(slot_);
    slot_ = -1;
}

void sweep(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    if (error) return; // the write that follows will say what is wrong with the folder
    for (const fs::directory_entry& entry : entries) {
        if (ownFolderName(entry.path().filename().string())) {
            sweepFolder(entry.path());
            continue;
        }
        if (!ownName(entry.path().filename().string())) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info { };
        // Held by nobody and left alone for a while: its writer is gone. (A
        // writer that has just replaced its file has not marked it yet.)
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && idle(info) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

RemovedOnSignal::RemovedOnSignal(const fs::path& folder) : slot_(enlist(folder, true)) { }

RemovedOnSignal::~RemovedOnSignal() { release(); }

void RemovedOnSignal::release()
{
    HiddenFiles::release(slot_);
    slot_ = -1;
}

void removeOnSignals()
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current { };
        // Started with the signal ignored (nohup): it stays ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action { };
        action.sa_handler = removeAndStop;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace HiddenFiles
