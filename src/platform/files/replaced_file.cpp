#include "platform/files/replaced_file.h"

#include "model/user_failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ReplacedFile {

namespace fs = std::filesystem;

namespace {

// Links followed before a chain of them is taken for a loop, as the system does.
constexpr int mostLinks = 40;

// Read, write and run for owner, group and others: no set-id or sticky bit
// is carried over to a file this program wrote.
constexpr mode_t permissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

// Bytes read from the start of a file to tell text from a video or a
// picture: every container and picture format has binary fields in its
// first few dozen.
constexpr std::size_t textHead = 4096;

// Whether this process is in the group `group`.
bool member(gid_t group)
{
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(std::size_t(count), 0);
    const int read = ::getgroups(count, groups.data());
    return read > 0 && std::find(groups.begin(), groups.begin() + read, group) != groups.begin() + read;
}

// Whether the mode bits that apply to this process leave the file
// unwritable. Root is held to the owner's bit: the system would let it
// write anything, but a file the user set read-only is meant to stay.
bool readOnly(const struct stat& info)
{
    const uid_t user = ::geteuid();
    if (user == 0 || user == info.st_uid) return (info.st_mode & S_IWUSR) == 0;
    if (member(info.st_gid)) return (info.st_mode & S_IWGRP) == 0;
    return (info.st_mode & S_IWOTH) == 0;
}

// Bytes that follow a UTF-8 lead byte, or -1 when `c` can't lead.
int followers(unsigned char c)
{
    if (c < 0x80) return 0;
    if (c >= 0xC2 && c <= 0xDF) return 1;
    if (c >= 0xE0 && c <= 0xEF) return 2;
    if (c >= 0xF0 && c <= 0xF4) return 3;
    return -1;
}

// A control character that text does not hold: all of U+0000 to U+001F but
// tabs, line and page breaks.
bool control(unsigned c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f'; }

// Whether `head`, the first bytes of a file (all of it when `whole`), reads
// as UTF-8 text without control characters. A character cut by the end of a
// part read counts as text.
bool isText(const unsigned char* head, std::size_t size, bool whole)
{
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = head[i];
        if (control(c)) return false;
        const int more = followers(c);
        if (more < 0) return false;
        for (int k = 1; k <= more; ++k) {
            if (i + std::size_t(k) >= size) return !whole;
            if ((head[i + std::size_t(k)] & 0xC0) != 0x80) return false;
        }
        i += std::size_t(more) + 1;
    }
    return true;
}

// Whether `head` reads as UTF-16 text in one byte order, a byte-order mark
// or none before it: no control characters, surrogates only in pairs, and
// never U+FFFE, which is a mark read in the wrong order. Videos and
// pictures fail within their first few dozen bytes, whose lengths and
// counts read as control characters or lone surrogates.
bool isUtf16Text(const unsigned char* head, std::size_t size, bool whole, bool bigEndian)
{
    if (whole && size % 2 != 0) return false;
    bool pairOpen = false;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const unsigned unit = bigEndian ? unsigned(head[i]) << 8 | head[i + 1] : unsigned(head[i + 1]) << 8 | head[i];
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (low != pairOpen || control(unit) || unit == 0xFFFE || unit == 0xFFFF) return false;
        pairOpen = unit >= 0xD800 && unit <= 0xDBFF;
    }
    return !(whole && pairOpen);
}

// Whether `head` reads as text of one byte a character, such as Latin-1 or
// Windows-1252: no control characters among bytes below 0x80.
bool isSingleByteText(const unsigned char* head, std::size_t size)
{
    return std::none_of(head, head + size, [](unsigned char c) { return control(c); });
}

// What a file starts with, as far as a save cares.
enum class Head {
    utf8Text, // or unreadable: the write says what is wrong
    otherText,
    data,
};

// What the plain file at `target` starts with.
Head headOf(const fs::path& target)
{
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Head::utf8Text;
    unsigned char head[textHead];
    ssize_t n;
    do {
        n = ::pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return Head::utf8Text;
    const auto size = std::size_t(n);
    const bool whole = size < sizeof head;
    if (isText(head, size, whole)) return Head::utf8Text;
    const bool text =
        isUtf16Text(head, size, whole, false) || isUtf16Text(head, size, whole, true) || isSingleByteText(head, size);
    return text ? Head::otherText : Head::data;
}

} // namespace

fs::path through(const fs::path& file, const std::string& sentence)
{
    fs::path target = file;
    for (int links = 0; links < mostLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
        const fs::path to = fs::read_symlink(target, error);
        if (error) return target; // the write that follows says what is wrong
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    throw UserFailure(sentence + " (" + std::strerror(ELOOP) + ").");
}

bool sameFile(const fs::path& a, const fs::path& b)
{
    struct stat one { };
    struct stat other { };
    return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &other) == 0 && one.st_dev == other.st_dev
        && one.st_ino == other.st_ino;
}

std::optional<std::string> refusal(const fs::path& target, const Kept& kept)
{
    struct stat info { };
    if (::stat(target.c_str(), &info) != 0) return std::nullopt; // nothing there yet, or the write itself will say why
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is a device or a pipe, not a file";
    for (const fs::path& source : kept.sources) {
        if (sameFile(source, target)) return "it is one of this project's clips";
    }
    if (readOnly(info)) return "it is read-only";
    if (!kept.textOnly) return std::nullopt;
    switch (headOf(target)) {
    case Head::utf8Text:
        return std::nullopt;
    case Head::otherText:
        return "it is text that isn't UTF-8, so not a project";
    case Head::data:
        return "it is a video, a picture or other data, not a project";
    }
    return std::nullopt;
}

void takePermissionsOf(int fd, const fs::path& target)
{
    struct stat old { };
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    [[maybe_unused]] const int set = ::fchmod(fd, old.st_mode & permissionBits);
}

void takeModeOf(int fd, const fs::path& target)
{
    struct stat old { };
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    // Owner and group first, since changing them clears set-id bits. Where
    // the owner can't be kept (not root), the group may still be.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int kept = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    [[maybe_unused]] const int set = ::fchmod(fd, old.st_mode & permissionBits);
}

} // namespace ReplacedFile
