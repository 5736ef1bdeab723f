#pragma once

#include <stdexcept>
#include <string>

namespace media {

// A failure of the media library. what() is the library's own description
// ("Invalid data found when processing input"), without a sentence around it:
// callers form "Couldn't … (" + what() + ")." themselves.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace media
