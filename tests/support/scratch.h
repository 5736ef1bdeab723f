#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace support {

// Where tests write: BV_TEST_TMP, which ctest points into the build folder
// so a run leaves nothing elsewhere, or the system's temporary folder.
inline std::filesystem::path testRoot()
{
    const char* root = std::getenv("BV_TEST_TMP");
    return root != nullptr ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
}

// An empty folder <root>/<area>/<name>, emptied first if a run before left it.
inline std::filesystem::path freshFolder(const std::string& area, const std::string& name)
{
    std::filesystem::path folder = testRoot() / area / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace support
