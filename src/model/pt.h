#pragma once

#include <cstddef>
#include <functional>

// A point with two coordinates. As a picture point it is normalised to the video
// frame (0 to 1 across width and height, origin top left, y down); the same type
// carries offsets in those units, the zoom centre, and ground points in metres.
struct Pt {
    double x = 0;
    double y = 0;

    bool operator==(const Pt&) const = default;
};

template <> struct std::hash<Pt> {
    std::size_t operator()(const Pt& p) const noexcept
    {
        const std::size_t hx = std::hash<double>{}(p.x);
        const std::size_t hy = std::hash<double>{}(p.y);
        return hx ^ (hy + 0x9e3779b97f4a7c15ULL + (hx << 6) + (hx >> 2));
    }
};
