#pragma once

#include "model/pt.h"
#include "model/shared.h"
#include "model/uuid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The kind of a drawing. Behaves like an enumeration (`Kind::ring`, `switch`,
// `==`) and carries the fixed per-kind facts the rest of the program branches on.
struct Kind {
    enum Value : std::uint8_t {
        ring,
        spotlight,
        arrow,
        run,
        zone,
        link,
        line,
        text,
        pen,
        chain,
        highlight,
        pitchText,
        counter,
        moved,
        inset,
    };

    constexpr Kind(Value v) : value(v) { }
    constexpr operator Value() const { return value; }

    // The kind whose stored name is exactly `raw` (case-sensitive), or nothing.
    static std::optional<Kind> fromRaw(std::string_view raw);
    // The fifteen kinds in declaration order.
    static const std::array<Kind, 15>& allCases();

    // The stored name, spelled as the case name ("pitchText").
    std::string_view rawValue() const;
    // The English title shown to the user ("Label" for text).
    std::string_view title() const;
    // Painted on the grass in perspective.
    bool isGround() const;
    // Can carry a name tag.
    bool hasLabel() const;
    // Its players can be followed through the clip after the pause.
    bool canFollow() const;
    // Arrow or run.
    bool isArrow() const;
    // Stays painted on the grass while the camera moves after the pause (when untracked).
    bool sticksToPitch() const;

    Value value;
};

template <> struct std::hash<Kind> {
    std::size_t operator()(Kind k) const noexcept { return std::hash<int>{}(k.value); }
};

// One drawing on a pause. Every field but the four of the constructor starts at
// the value a file without that key reads as.
struct Drawing {
    Drawing(Kind kind, std::string color, std::vector<Pt> points, std::string text = {});

    Uuid id = Uuid::make();
    Kind kind;
    std::string color = "#ffe14d";
    std::vector<Pt> points;
    std::string text;
    double size = 1;
    bool behind = true;
    double height = 0;
    bool together = false;
    bool straight = false;
    std::string style = "wall";
    // Followed positions, one list per point, one entry per frame after the pause.
    Shared<std::vector<std::vector<Pt>>> tracks;
    double followFor = 0;
    std::string font;
    std::string color2;
    std::string ringStyle;
    Pt labelOffset{0, 0};
    std::string logo;
    double textSize = 1;
    std::string box;
    std::string textColor;
    double boxOpacity = 1;
    double angle = 0;
    std::string badge;
    bool showArrow = true;
    // A tactics board's own document, up to a few megabytes.
    Shared<std::string> board;
    std::int64_t boardStep = -1;
    bool boardPlay = false;
    double stayBefore = 0;
    double stayAfter = 0;
    std::string fill;
    double fillOpacity = 1;
    std::string edge;

    bool operator==(const Drawing&) const = default;

    // At least one track holds a position.
    bool isTracked() const;
    // Stays painted on the grass while the camera moves: untracked and of a sticking kind.
    bool sticksToPitch() const;
    // Frames every followed point has a position for; 0 when untracked.
    int trackedFrames() const;
    // Followed frames shown at `fps`: trackedFrames, limited by followFor when set.
    int shownFrames(double fps) const;

    // The smallest and largest size factors painters work with. The inspector
    // offers 0.5 to 2.5; a drawing four times the largest already spans much
    // of the picture, and a hand-edited file's 1e5 would keep the painter
    // busy for nothing.
    static constexpr double minimumSize = 0.05;
    static constexpr double maximumSize = 10;
    // The tallest wall or arc painters raise, in metres (the inspector offers 0 to 20).
    static constexpr double maximumHeight = 100;
    // The largest text size factor painters use (the inspector offers 0.5 to 3).
    static constexpr double maximumTextSize = 10;
    // The most characters of a label or a badge read from a file or a paste:
    // the panel keeps 40, and laying out a text costs more than its length.
    static constexpr std::size_t maximumTextLength = 1000;
    // The most points of a stroke, and of followed positions per point, read
    // from a file or a paste: a pen stroke keeps a point every few pixels
    // and a player is followed for 15 s at most.
    static constexpr std::size_t maximumPoints = 100'000;
    // `size` as painters may use it for spacing and widths: 1 when the stored value
    // is not finite or not above zero, else within minimumSize … maximumSize, so
    // that no dash or stripe loop runs (nearly) forever and no shape grows past
    // what a picture can show. The stored value is kept as it is.
    double safeSize() const;
    // `height` in metres as painters may raise it: 0 when not a number, at most maximumHeight.
    double safeHeight() const;
    // `textSize` as painters may use it: 1 when not finite or not above zero,
    // within minimumSize … maximumTextSize.
    double safeTextSize() const;
};
