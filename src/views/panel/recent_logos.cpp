/*
 * Keeps a short list of logo paths in the user defaults. remember() builds on list(), so paths
 * whose files have gone are dropped from the store at the next write.
 */
#include "views/panel/recent_logos.h"

#include "platform/files/defaults_store.h"

#include <algorithm>
#include <filesystem>

namespace RecentLogos {

namespace {

constexpr const char* key = "recentLogos";

std::vector<std::string> stored()
{
    std::vector<std::string> paths;
    const auto value = Defaults::read(key);
    if (!value || !value->is_array()) {
        return paths;
    }
    for (const auto& entry : *value) {
        if (!entry.is_string()) {
            // One entry that is not text discards the whole list, not just that entry.
            return {};
        }
        paths.push_back(entry.get<std::string>());
    }
    return paths;
}

} // namespace

std::vector<std::string> list()
{
    std::vector<std::string> paths = stored();
    std::erase_if(paths, [](const std::string& path) {
        std::error_code error;
        // With the error code, a failed check does not throw and counts as missing.
        return path.empty() || !std::filesystem::exists(path, error);
    });
    return paths;
}

void remember(const std::string& path)
{
    std::vector<std::string> paths = list();
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > limit) {
        paths.resize(limit);
    }
    Defaults::write(key, nlohmann::json(paths));
}

} // namespace RecentLogos
