#pragma once

#include "model/homography.h"
#include "model/pt.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sport whose pitch a calibration refers to. Behaves like an enumeration.
struct Sport {
    enum Value : std::uint8_t { football, rugby };

    constexpr Sport(Value v) : value(v) { }
    constexpr operator Value() const { return value; }

    // "football" or "rugby" exactly; nothing for any other text.
    static std::optional<Sport> fromRaw(std::string_view raw);
    static const std::array<Sport, 2>& allCases();

    std::string_view rawValue() const;
    // "Football" or "Rugby".
    std::string_view title() const;

    Value value;
};

template <> struct std::hash<Sport> {
    std::size_t operator()(Sport s) const noexcept { return std::hash<int>{}(s.value); }
};

// How a frozen picture is lined up with the pitch: for each placed landmark id,
// the normalised picture point where the user put it.
struct Calibration {
    // One placed landmark: its point on the ground in metres and in the picture.
    struct Pair {
        Pt ground;
        Pt frame;
        bool operator==(const Pair&) const = default;
    };

    // The ground-to-picture map at a picture size in pixels, and its inverse.
    struct Homographies {
        Homography toImage;
        Homography toGround;
        bool operator==(const Homographies&) const = default;
    };

    Calibration() = default;
    explicit Calibration(Sport sport, std::map<std::string, Pt> marks = {});

    Sport sport = Sport::football;
    std::map<std::string, Pt> marks;

    bool operator==(const Calibration&) const = default;

    // The starting football line-up: the corners of the right-hand penalty area.
    // Built once, shared read-only by all threads.
    static const Calibration& standard();
    // The starting line-up of a sport.
    static const Calibration& standard(Sport sport);

    // The marks that name a landmark of the calibration's own sport, sorted by id.
    std::vector<Pair> pairs() const;
    // Gives a homography pair for a 1920 by 1080 picture.
    bool isReady() const;
    // Nothing with fewer than four known marks, a fit or inverse that fails, or a
    // placed landmark behind the camera.
    std::optional<Homographies> homographies(double width, double height) const;
};
