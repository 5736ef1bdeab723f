#include "platform/files/document_file.h"

#include "model/plain_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentFile {

namespace {

using DocumentText::Unreadable;
using Problem = Unreadable::Problem;

[[noreturn]] void refuse(Problem problem, const std::filesystem::path& file, const std::string& detail)
{
    throw Unreadable(problem, detail, "Couldn't read \"" + PlainText::shownName(file) + "\" (" + detail + ").");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string read(const std::filesystem::path& file, std::int64_t limit)
{
    // Opened without waiting, so a pipe with no writer can be refused
    // instead of blocking; the checks are made on what was opened.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) refuse(Problem::open, file, std::strerror(errno));
    const Descriptor closing(fd);
    struct stat info { };
    if (::fstat(fd, &info) != 0) refuse(Problem::open, file, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) refuse(Problem::folder, file, "it is a folder");
    if (!S_ISREG(info.st_mode)) refuse(Problem::device, file, "it is a device or a pipe");
    const auto tooLarge = [&] {
        refuse(Problem::tooLarge, file, "it is larger than " + std::to_string(limit >> 20) + " MB");
    };
    if (info.st_size > limit) tooLarge();

    // The size may change while the file is read: read to its end, but never
    // past the limit.
    std::string bytes;
    bytes.resize(std::size_t(info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (std::int64_t(filled) > limit) tooLarge();
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, std::size_t(limit) + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refuse(Problem::read, file, std::strerror(errno));
        if (n == 0) break;
        filled += std::size_t(n);
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace DocumentFile
