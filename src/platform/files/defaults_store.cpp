#include "platform/files/defaults_store.h"

#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/files/atomic_file.h"
#include "platform/files/document_file.h"
#include "platform/files/xdg_folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* appFolderName = "Brenvik Vell";
constexpr const char* fileName = "settings.json";
// The settings are a few kilobytes; a larger file is no store of ours, and
// reading a huge one would hold the window for seconds at every start.
constexpr std::int64_t largestStore = 1 << 20;

// Serialises read-modify-write cycles of this process on the file.
std::mutex storeMutex;
bool toldUnmovable = false;

std::function<void(const std::string&)> unreadableHandler;
std::vector<std::string> unheardNotices;

void tell(const std::string& sentence)
{
    if (unreadableHandler)
        unreadableHandler(sentence);
    else
        unheardNotices.push_back(sentence);
}

// Moves a store that can't be read to "<name> (unreadable).json" (or
// "… (unreadable 2).json" and on when that is taken), so the next write
// doesn't replace the coach's settings with the defaults.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file)
{
    const std::string stem = file.stem().string();
    for (int n = 1; n <= 100; ++n) {
        const std::string suffix = n == 1 ? " (unreadable)" : " (unreadable " + std::to_string(n) + ")";
        const std::filesystem::path aside = file.parent_path() / (stem + suffix + file.extension().string());
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The stored object; an empty one when there is no file. A file that can't be
// read as a JSON object is set aside and the coach is told once; when it can't
// be set aside, the store can't be written either.
nlohmann::json load(const std::filesystem::path& file)
{
    struct stat info { };
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return nlohmann::json::object();
        throw UserFailure("Couldn't read the settings file \"" + PlainText::shownName(file) + "\" ("
                          + std::strerror(errno) + ").");
    }
    std::string why;
    try {
        nlohmann::json value = DocumentText::parse(DocumentFile::read(file, largestStore));
        if (value.is_object()) return value;
        why = "it doesn't hold a JSON object";
    } catch (const DocumentText::Unreadable& e) {
        why = e.detail;
    }
    const std::optional<std::filesystem::path> aside = setAside(file);
    if (!aside) {
        throw UserFailure("The settings file \"" + PlainText::shownName(file) + "\" can't be read (" + why
                          + ") or moved aside, so it is left as it is and the defaults are used.");
    }
    tell("The settings couldn't be read (" + why + "), so the defaults are used; the file is kept as \""
         + PlainText::shownName(aside->filename()) + "\".");
    return nlohmann::json::object();
}

void store(const std::filesystem::path& file, const nlohmann::json& object)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        throw UserFailure("Couldn't make the settings folder \"" + PlainText::shownName(file.parent_path()) + "\" ("
                          + error.message() + ").");
    }
    std::string text;
    try {
        text = object.dump(2);
    } catch (const nlohmann::json::type_error&) {
        throw UserFailure("The settings hold text that isn't valid UTF-8, so they can't be saved.");
    }
    AtomicFile::write(file, text + "\n");
}

} // namespace

void Defaults::onUnreadable(std::function<void(const std::string&)> handler)
{
    const std::lock_guard lock(storeMutex);
    unreadableHandler = std::move(handler);
    if (!unreadableHandler) return;
    for (const std::string& sentence : unheardNotices) unreadableHandler(sentence);
    unheardNotices.clear();
}

std::filesystem::path Defaults::file(std::string_view suite)
{
    if (suite.empty()) return XdgFolders::configHome() / appFolderName / fileName;
    // The suite names a file in the store's folder and nothing else.
    std::string name;
    for (const char c : suite) {
        name += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '-' : c;
    }
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    if (name.empty()) name = "suite";
    return XdgFolders::configHome() / appFolderName / (name + ".json");
}

std::optional<nlohmann::json> Defaults::read(std::string_view key, std::string_view suite)
{
    const std::lock_guard lock(storeMutex);
    nlohmann::json object;
    try {
        object = load(file(suite));
    } catch (const UserFailure& failure) {
        // Reading goes on with the defaults; the failure is told once, and
        // writes refuse until the file is dealt with.
        if (!toldUnmovable) tell(failure.message());
        toldUnmovable = true;
        return std::nullopt;
    }
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return std::move(*it);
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
    if (object.erase(std::string(key)) == 0) return;
    store(path, object);
}
