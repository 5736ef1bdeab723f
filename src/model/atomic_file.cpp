/*
 * Replaces a file in one step: the bytes go into a new file beside it, are flushed to disk and
 * only then renamed over the name, so a reader finds the old contents or the new, not a mixture. A
 * system call that fails after the temporary is made removes it before throwing.
 */
#include "model/atomic_file.h"

#include "model/failure.h"
#include "model/uuid.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, int error)
{
    throw Exporter::Failure("Couldn't save \"" + file.string() + "\" (" + std::strerror(error) + ").");
}

} // namespace

void AtomicFile::write(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // A fresh name beside the target, so the final rename stays on one file system.
    // Opening with O_EXCL and mode 0666 lets the umask set the permissions as for
    // any new file.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = (folder / ("." + file.filename().string() + "." + Uuid::make().string() + ".tmp")).string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is tried again, four attempts in all.
        if (fd < 0 && (errno != EEXIST || attempt >= 3)) fail(file, errno);
    }

    // Takes the error as an argument because close and unlink may overwrite errno.
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(file, error);
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(errno);
        }
        // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) abandon(errno);
    // Not sent through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(file, error);
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(file, error);
    }
}
