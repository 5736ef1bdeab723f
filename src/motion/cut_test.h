#pragma once

#include <algorithm>

namespace Motion {

// Tells a camera cut from the change between two frames of one shot: the
// thumbnail difference of a cut stands far above the running mean of the
// differences before it. Both following jobs stop there.
class CutTest {
public:
    static constexpr double factor = 6;
    static constexpr double floor = 7; // the first comparison is against this
    static constexpr double memory = 0.9;

    // True when the frame differing from the one before by d is a cut; the
    // mean learns only from frames that are not.
    bool cut(double d)
    {
        if (d > std::max(factor * mean_, floor)) {
            return true;
        }
        mean_ = first_ ? d : memory * mean_ + (1 - memory) * d;
        first_ = false;
        return false;
    }

private:
    double mean_ = 1;
    bool first_ = true;
};

} // namespace Motion
