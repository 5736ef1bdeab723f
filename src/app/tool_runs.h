#pragma once

#include "app/command_line.h"

// Runs one window-less tool run and gives the process exit status. Needs the
// Qt application object (for fonts and pictures) but never makes a window.
namespace ToolRuns {

int run(const CommandLine::ToolRun& run);

} // namespace ToolRuns
