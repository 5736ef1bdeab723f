#pragma once

#include <QDateTime>
#include <QString>

#include <filesystem>

// The desktop's list of recently used files: the freedesktop bookmark file
// recently-used.xbel that file managers, file panels and desktop shells show
// as recent files. The file is shared with every other program of the user:
// an entry is added or brought up to date, and everything else in the file
// (other programs' entries, elements and attributes this code does not know)
// is kept. A file that cannot be read as a bookmark list is left as it is.
namespace RecentDocuments {

// The program that notes a document, shown beside it and used to reopen it.
struct Application {
    QString name; // "Brenvik Vell"
    QString exec; // the command line, shell-quoted as the file stores it, %f standing for the file
};

enum class Outcome {
    added,     // a new entry for the document
    updated,   // its entry got new times and one more use
    untouched, // the list could not be read as bookmarks or could not be written
};

// $XDG_DATA_HOME/recently-used.xbel when XDG_DATA_HOME is an absolute path,
// else ~/.local/share/recently-used.xbel.
std::filesystem::path listFile();

// Notes `document` (an absolute path) as used by `application` at `now`, of
// the MIME type `mimeType`, in the bookmark file `list`, which is made when
// it does not exist. The file is replaced whole and atomically.
Outcome note(const std::filesystem::path& list, const std::filesystem::path& document, const QString& mimeType,
             const Application& application, const QDateTime& now);

} // namespace RecentDocuments
