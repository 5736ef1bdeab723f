#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The user-defaults store: one JSON object in "Brenvik Vell/settings.json" under
// the XDG config folder ($XDG_CONFIG_HOME, else ~/.config). Each key holds one
// JSON value; writes replace the file atomically and keep the other keys.
//
// A store that can't be read (a hand edit that broke the JSON, a pipe, a link
// to a device, a file far too large or deep) is never replaced unseen: it is
// moved aside to "settings (unreadable).json", the defaults are used, and the
// coach is told once.
namespace Defaults {

// A suite is a separate store beside the main one ("<suite>.json" in the same
// folder), so a test can keep its state apart; the empty suite is the main store.

// The store's file.
std::filesystem::path file(std::string_view suite = {});

// The value under `key`, or nothing when the file or the key is missing or the
// file can't be read.
std::optional<nlohmann::json> read(std::string_view key, std::string_view suite = {});

// Stores `value` under `key`. Throws UserFailure when the file cannot be
// written, or can't be read and can't be set aside either.
void write(std::string_view key, const nlohmann::json& value, std::string_view suite = {});

// Removes `key`. Throws UserFailure when the file cannot be written.
void remove(std::string_view key, std::string_view suite = {});

// Receives, once each, the sentences that say a store was found unreadable
// (those found before a handler was set are handed to it at once). Called on
// the thread that read the store, with the store locked: hand the sentence on,
// don't touch the store from it.
void onUnreadable(std::function<void(const std::string&)> handler);

} // namespace Defaults
