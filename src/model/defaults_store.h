#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

// The user-defaults store: one JSON object in "Brenvik Vell/settings.json" under
// the XDG config folder ($XDG_CONFIG_HOME, else ~/.config). Each key holds one
// JSON value; writes replace the file atomically and keep the other keys.
namespace Defaults {

// A suite is a separate store beside the main one ("<suite>.json" in the same
// folder), so a test can keep its state apart; the empty suite is the main store.

// The store's file.
std::filesystem::path file(std::string_view suite = {});

// The value under `key`, or nothing when the file, the key or readable JSON is missing.
std::optional<nlohmann::json> read(std::string_view key, std::string_view suite = {});

// Stores `value` under `key`. Throws Exporter::Failure when the file cannot be written.
void write(std::string_view key, const nlohmann::json& value, std::string_view suite = {});

// Removes `key`. Throws Exporter::Failure when the file cannot be written.
void remove(std::string_view key, std::string_view suite = {});

} // namespace Defaults
