#include "app/export_names.h"

#include "export/export_all.h"
#include "model/plain_text.h"
#include "platform/files/replaced_file.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace ExportNames {

std::string lowerExtension(const std::filesystem::path& url)
{
    std::string extension = url.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isSource(const std::filesystem::path& url, const std::vector<Project>& projects)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::absolute(url), error);
    for (const Project& project : projects) {
        if (ReplacedFile::sameFile(url, project.clipURL())) return true;
        std::error_code clipError;
        const std::filesystem::path clip =
            std::filesystem::weakly_canonical(std::filesystem::absolute(project.clipURL()), clipError);
        if (!error && !clipError && clip == target) return true;
    }
    return false;
}

QString proposedName(const std::filesystem::path& clip, const QString& suffix)
{
    // Measured as the panel hands the name back: in UTF-8.
    const std::string stem = QString::fromStdString(clip.stem().string()).toStdString();
    const std::string tail = suffix.toStdString();
    const std::size_t room = Exporter::longestName > tail.size() ? Exporter::longestName - tail.size() : 0;
    return QString::fromStdString(PlainText::cut(stem, room) + tail);
}

QString playlistName(const QString& typed)
{
    qsizetype first = 0;
    qsizetype last = typed.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(typed[first])) ++first;
    while (last > first && blank(typed[last - 1])) --last;
    const QString name = typed.mid(first, last - first);
    return name.isEmpty() ? QStringLiteral("Clips") : name;
}

QString safeFileName(const QString& name)
{
    // The exporter's own cleaning, so a send folder and the files in it follow one rule.
    const QString safe = QString::fromStdString(Exporter::safeFileName(name.toStdString()));
    return safe.trimmed().isEmpty() ? QStringLiteral("Clips") : safe;
}

std::filesystem::path anotherMacFolder(const std::filesystem::path& place, const QString& name)
{
    const std::string safe = safeFileName(name).toStdString();
    for (int n = 1;; ++n) {
        // The name is cut (never inside a character) so that it fits a
        // folder name with its suffix and number: a long playlist name or a
        // long project's name proposed for it.
        std::string suffix = " (Brenvik clips)";
        if (n > 1) suffix += ' ' + std::to_string(n);
        std::filesystem::path folder =
            place / (Exporter::safeFileName(safe, Exporter::longestName - suffix.size()) + suffix);
        std::error_code error;
        // Anything there, a dangling link included, is taken; a place that
        // can't be looked into is left to the send, which says why.
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return folder;
    }
}

} // namespace ExportNames
