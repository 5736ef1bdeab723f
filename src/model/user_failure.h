#pragma once

#include <stdexcept>
#include <string>

// The one error value shown to the user: what() is a complete English sentence,
// shown word for word in alerts, the status line and command-line output.
struct UserFailure : std::runtime_error {
    using std::runtime_error::runtime_error;

    std::string message() const { return what(); }
};
