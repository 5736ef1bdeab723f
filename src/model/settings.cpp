#include "model/settings.h"

#include "model/defaults_store.h"
#include "model/settings_json.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* defaultsKey = "defaults";
constexpr const char* appFolderName = "Brenvik Vell";

std::atomic<bool> testingFlag{false};

// An environment variable's value, or nothing when it is unset or empty.
std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::filesystem::path home()
{
    if (auto h = environment("HOME")) return *h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

} // namespace

Settings Settings::current()
{
    if (testing()) return Settings();
    const auto stored = Defaults::read(defaultsKey);
    if (!stored || !stored->is_object()) return Settings();
    return ModelJson::readSettings(*stored);
}

void Settings::setCurrent(const Settings& settings)
{
    if (testing()) return;
    // A length that is not a number cannot be stored as JSON; such a change is dropped.
    if (!std::isfinite(settings.pauseLength)) return;
    Defaults::write(defaultsKey, ModelJson::write(settings));
}

void Settings::modifyCurrent(const std::function<void(Settings&)>& change)
{
    Settings s = current();
    change(s);
    setCurrent(s);
}

bool Settings::testing() { return testingFlag.load(); }

void Settings::setTesting(bool on) { testingFlag.store(on); }

std::filesystem::path Settings::folder()
{
    // An empty VELL_DATA_DIR would name the working folder; it counts as unset.
    if (auto dir = environment("VELL_DATA_DIR")) return *dir;
    std::filesystem::path data;
    if (auto xdg = environment("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        data = *xdg;
    } else {
        data = home() / ".local" / "share";
    }
    return data / appFolderName;
}
