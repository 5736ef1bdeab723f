/*
 * Keeps settings as JSON objects on disk, one file for each suite. Reading, writing and removing
 * take the same lock and load the file afresh, so no copy is held between calls. A change is made
 * on the loaded object, and the whole object is then stored again, which is how the other keys
 * survive.
 */
#include "model/defaults_store.h"

#include "model/atomic_file.h"
#include "model/failure.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* appFolderName = "Brenvik Vell";
constexpr const char* fileName = "settings.json";

// Serialises read-modify-write cycles of this process on the file.
std::mutex storeMutex;

// A relative XDG_CONFIG_HOME is passed over, as the XDG rules ask: "conf" with HOME set to /home/a
// gives /home/a/.config. The password database is asked only when HOME is unset or empty.
std::filesystem::path configHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) return xdg;
    const char* homeVar = std::getenv("HOME");
    if (homeVar != nullptr && *homeVar != '\0') return std::filesystem::path(homeVar) / ".config";
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return std::filesystem::path(pw->pw_dir) / ".config";
    }
    return std::filesystem::path("/") / ".config";
}

// The stored object; an empty one when the file is missing or not a JSON object.
nlohmann::json load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // With exceptions turned off, broken text gives a discarded value, which isn't an object, so
    // the test below catches it along with arrays and plain numbers.
    nlohmann::json value = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (!value.is_object()) return nlohmann::json::object();
    return value;
}

void store(const std::filesystem::path& file, const nlohmann::json& object)
{
    std::error_code error;
    // A folder that already exists is no error here, so this can run before every save.
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        throw Exporter::Failure("Couldn't make the settings folder \"" + file.parent_path().string() + "\" (" +
                                error.message() + ").");
    }
    std::string text;
    try {
        // The text is made in full before the file is touched, so a value that can't be written
        // out leaves the old settings in place.
        text = object.dump(2);
    } catch (const nlohmann::json::type_error&) {
        throw Exporter::Failure("The settings hold text that isn't valid UTF-8, so they can't be saved.");
    }
    AtomicFile::write(file, text + "\n");
}

} // namespace

std::filesystem::path Defaults::file(std::string_view suite)
{
    if (suite.empty()) return configHome() / appFolderName / fileName;
    // The suite names a file in the store's folder and nothing else.
    std::string name;
    for (const char c : suite) {
        // Without the cast, the bytes of non-ASCII letters would be negative where char is signed
        // and would be replaced as control characters.
        name += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '-' : c;
    }
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    // Reached when the suite is made of dots alone, such as "..". By contrast "../x" becomes
    // "..-x" and then "-x".
    if (name.empty()) name = "suite";
    return configHome() / appFolderName / (name + ".json");
}

std::optional<nlohmann::json> Defaults::read(std::string_view key, std::string_view suite)
{
    const std::lock_guard lock(storeMutex);
    const nlohmann::json object = load(file(suite));
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return *it;
}

void Defaults::write(std::string_view key, const nlohmann::json& value, std::string_view suite)
{
    const std::lock_guard lock(storeMutex);
    const std::filesystem::path path = file(suite);
    nlohmann::json object = load(path);
    object[std::string(key)] = value;
    store(path, object);
}

void Defaults::remove(std::string_view key, std::string_view suite)
{
    const std::lock_guard lock(storeMutex);
    const std::filesystem::path path = file(suite);
    nlohmann::json object = load(path);
    // Removing a key that isn't there writes nothing, so it neither creates the file nor fails on
    // a read-only folder.
    if (object.erase(std::string(key)) == 0) return;
    store(path, object);
}
