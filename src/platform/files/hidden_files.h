#pragma once

#include "platform/files/replaced_file.h"

#include <filesystem>
#include <string>
#include <string_view>

// Files written beside their target under a hidden name and moved over it
// only when complete, so an interrupted write (Ctrl-C, a full disk, a crash)
// never leaves a half file where a good one was. The name has a fixed length,
// "." + a UUID + the extension, so a target whose name is as long as the
// folder allows can still be written. What a stopped writer leaves behind is
// removed: at once when it is stopped by a signal it can catch (logout's
// SIGTERM or SIGHUP, Ctrl-C), else by the next write into the folder.
namespace HiddenFiles {

// A new hidden file in a folder, "." + a UUID + the extension, created empty
// and marked in use for as long as this object lives, so that sweep() in any
// process leaves it alone. Removed with the object unless moved into place.
class File {
public:
    // Throws UserFailure with `sentence` and the system's reason when
    // the file can't be made.
    File(const std::filesystem::path& folder, std::string_view extension, const std::string& sentence);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Marks again the file now at path(): a writer that replaced the file
    // made when this object was (removing it and creating its own) calls
    // this once it has opened its file.
    void hold();

    // Writes all of `bytes` to the file and flushes them to the disk. Throws
    // UserFailure with `sentence` and the system's reason.
    void write(std::string_view bytes, const std::string& sentence);

    // Gives the file the permissions of the file at `target`
    // (ReplacedFile::takePermissionsOf).
    void takePermissionsOf(const std::filesystem::path& target);

    // Renames the finished file over `target`, which is not a link, with the
    // mode of the file it replaces. Throws UserFailure with `sentence` and
    // the reason when the rules of ReplacedFile::refusal, with `kept`, or the
    // system refuse.
    void moveInto(const std::filesystem::path& target, const std::string& sentence,
                  const ReplacedFile::Kept& kept = {});

private:
    std::filesystem::path path_;
    int lock_ = -1;
    int slot_ = -1; // in the table of files removed on a signal
    bool moved_ = false;
};

// The names of folders of working files start with one of these, a UUID
// following and nothing else: the send's, made beside its package, and the
// joined export's, made in the temporary folder.
inline constexpr std::string_view sendFolderPrefix = ".brenvik-send-";
inline constexpr std::string_view joinFolderPrefix = "brenvik-vell-";

// A new folder for working files, one of the prefixes above + a UUID,
// marked in use for as long as this object lives, so that sweep() in any
// process leaves it alone. Removing it is left to its owner.
class Folder {
public:
    // Throws UserFailure with `sentence` and the system's reason when
    // the folder can't be made.
    Folder(const std::filesystem::path& parent, std::string_view prefix, const std::string& sentence);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int lock_ = -1;
};

// Removes what an export, a send or a sample maker that was killed left
// behind in `folder`: the hidden files of this naming, and the folders of
// working files with the files in them, that no living writer holds and
// that nothing has written to for a minute. Entries of any other name are
// never touched, nor anything a link inside such a folder points to.
void sweep(const std::filesystem::path& folder);

// A flat folder of working files that a signal handled as removeOnSignals()
// says removes with everything in it, while this object lives and until
// release(). The folder itself is made and removed otherwise by its owner.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::filesystem::path& folder);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

    // The folder is no longer for work (it was put in place): a signal leaves it.
    void release();

private:
    int slot_;
};

// From now on SIGTERM, SIGHUP and SIGINT first remove the hidden files of
// this process that are still being written and the folders of working files
// (RemovedOnSignal), then end it as they would have.
// A signal the process was started ignoring stays ignored.
void removeOnSignals();

} // namespace HiddenFiles
