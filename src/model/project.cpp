/*
 * Defines how pauses and projects are constructed, how a drawing is found by its id, and how a
 * project asks SlowIn for its playback rate.
 */
#include "model/project.h"

#include "model/settings.h"
#include "model/slow_in.h"

#include <algorithm>
#include <utility>

Pause::Pause(double time, double duration, Calibration calibration)
    : time(time), duration(duration), calibration(std::move(calibration))
{
}

const Drawing* Pause::drawing(const Uuid& id) const
{
    const auto found = std::find_if(drawings.begin(), drawings.end(), [&](const Drawing& d) { return d.id == id; });
    return found == drawings.end() ? nullptr : &*found;
}

// Shares the const search. Without std::as_const this overload would call itself without end; the
// cast is allowed because the pause here isn't const.
Drawing* Pause::drawing(const Uuid& id) { return const_cast<Drawing*>(std::as_const(*this).drawing(id)); }

// clipPath belongs to the base ClipSettings, so it can't be set in the initialiser list.
Project::Project(std::string clipPath) { this->clipPath = std::move(clipPath); }

Project::Project(std::string clipPath, const Settings& settings) : Project(std::move(clipPath))
{
    look = settings.look;
    keepSound = settings.keepSound;
    logo = settings.logo;
    freezeBackground = settings.freezeBackground;
    freezeIn = settings.freezeIn;
    slowIn = settings.slowIn;
    // A corner without a logo would show nothing; keep the project's "off".
    logoCorner = settings.logo.empty() ? "off" : settings.logoCorner;
}

std::optional<double> Project::slowSpeed(double t, double fps) const { return SlowIn::speed(*this, t, fps); }
