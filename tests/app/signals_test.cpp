// The program stopped in the middle of writing a file, as logout, a closed
// terminal or kill -9 stop it.
#include "model/project_json.h"
#include "platform/files/project_file.h"
#include "support/processes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) { return support::freshFolder("signals", name); }

std::vector<fs::path> hiddenFiles(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with('.')) found.push_back(entry.path());
    }
    return found;
}

// Starts the program writing the sample clip into `folder`, waits until its
// working file is there, stops it with `signal` and says how it ended.
int stoppedWhileWriting(const fs::path& folder, int signal)
{
    const std::string target = (folder / "sample.mp4").string();
    std::vector<std::string> words{BV_PROGRAM, "--make-sample", target};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Whoever started the tests may have had these ignored (a shell's
    // background job ignores SIGINT); the program keeps what it is given.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t caught;
    ::sigemptyset(&caught);
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) ::sigaddset(&caught, s);
    ::posix_spawnattr_setsigdefault(&attributes, &caught);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, BV_PROGRAM, nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return -1;
    // The sample takes seconds to write; its working file appears at once.
    for (int i = 0; i < 600 && hiddenFiles(folder).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(hiddenFiles(folder).empty()) << "no working file appeared";
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

// Logout sends SIGTERM, a closed terminal SIGHUP, Ctrl-C SIGINT: the program
// takes its working file with it and stops as the signal says.
TEST(StoppedProgram, ASignalItCanCatchTakesItsWorkingFileAlong)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path folder = scratch("caught");
        const int status = stoppedWhileWriting(folder, signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// kill -9 leaves the working file; the next save into the folder removes it
// once it has lain untouched for a minute.
TEST(StoppedProgram, WhatAKilledProgramLeftGoesWithTheNextSave)
{
    const fs::path folder = scratch("killed");
    const int status = stoppedWhileWriting(folder, SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<fs::path> left = hiddenFiles(folder);
    ASSERT_EQ(left.size(), 1u);
    support::makeOld(left[0]);

    ProjectFile::save(folder / "match.bvell", {Project("/clips/match.mp4")}, 0);
    EXPECT_TRUE(hiddenFiles(folder).empty());
    EXPECT_TRUE(fs::exists(folder / "match.bvell"));
}
