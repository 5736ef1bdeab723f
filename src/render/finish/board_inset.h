#pragma once

#include "model/calibration.h"
#include "model/drawing.h"
#include "model/pt.h"

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class Context;
}

// Tactics boards made by the sibling board application: its JSON read strictly,
// the boards found on this computer, and the inset that shows a board over the
// footage. A drawing keeps its `board` text exactly as the board application
// wrote it; the board decoded from it is kept beside the text while a copy of
// the drawing holds it, so it is decoded once per change of the text.
namespace BoardInset {

// Board texts longer than this are refused unread: real boards are a few kilobytes.
inline constexpr std::size_t maxTextBytes = std::size_t{4} * 1024 * 1024;

// Coordinates are pitch metres: x along the length, y from the far touchline.
struct Team {
    std::optional<std::string> c; // shirt colour string
    std::optional<std::string> t; // number colour string

    bool operator==(const Team&) const = default;
};

struct Piece {
    std::optional<std::string> id; // a piece without id never moves
    std::string kind;              // "home", "away", "ball", "cone"; others are not painted
    double x = 0;
    double y = 0;
    std::optional<std::string> n; // shirt number or short label
    std::optional<bool> gk;       // goalkeeper

    bool operator==(const Piece&) const = default;
};

struct Mark {
    std::string kind; // "pass", "run", "zone", "pen"; others paint as arrows
    std::optional<std::string> color;
    // Points as the file holds them; only those of exactly two numbers are painted.
    std::vector<std::vector<double>> pts;

    bool operator==(const Mark&) const = default;
};

struct Step {
    std::optional<std::map<std::string, std::vector<double>>> pos;
    std::optional<std::vector<Mark>> marks;

    bool operator==(const Step&) const = default;
};

struct Board {
    std::optional<std::string> sport;
    std::optional<std::string> title;
    std::optional<std::string> look;  // "slate", "white", else grass
    std::optional<std::string> pitch; // "half", else the whole pitch
    std::optional<std::map<std::string, Team>> teams;
    std::optional<std::vector<Piece>> pieces;
    std::optional<std::vector<Mark>> marks;
    std::optional<std::vector<Step>> steps;

    bool operator==(const Board&) const = default;

    // Rugby exactly when `sport` is "rugby" (case included), else football.
    Sport sportKind() const;
};

// The board of a text, or nothing when the text is not one standard JSON object
// with every known key of the right type. Never throws for any input.
std::optional<Board> decode(std::string_view text);

// The board of a drawing's text as decode() gives it, decoded once for all
// the copies that share the text; null when the text is not a board. Safe
// from any thread.
std::shared_ptr<const Board> parsed(const Shared<std::string>& text);

// The board application's data folder: BOARD_DATA_DIR when set and not empty,
// else "Brenvik Board" in the user's XDG data folder. Nothing is created.
std::filesystem::path folder();

struct Entry {
    std::string name;
    std::filesystem::path url;

    bool operator==(const Entry&) const = default;
};

// The boards on this computer: the regular "*.json" files of folder()/"Boards",
// newest first, then "Last open board" when folder()/"current.json" exists.
// A folder that cannot be listed gives no entries and no error.
std::vector<Entry> available();

// Where the inset of a drawing showing this board lies, in target units.
QRectF rect(const Drawing& drawing, const Board& board, QSizeF size);

// Where the pieces stand and which marks show at a moment of the pause.
struct Moment {
    std::map<std::string, Pt> positions; // piece id → pitch metres
    std::vector<Mark> marks;

    bool operator==(const Moment&) const = default;
};

// `clock` is seconds since the pause began, nothing for a still picture (then the
// drawing's chosen step stands); `duration` is the pause's.
Moment positions(const Drawing& drawing, const Board& board, std::optional<double> clock, double duration);

// Paints the inset of an inset drawing with appear progress `p`. A board text that
// does not decode paints nothing and leaves the context untouched.
void draw(gfx::Context& ctx, const Drawing& drawing, double p, std::optional<double> clock, double duration,
          QSizeF size);

} // namespace BoardInset
