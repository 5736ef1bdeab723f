#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The label logos the user chose lately, newest first, kept in the user
// defaults under "recentLogos". Label logos keep the chosen file's own path.
namespace RecentLogos {

inline constexpr std::size_t limit = 8;

// The stored paths whose file exists now, in stored order.
std::vector<std::string> list();
// Puts `path` first, drops its older place and keeps the newest `limit`.
// Throws UserFailure when the defaults cannot be written.
void remember(const std::string& path);

} // namespace RecentLogos
