#include "model/project_json.h"
#include "model/user_failure.h"
#include "model/uuid.h"
#include "platform/files/atomic_file.h"
#include "platform/files/hidden_files.h"
#include "platform/files/project_file.h"
#include "support/processes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
bool locksFail();
}

// A stand-in for the system's flock, which fails with ENOLCK while a test
// asks it to.
extern "C" int flock(int fd, int operation) noexcept
{
    if (locksFail()) {
        errno = ENOLCK;
        return -1;
    }
    return int(::syscall(SYS_flock, fd, operation));
}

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

// A UUID in lower case, as other programs write theirs.
std::string lowerUuid()
{
    std::string text = uuid();
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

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

    // Named like a save of ours with the target's name in front: another
    // program's, which the sweep leaves.
    const fs::path older = folder / (".match.bvell." + Uuid::make().string() + ".tmp");
    const fs::path recent = folder / ("." + Uuid::make().string() + ".tmp");
    const fs::path notOurs = folder / ".match.bvell.notes.tmp";
    for (const fs::path& file : {older, recent, notOurs}) std::ofstream(file) << "{";
    const HiddenFiles::File held(folder, ".tmp", "Couldn't save");
    for (const fs::path& file : {killed, older, notOurs, held.path()}) support::makeOld(file);

    ProjectFile::save(folder / "match.bvell", {Project("/a.mp4")}, 0);
    EXPECT_EQ(ProjectFile::load(folder / "match.bvell").clips.at(0).clipPath, "/a.mp4");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(older));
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

// A project kept in a synced folder and linked from the desktop: saving
// through the link writes the file it names, in that file's folder, and the
// link stays a link, a dangling one included. A loop of links is refused.
TEST(WorkingFiles, ASaveThroughALinkWritesTheFileItNames)
{
    const fs::path folder = scratch("links");
    const fs::path desk = folder / "desk";
    const fs::path synced = folder / "synced";
    fs::create_directories(desk);
    fs::create_directories(synced);
    ProjectFile::save(synced / "match.bvell", {Project("/old.mp4")}, 0);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, fs::path>> links; // name in desk, what it holds
        fs::path written;
    };
    const Case cases[] = {
        {"a relative link", {{"match.bvell", "../synced/match.bvell"}}, synced / "match.bvell"},
        {"a link to a link",
         {{"chain.bvell", desk / "match.bvell"}, {"match.bvell", "../synced/match.bvell"}},
         synced / "match.bvell"},
        {"a link to a file not there yet", {{"new.bvell", "../synced/new.bvell"}}, synced / "new.bvell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, to] : c.links) {
            fs::remove(desk / name);
            fs::create_symlink(to, desk / name);
        }
        const std::string clip = std::string("/") + c.what + ".mp4";
        ProjectFile::save(desk / c.links.front().first, {Project(clip)}, 0);
        for (const auto& [name, to] : c.links) {
            ASSERT_TRUE(fs::is_symlink(desk / name)) << name;
            EXPECT_EQ(fs::read_symlink(desk / name), to);
        }
        EXPECT_EQ(ProjectFile::load(c.written).clips.at(0).clipPath, clip);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.written)));
    }
    EXPECT_EQ(names(synced), (std::vector<std::string>{"match.bvell", "new.bvell"}));

    fs::create_symlink("loop-b.bvell", desk / "loop-a.bvell");
    fs::create_symlink("loop-a.bvell", desk / "loop-b.bvell");
    EXPECT_THROW(ProjectFile::save(desk / "loop-a.bvell", {Project("/a.mp4")}, 0), UserFailure);
    EXPECT_TRUE(fs::is_symlink(desk / "loop-a.bvell"));
    EXPECT_EQ(names(desk),
              (std::vector<std::string>{"chain.bvell", "loop-a.bvell", "loop-b.bvell", "match.bvell", "new.bvell"}));
}

namespace {

struct stat statOf(const fs::path& file)
{
    struct stat info { };
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info;
}

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// A file written over another takes what the user set on it: its permissions
// and its group, and as root its owner, through a link too, for a project as
// for the settings. A new file gets what the umask gives.
TEST(WorkingFiles, ANewFileTakesTheModeAndOwnerOfTheOneItReplaces)
{
    const fs::path folder = scratch("modes");
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 4322 : ::getegid();
    const std::function<void(const fs::path&)> writers[] = {
        [](const fs::path& file) { ProjectFile::save(file, {Project("/match.mp4")}, 0); },
        [](const fs::path& file) { AtomicFile::write(file, "{\"pauseLength\": 4}\n"); },
    };
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
        for (const bool throughLink : {false, true}) {
            for (const auto& write : writers) {
                SCOPED_TRACE(std::to_string(mode) + (throughLink ? " through a link" : ""));
                const fs::path file = folder / "private.bvell";
                const fs::path link = folder / "desk.bvell";
                std::ofstream(file) << "{}";
                ASSERT_EQ(::chmod(file.c_str(), mode), 0);
                ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
                if (throughLink) fs::create_symlink(file.filename(), link);
                write(throughLink ? link : file);
                const struct stat info = statOf(file);
                EXPECT_EQ(info.st_mode & 07777, mode);
                EXPECT_EQ(info.st_uid, owner);
                EXPECT_EQ(info.st_gid, group);
                EXPECT_NE(slurp(file), "{}");
                if (throughLink) {
                    EXPECT_TRUE(fs::is_symlink(link));
                }
                fs::remove(link);
                fs::remove(file);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ProjectFile::save(folder / "new.bvell", {Project("/match.mp4")}, 0);
    ::umask(mask);
    EXPECT_EQ(statOf(folder / "new.bvell").st_mode & 07777, 0644u);
    EXPECT_EQ(names(folder), std::vector<std::string>{"new.bvell"});
}

// A project or settings file set read-only, in a folder that can be written,
// is refused with a sentence that says so and kept as it was, reached by its
// name or through a link. Root is held to the mode too.
TEST(WorkingFiles, AReadOnlyFileIsNeverReplaced)
{
    const fs::path folder = scratch("read-only");
    const fs::path file = folder / "final.bvell";
    ProjectFile::save(file, {Project("/final.mp4")}, 0);
    fs::create_symlink("final.bvell", folder / "link.bvell");
    const std::string before = slurp(file);
    for (const mode_t mode : {0444, 0400, 0044}) {
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        for (const char* name : {"final.bvell", "link.bvell"}) {
            SCOPED_TRACE(std::to_string(mode) + " " + name);
            const std::string sentence = "Couldn't save \"" + (folder / name).string() + "\" (it is read-only).";
            for (const auto& write : std::vector<std::function<void()>>{
                     [&] { ProjectFile::save(folder / name, {Project("/other.mp4")}, 0); },
                     [&] { AtomicFile::write(folder / name, "{}"); },
                 }) {
                try {
                    write();
                    ADD_FAILURE() << "replaced";
                } catch (const UserFailure& f) {
                    EXPECT_EQ(f.what(), sentence);
                }
            }
            EXPECT_EQ(slurp(file), before);
            EXPECT_EQ(statOf(file).st_mode & 07777, mode);
            EXPECT_TRUE(fs::is_symlink(folder / "link.bvell"));
            EXPECT_EQ(names(folder), (std::vector<std::string>{"final.bvell", "link.bvell"}));
        }
    }
}

// A save's sweep removes only what this program made and left: our exact
// names, in the places we make them, owned by the user, shaped as ours.
TEST(WorkingFiles, TheSweepTakesOnlyWhatThisProgramMade)
{
    const fs::path folder = scratch("look-alikes");
    struct Entry {
        const char* what;
        fs::path path;
        bool swept;
    };
    std::vector<Entry> entries;
    const auto file = [&](const char* what, const std::string& name, std::string_view bytes, bool swept) {
        leave(folder / name, bytes);
        entries.push_back({what, folder / name, swept});
    };
    const auto workFolder = [&](const char* what, const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& files, bool swept) {
        fs::create_directory(folder / name);
        for (const auto& [inside, bytes] : files) {
            if (inside.ends_with("/")) {
                fs::create_directory(folder / name / inside);
                support::makeOld(folder / name / inside);
            } else {
                leave(folder / name / inside, bytes);
            }
        }
        support::makeOld(folder / name);
        entries.push_back({what, folder / name, swept});
    };
    file("a save's working file", "." + uuid() + ".tmp", R"({"clipPath":)", true);
    file("an export's working file, empty", "." + uuid() + ".mp4", "", true);
    file("an export's working file", "." + uuid() + ".mp4", mp4Head, true);
    file("another program's hidden file", ".notes." + uuid() + ".tmp", "{", false);
    file("a text named like a video", "." + uuid() + ".mp4", "not a video", false);
    file("an archive named like a save", "." + uuid() + ".tmp", "PK\x03\x04", false);
    file("another program's working file, its UUID in lower case", "." + lowerUuid() + ".tmp", "{", false);
    file("another program's video, its UUID in lower case", "." + lowerUuid() + ".mp4", mp4Head, false);
    workFolder("a send's working folder", ".brenvik-send-" + uuid(),
               {{"playlist.json", "{}"}, {"1 Kick-off.mp4", mp4Head}}, true);
    workFolder("a send's name on a folder with a folder in it", ".brenvik-send-" + uuid(),
               {{"1 Kick-off.mp4", mp4Head}, {"more/", ""}}, false);
    workFolder("a send's name with a UUID in lower case", ".brenvik-send-" + lowerUuid(), {{"playlist.json", "{}"}},
               false);
    workFolder("a join's name away from the temporary folder", "brenvik-vell-" + uuid(), {{"part 1.mp4", mp4Head}},
               false);
    if (::geteuid() == 0) {
        // Run as root: another user's files look like ours in every other way.
        file("another user's working file", "." + uuid() + ".mp4", "", false);
        workFolder("another user's send folder", ".brenvik-send-" + uuid(), {{"playlist.json", "{}"}}, false);
        for (const std::size_t k : {entries.size() - 2, entries.size() - 1})
            ASSERT_EQ(::lchown(entries[k].path.c_str(), 65534, 65534), 0);
    }
    const auto before = [](const fs::path& path) {
        std::vector<std::string> inside;
        if (fs::is_directory(path)) inside = names(path);
        return inside;
    };
    std::vector<std::vector<std::string>> contents;
    for (const Entry& e : entries) contents.push_back(before(e.path));

    ProjectFile::save(folder / "match.bvell", {Project("/a.mp4")}, 0);

    for (std::size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE(entries[k].what);
        EXPECT_EQ(fs::exists(entries[k].path), !entries[k].swept);
        if (!entries[k].swept) {
            EXPECT_EQ(before(entries[k].path), contents[k]);
        }
    }

    // A join's working folder is taken in the temporary folder, where joins make them.
    const fs::path temporary = scratch("temporary");
    const char* const old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const fs::path join = temporary / ("brenvik-vell-" + uuid());
    fs::create_directory(join);
    leave(join / "part 1.mp4", mp4Head);
    support::makeOld(join);
    HiddenFiles::sweep(temporary);
    old ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(join));
}

// Where files can't be locked (ENOLCK on some network shares), saving works
// all the same and leaves nothing beside the file; what can't be locked is
// never swept.
TEST(WorkingFiles, SavingWorksWhereFilesCantBeLocked)
{
    const fs::path folder = scratch("no-locks");
    const std::string leftover = "." + uuid() + ".tmp";
    leave(folder / leftover, "{");
    noLocks = true;
    try {
        ProjectFile::save(folder / "match.bvell", {Project("/a.mp4")}, 0);
        ProjectFile::save(folder / "match.bvell", {Project("/b.mp4")}, 0);
        const HiddenFiles::Folder send(folder, HiddenFiles::sendFolderPrefix, "Couldn't send");
        EXPECT_TRUE(fs::is_directory(send.path()));
        fs::remove(send.path());
    } catch (const UserFailure& failure) {
        ADD_FAILURE() << failure.what();
    }
    noLocks = false;
    EXPECT_EQ(ProjectFile::load(folder / "match.bvell").clips.at(0).clipPath, "/b.mp4");
    EXPECT_EQ(names(folder), (std::vector<std::string>{leftover, "match.bvell"}));
}

// A killed send or joined export leaves its folder of working files: the
// next sweep takes it, with what is in it, once nobody holds it and nothing
// in it was written for a minute. A folder whose files are still being
// written stays, even where the file system has no locks to tell, and so do
// a folder still held and one of another name.
TEST(WorkingFiles, TheSweepRemovesOnlyTheWorkingFoldersNobodyWritesTo)
{
    const fs::path folder = scratch("folders left");
    const auto leftFolder = [&](std::string_view prefix, bool written) {
        const fs::path made = folder / (std::string(prefix) + Uuid::make().string());
        fs::create_directory(made);
        std::ofstream(made / "part 1.mp4", std::ios::binary) << mp4Head << "mdat";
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

    // Joins make their folders in the temporary folder: this one stands for it.
    const char* const old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", folder.c_str(), 1);
    HiddenFiles::sweep(folder);
    old ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(killedSend));
    EXPECT_FALSE(fs::exists(killedJoin));
    EXPECT_TRUE(fs::exists(stillWritten / "part 1.mp4"));
    EXPECT_TRUE(fs::exists(held.path()));
    EXPECT_TRUE(fs::exists(notOurs));
}
