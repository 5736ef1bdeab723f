#pragma once
// A disk that fills up part way through a write: the write runs in a child
// process whose files may grow to a few bytes only, so the file system refuses
// the rest as a full disk would.

#include "model/user_failure.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace FullDisk {

// How many bytes a file may hold in the child: less than any file the tests save.
inline constexpr rlim_t room = 16;

enum class Outcome { refused, wrote, crashed };

// Runs `write` in the child and says whether it threw UserFailure,
// returned as if all was written, or did not get that far.
inline Outcome write(const std::function<void()>& write)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Past the limit a write then fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{room, room};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(3);
        int code = 1;
        try {
            write();
        } catch (const UserFailure&) {
            code = 0;
        }
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Outcome::crashed;
    switch (WEXITSTATUS(status)) {
    case 0:
        return Outcome::refused;
    case 1:
        return Outcome::wrote;
    default:
        return Outcome::crashed;
    }
}

} // namespace FullDisk
