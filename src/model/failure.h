#pragma once

#include <stdexcept>
#include <string>

namespace Exporter {

// The one error value shown to the user: what() is a complete English sentence,
// shown word for word in alerts, the status line and command-line output.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;

    std::string message() const { return what(); }
};

} // namespace Exporter
