/*
 * Ties the project's text form to the disk: a save encodes the clips and writes them under limits
 * on what may be replaced, and a load rewords read problems for projects, then decodes.
 */
#include "platform/files/project_file.h"

#include "model/plain_text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/document_file.h"

#include <string>

namespace ProjectFile {

void save(const std::filesystem::path& file, const std::vector<Project>& clips, std::int64_t current)
{
    ReplacedFile::Kept kept;
    kept.textOnly = true;
    for (const Project& clip : clips) kept.sources.push_back(clip.clipURL());
    // Encoding finishes before the write starts, so if it throws, the old file is untouched.
    AtomicFile::write(file, encode(clips, current), kept);
}

Contents load(const std::filesystem::path& file)
{
    std::string bytes;
    try {
        bytes = DocumentFile::read(file);
    } catch (const DocumentText::Unreadable& e) {
        using Problem = DocumentText::Unreadable::Problem;
        switch (e.problem) {
        case Problem::open:
            throw UserFailure("Couldn't open \"" + PlainText::shownName(file) + "\" (" + e.detail + ").");
        case Problem::folder:
            throw UserFailure("That is a folder, not a project file.");
        case Problem::device:
            throw UserFailure("That is a device or a pipe, not a project file.");
        case Problem::tooLarge:
            // The shift divides by 1,048,576, rounding down: 67,108,864 bytes would show as 64 MB.
            throw UserFailure("That file is too large to be a project (more than "
                              + std::to_string(DocumentText::maxBytes >> 20) + " MB).");
        case Problem::read:
        case Problem::notJson:
            break;
        }
        // Rethrows the same exception, its type and detail kept.
        throw;
    }
    // Outside the try, so what decode throws is never reworded above.
    return decode(bytes);
}

} // namespace ProjectFile
