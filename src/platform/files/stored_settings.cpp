#include "platform/files/stored_settings.h"

#include "model/settings_json.h"
#include "platform/files/defaults_store.h"

#include <atomic>
#include <cmath>

namespace StoredSettings {

namespace {

constexpr const char* defaultsKey = "defaults";

std::atomic<bool> testingFlag{false};

} // namespace

Settings current()
{
    if (testing()) return Settings();
    const auto stored = Defaults::read(defaultsKey);
    if (!stored || !stored->is_object()) return Settings();
    return ModelJson::readSettings(*stored);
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
