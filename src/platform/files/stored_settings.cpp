#include "platform/files/stored_settings.h"

#include "model/settings_json.h"
#include "platform/files/defaults_store.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <time.h>

namespace StoredSettings {

namespace {

constexpr const char* defaultsKey = "defaults";
// File times move in steps of up to this (some file systems keep whole
// seconds, others a clock tick): a file written this shortly before it was
// read may be written again with no visible change of its time.
constexpr std::int64_t timeStepNs = 2'000'000'000;

std::atomic<bool> testingFlag{false};

// What tells one state of the store's file from another without reading it:
// a write replaces the file (a new inode) or at least its time and size.
struct Stamp {
    std::filesystem::path file;
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds

    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const std::filesystem::path& file)
{
    Stamp stamp{file};
    struct stat info { };
    if (::stat(file.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

std::int64_t nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The settings as last read, asked for at every press on the canvas and every
// new pause: read again only when the file is no longer the one they came
// from, or was written too shortly before it was read to tell.
struct LastRead {
    Stamp stamp;
    Settings settings;
    bool settled = false;
};
std::mutex readMutex;
std::optional<LastRead> lastRead;

} // namespace

Settings current()
{
    if (testing()) return Settings();
    const std::lock_guard lock(readMutex);
    const Stamp stamp = stampOf(Defaults::file());
    if (lastRead && lastRead->settled && lastRead->stamp == stamp) return lastRead->settings;
    const bool settled = stamp.modified + timeStepNs < nowNs();
    const auto stored = Defaults::read(defaultsKey);
    Settings settings = stored && stored->is_object() ? ModelJson::readSettings(*stored) : Settings();
    // Kept under the stamp taken before reading: a file changed meanwhile is
    // read again next time.
    lastRead = LastRead{stamp, settings, settled};
    return settings;
}

void setCurrent(const Settings& settings)
{
    if (testing()) return;
    // A length that is not a number cannot be stored as JSON; such a change is dropped.
    if (!std::isfinite(settings.pauseLength)) return;
    Defaults::write(defaultsKey, ModelJson::write(settings));
}

void modifyCurrent(const std::function<void(Settings&)>& change)
{
    Settings s = current();
    change(s);
    setCurrent(s);
}

bool testing() { return testingFlag.load(); }

void setTesting(bool on) { testingFlag.store(on); }

} // namespace StoredSettings
