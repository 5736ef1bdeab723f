#include "platform/files/xdg_folders.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace XdgFolders {

namespace {

constexpr const char* appFolderName = "Brenvik Vell";

// An environment variable's value, or nothing when it is unset or empty.
std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::filesystem::path baseFolder(const char* variable, const std::filesystem::path& underHome)
{
    if (auto dir = environment(variable); dir && std::filesystem::path(*dir).is_absolute()) return *dir;
    return home() / underHome;
}

} // namespace

std::filesystem::path home()
{
    if (auto h = environment("HOME")) return *h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

std::filesystem::path dataHome() { return baseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share"); }

std::filesystem::path configHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path appData()
{
    // An empty VELL_DATA_DIR would name the working folder; it counts as unset.
    if (auto dir = environment("VELL_DATA_DIR")) return *dir;
    return dataHome() / appFolderName;
}

} // namespace XdgFolders
