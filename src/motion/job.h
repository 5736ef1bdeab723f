#pragma once

#include <functional>
#include <stdexcept>
#include <stop_token>

// What the two following jobs share: a progress callback (called on the job's
// own thread; a caller that updates views hands the value on itself) and the
// error that ends a job whose stop was requested.
namespace Motion {

using Progress = std::function<void(double)>;

struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("The following was cancelled.") { }
};

// Throws Cancelled once a stop has been requested.
inline void checkStop(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw Cancelled();
    }
}

} // namespace Motion
