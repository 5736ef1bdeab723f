#pragma once

#include "model/settings.h"

#include <functional>

// The user's settings as stored under the user-defaults key "defaults".
namespace StoredSettings {

// The stored settings, read afresh; the defaults when nothing readable is
// stored or while testing() is on.
Settings current();
// Stores the value whole. Ignored while testing() is on; a value that cannot
// be written as JSON (a number that is not finite) is dropped. Throws
// UserFailure when the settings file cannot be written.
void setCurrent(const Settings& settings);
// Reads current(), applies the change, then stores it.
void modifyCurrent(const std::function<void(Settings&)>& change);

// While on, current() gives the defaults and setCurrent() does nothing.
bool testing();
void setTesting(bool on);

} // namespace StoredSettings
