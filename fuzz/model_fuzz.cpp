// Any bytes handed to the project-file and drawing readers give a value or an
// UserFailure; a value read must write and read back to itself.

#include "model/drawing_json.h"
#include "model/project_json.h"
#include "model/settings_json.h"
#include "model/user_failure.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

void projectFile(std::string_view text)
{
    ProjectFile::Contents read;
    try {
        read = ProjectFile::decode(text);
    } catch (const UserFailure&) {
        return;
    }
    // One clip is written without its index, so only then may the index change.
    const ProjectFile::Contents again = ProjectFile::decode(ProjectFile::encode(read.clips, read.current));
    check(again.clips == read.clips);
    check(read.clips.size() == 1 ? again.current == 0 : again.current == read.current);
}

void drawing(std::string_view text)
{
    Drawing d(Kind::ring, "", {});
    try {
        d = ModelJson::decodeDrawing(text);
    } catch (const UserFailure&) {
        return;
    }
    check(ModelJson::decodeDrawing(ModelJson::encodeDrawing(d)) == d);
}

void settings(std::string_view text)
{
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return;
    const Settings s = ModelJson::readSettings(value);
    check(ModelJson::readSettings(ModelJson::write(s)) == s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    projectFile(text);
    drawing(text);
    settings(text);
    return 0;
}
