#include "model/project_json.h"
#include "model/user_failure.h"
#include "model/uuid.h"
#include "platform/files/atomic_file.h"
#include "platform/files/hidden_files.h"
#include "platform/files/project_file.h"
#include "support/processes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) { return support::freshFolder("working-files", name); }

// While set, flock fails as on a network share without locks.
bool noLocks = false;
bool locksFail() { return noLocks; }

// `bytes` in a new file, left alone for two minutes.
void leave(const fs::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
    support::makeOld(file);
}

std::string uuid() { return Uuid::make().string(); }

// The first bytes of an MP4 file.
const std::string mp4Head("\0\0\0 ftypisom", 12);

std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A save's working file in `folder`, part written, when its writer is
// stopped by `signal`.
void savingWhenStopped(const fs::path& folder, int signal)
{
    HiddenFiles::File file(folder, ".tmp", "Couldn't save");
    std::ofstream(file.path(), std::ios::binary | std::ios::app) << R"({"clipPath":"/a.mp4","pauses":[)";
    ::raise(signal);
}

} // namespace

// Logout sends SIGTERM or SIGHUP, a terminal Ctrl-C: the writer takes its
// working files with it and stops as the signal says.
TEST(WorkingFiles, AWriterStoppedByASignalRemovesItsWorkingFile)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path folder = scratch("signal");
        std::ofstream(folder / "match.bvell") << "{}";
        const int status = support::inChild([&] {
            // Whoever started the tests may have had it ignored (a shell's
            // background job ignores SIGINT), which would stay so.
            std::signal(signal, SIG_DFL);
            HiddenFiles::removeOnSignals();
            savingWhenStopped(folder, signal);
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(names(folder), std::vector<std::string>{"match.bvell"});
    }
    // Started with the hang-up ignored (nohup), it stays ignored.
    const fs::path folder = scratch("nohup");
    const int status = support::inChild([&] {
        std::signal(SIGHUP, SIG_IGN);
        HiddenFiles::removeOnSignals();
        ::raise(SIGHUP);
        std::ofstream(folder / "still running") << "";
    });
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(names(folder), std::vector<std::string>{"still running"});
}

// The joined export and the send work in folders of their own: a signal
// takes those along, whatever they hold by then, but not one already put
// in place.
TEST(WorkingFiles, AWriterStoppedByASignalRemovesItsWorkingFolders)
{
    const fs::path folder = scratch("folders");
    const fs::path work = folder / ".work", kept = folder / "kept";
    const int status = support::inChild([&] {
        std::signal(SIGTERM, SIG_DFL);
        HiddenFiles::removeOnSignals();
        HiddenFiles::RemovedOnSignal working(work), published(kept);
        for (const fs::path& f : {work, kept}) fs::create_directory(f);
        // More names than one read of the folder returns.
        for (int k = 0; k < 300; ++k) std::ofstream(work / ("part " + std::to_string(k) + ".mp4")) << k;
        std::ofstream(kept / "playlist.json") << "{}";
        published.release();
        savingWhenStopped(work, SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(names(folder), std::vector<std::string>{"kept"});
    EXPECT_EQ(names(kept), std::vector<std::string>{"playlist.json"});
}

// kill -9 can't be caught: the working file stays, and the next write into
// the folder removes it once nothing holds it and it has been left alone
// for a minute. Working files of other writers, still held, and files of
// other names stay.
TEST(WorkingFiles, TheNextSaveRemovesWhatAKilledWriterLeft)
{
    const fs::path folder = scratch("killed");
    const int status = support::inChild([&] { savingWhenStopped(folder, SIGKILL); });
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = names(folder);
    ASSERT_EQ(left.size(), 1u);
    const fs::path killed = folder / left[0];
    EXPECT_EQ(left[0].size(), 41u);

    // What a save of an earlier version left, the target's name in front.
    const fs::path older = folder / (".match.bvell." + Uuid::make().string() + ".tmp");
    const fs::path recent = folder / ("." + Uuid::make().string() + ".tmp");
    const fs::path notOurs = folder / ".match.bvell.notes.tmp";
    for (const fs::path& file : {older, recent, notOurs}) std::ofstream(file) << "{";
    const HiddenFiles::File held(folder, ".tmp", "Couldn't save");
    for (const fs::path& file : {killed, older, notOurs, held.path()}) support::makeOld(file);

    ProjectFile::save(folder / "match.bvell", {Project("/a.mp4")}, 0);
    EXPECT_EQ(ProjectFile::load(folder / "match.bvell").clips.at(0).clipPath, "/a.mp4");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::exists(held.path()));
}

// The working name has a fixed length, so a name as long as the folder
// allows saves: Save As proposes the clip's name, and 115 Cyrillic letters
// are 230 bytes.
TEST(WorkingFiles, ALongNameSaves)
{
    const fs::path folder = scratch("long");
    std::string name;
    for (int k = 0; k < 115; ++k) name += "Я";
    ASSERT_EQ(name.size(), 230u);
    for (const std::string& target : {name + ".bvell", std::string(255, 'a')}) {
        ProjectFile::save(folder / target, {Project("/" + name + ".mp4")}, 0);
        EXPECT_EQ(ProjectFile::load(folder / target).clips.at(0).clipPath, "/" + name + ".mp4");
        AtomicFile::write(folder / target, "{}");
    }
    EXPECT_EQ(names(folder).size(), 2u);
}

// A killed send or joined export leaves its folder of working files: the
// next sweep takes it, with what is in it, once nobody holds it and nothing
// in it was written for a minute. A folder whose files are still being
// written stays, even where the file system has no locks to tell, and so do
// a folder still held and one of another name. Joins work in the temporary
// folder, so this one stands in for it.
TEST(WorkingFiles, TheSweepRemovesOnlyTheWorkingFoldersNobodyWritesTo)
{
    const fs::path folder = scratch("folders left");
    setenv("TMPDIR", folder.c_str(), 1);
    const auto leftFolder = [&](std::string_view prefix, bool written) {
        const fs::path made = folder / (std::string(prefix) + Uuid::make().string());
        fs::create_directory(made);
        std::ofstream(made / "part 1.mp4") << "mdat";
        if (!written) support::makeOld(made / "part 1.mp4");
        support::makeOld(made);
        return made;
    };
    const fs::path killedSend = leftFolder(HiddenFiles::sendFolderPrefix, false);
    const fs::path killedJoin = leftFolder(HiddenFiles::joinFolderPrefix, false);
    const fs::path stillWritten = leftFolder(HiddenFiles::sendFolderPrefix, true);
    const HiddenFiles::Folder held(folder, HiddenFiles::sendFolderPrefix, "Couldn't send");
    const fs::path notOurs = folder / ".brenvik-send-notes";
    fs::create_directory(notOurs);
    for (const fs::path& f : {held.path(), notOurs}) support::makeOld(f);

    HiddenFiles::sweep(folder);
    unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(killedSend));
    EXPECT_FALSE(fs::exists(killedJoin));
    EXPECT_TRUE(fs::exists(stillWritten / "part 1.mp4"));
    EXPECT_TRUE(fs::exists(held.path()));
    EXPECT_TRUE(fs::exists(notOurs));
}
