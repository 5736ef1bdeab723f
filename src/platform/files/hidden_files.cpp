#include "platform/files/hidden_files.h"

#include "model/user_failure.h"
#include "model/uuid.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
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

constexpr std::size_t uuidLength = 36;

// A UUID as this program writes it, in capitals: another program's
// ".<uuid>.tmp" in lower case is not ours, however idle.
bool ownUuid(std::string_view text)
{
    const std::optional<Uuid> uuid = Uuid::parse(text);
    return uuid && uuid->string() == text;
}

// The extension of a hidden file of ours, "." + a UUID + the extension and
// nothing else, or nothing. (Other programs name their own hidden files
// after a UUID too, and a ".<name>.<UUID>.tmp" is one of theirs.)
std::optional<std::string_view> ownName(std::string_view name)
{
    for (const std::string_view extension : extensions) {
        if (name.size() == 1 + uuidLength + extension.size() && name[0] == '.' && name.ends_with(extension)
            && ownUuid(name.substr(1, uuidLength)))
            return extension;
    }
    return std::nullopt;
}

// Whether the open file `fd` holds what this program writes under a name
// ending in `extension`: nothing yet, or a video's or sound's first box,
// a JSON object, a PNG or a JPEG picture.
bool shapedAsOurs(int fd, std::string_view extension)
{
    char head[8] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n == 0) return true;
    if (n < 0) return false;
    const std::string_view start(head, std::size_t(n));
    if (extension == ".mp4" || extension == ".m4a") return start.size() == 8 && start.substr(4) == "ftyp";
    if (start[0] == '{') return extension == ".tmp" || extension == ".json";
    return extension == ".tmp" && (start.starts_with("\x89PNG") || start.starts_with("\xFF\xD8\xFF"));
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

// A plain file of this user, shaped as ours, that nobody has written to for
// a while. Its writer may still be alive: the caller tells by the lock.
bool abandoned(int fd, const struct stat& info, std::string_view extension)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && idle(info) && shapedAsOurs(fd, extension);
}

// The extensions of what our folders of working files hold: the clips and
// the playlist of a send, the parts of a join, and the hidden files of both.
constexpr std::string_view folderExtensions[] = {".mp4", ".m4a", ".json", ".tmp"};

// Whether the entry `name` of the open folder `fd` is a file of ours that
// nobody has written to for a while. A link of this user's is taken too: it
// is removed, never followed.
bool abandonedEntry(int fd, const char* name)
{
    struct stat link { };
    if (::fstatat(fd, name, &link, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(link.st_mode)) return link.st_uid == ::geteuid() && idle(link);
    const std::string_view text(name);
    const auto extension = std::find_if(std::begin(folderExtensions), std::end(folderExtensions),
                                        [&](std::string_view e) { return text.ends_with(e); });
    if (extension == std::end(folderExtensions)) return false;
    const int entry = ::openat(fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (entry < 0) return false;
    struct stat info { };
    const bool ours = ::fstat(entry, &info) == 0 && abandoned(entry, info, *extension);
    ::close(entry);
    return ours;
}

// Whether `folder` is the temporary folder, where joins make their folders.
bool isTemporaryFolder(const fs::path& folder)
{
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    return !error && fs::equivalent(folder, temporary, error);
}

// The prefix of a folder of working files made in `folder`, a UUID
// following and nothing else: a send's beside its package anywhere, a
// join's only in the temporary folder.
bool ownFolderName(std::string_view name, bool temporary)
{
    for (const std::string_view prefix : {sendFolderPrefix, joinFolderPrefix}) {
        if (prefix == joinFolderPrefix && !temporary) continue;
        if (name.size() == prefix.size() + uuidLength && name.starts_with(prefix)
            && ownUuid(name.substr(prefix.size())))
            return true;
    }
    return false;
}

// Removes a folder of working files that no living writer holds, that is
// this user's, holds files of ours alone (ours are flat) and in which nothing
// was written for a while.
void sweepFolder(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info { };
    // A new folder is never taken, so its maker always gets its mark. A
    // writer on a file system without locks could not mark its folder:
    // the files it is still writing keep it too.
    const bool settled = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && idle(info)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && !eachEntry(fd, [fd](const char* name) { return !abandonedEntry(fd, name); });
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

File::File(const fs::path& folder, std::string_view extension, const std::string& sentence)
{
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (int attempt = 0; lock_ < 0; ++attempt) {
        // Named rather than a temporary: GCC 12 wrongly warns (-Wrestrict) on "literal" + std::string&&.
        const std::string id = Uuid::make().string();
        path_ = where / ("." + id + std::string(extension));
        // Listed before it is made: a signal arriving between the two would
        // otherwise leave the file behind.
        slot_ = enlist(path_);
        lock_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (lock_ < 0) {
            const int error = errno;
            release(slot_);
            slot_ = -1;
            if (error != EEXIST || attempt >= 3) fail(sentence, error);
            continue;
        }
        // The lock is the mark of a living writer; it goes with the process.
        // A file system without locks (ENOLCK on some network shares) can't
        // mark it: it is written all the same, and a sweep, which can't lock
        // it either, never takes it. A sweep may have taken the file between
        // its making and the lock: then the name is made again.
        struct stat held {
        }, named{};
        const bool marked = ::flock(lock_, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK;
        const int error = errno;
        const bool same = ::fstat(lock_, &held) == 0 && ::stat(path_.c_str(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (!marked || !same) {
            // Still ours at the name: nothing is left behind for it.
            if (same) ::unlink(path_.c_str());
            ::close(lock_);
            lock_ = -1;
            release(slot_);
            slot_ = -1;
            if (attempt >= 3) fail(sentence, same ? error : ENOENT);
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

void File::takePermissionsOf(const fs::path& target) { ReplacedFile::takePermissionsOf(lock_, target); }

void File::moveInto(const fs::path& target, const std::string& sentence, const ReplacedFile::Kept& kept)
{
    if (const auto why = ReplacedFile::refusal(target, kept)) throw UserFailure(sentence + " (" + *why + ").");
    // The file now at the name: a writer may have replaced the one made here.
    if (const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
        ReplacedFile::takeModeOf(fd, target);
        ::close(fd);
    }
    if (std::rename(path_.c_str(), target.c_str()) != 0) fail(sentence, errno);
    moved_ = true;
    release(slot_);
    slot_ = -1;
}

void sweep(const fs::path& folder)
{
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    std::error_code error;
    fs::directory_iterator entries(where, error);
    if (error) return; // the write that follows will say what is wrong with the folder
    const bool temporary = isTemporaryFolder(where);
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (ownFolderName(name, temporary)) {
            sweepFolder(entry.path());
            continue;
        }
        const auto extension = ownName(name);
        if (!extension) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info { };
        // Held by nobody and left alone for a while: its writer is gone.
        // What can't be locked (a file system without locks) is never taken.
        if (::fstat(fd, &info) == 0 && abandoned(fd, info, *extension) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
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
