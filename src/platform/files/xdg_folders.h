#pragma once

#include <filesystem>

// The user's folders as the desktop's base-directory rules name them. A
// variable that is unset, empty or not an absolute path counts as unset.
namespace XdgFolders {

// $HOME when set and not empty, else the user's entry in the password
// database, else "/".
std::filesystem::path home();

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();

// The application's data folder: $VELL_DATA_DIR when set and not empty, else
// "Brenvik Vell" in dataHome(). Not created here.
std::filesystem::path appData();

} // namespace XdgFolders
