#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

namespace support {

// Runs `work` in a child process and returns how the child ended (waitpid's
// status), so a test can kill, stop or crash the child and look at what it left.
inline int inChild(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Sets the times of a file, a folder or a link itself two minutes back: what
// a killed program left looks abandoned to a sweep without waiting a minute.
inline void makeOld(const std::filesystem::path& path)
{
    const timespec old{std::time(nullptr) - 120, 0};
    const timespec times[2]{old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

} // namespace support
