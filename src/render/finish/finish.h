#pragma once

#include "model/pause.h"
#include "model/project.h"
#include "model/pt.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace gfx {
class Context;
}
namespace Renderer {
struct Scene;
}

// The look of a clip's freezes: the darkened or blurred background with the
// focused players kept sharp, the flash or logo wipe that opens a freeze, and the
// corner logo shown on every frame. Coordinates are picture pixels, origin top
// left, y down; clocks are seconds since the freeze began.
namespace Finish {

struct Option {
    std::string_view id;
    std::string_view title;
};

inline constexpr std::array<Option, 4> backgrounds{{
    {"none", "None"},
    {"darken", "Darken"},
    {"blur", "Blur"},
    {"both", "Darken + blur"},
}};

inline constexpr std::array<Option, 3> transitions{{
    {"none", "Cut"},
    {"flash", "Flash"},
    {"wipe", "Logo wipe"},
}};

inline constexpr std::array<Option, 5> corners{{
    {"off", "Off"},
    {"tl", "Top left"},
    {"tr", "Top right"},
    {"bl", "Bottom left"},
    {"br", "Bottom right"},
}};

inline constexpr double flashTime = 0.35;
inline constexpr double wipeTime = 0.75;

// Logo files larger than this, or decoding to more pixels than maxLogoPixels,
// are refused when a logo is kept.
inline constexpr std::uintmax_t maxLogoBytes = std::uintmax_t{64} * 1024 * 1024;
inline constexpr std::int64_t maxLogoPixels = std::int64_t{64} * 1024 * 1024;

// How strongly the freeze background shows, 0 to 1: rises over the first 0.5 s,
// falls over the last 0.4 s of the pause; 1 without a clock.
double strength(const Pause& pause, std::optional<double> clock);

// The normalised feet of the players the pause's drawings point at.
std::vector<Pt> focusFeet(const Pause& pause);

// Whether a freeze background of `mode` paints anything (and so shows the
// focused players).
bool paintsBackground(std::string_view mode);

// Paints the freeze background of `mode` over the frame already drawn. The blurred
// frame and the focused players' cut-outs are cached per frame picture, so
// repainting one held frame costs only the compositing.
void background(gfx::Context& ctx, const QImage& frame, QSizeF size, const Pause& pause, std::string_view mode,
                std::optional<double> clock, const Renderer::Scene* scene);

// Paints the project's freeze-in transition at `clock`.
void transition(gfx::Context& ctx, QSizeF size, const Project& project, double clock, std::string_view accent);

// Paints the logo wipe at progress t (0 to 1).
void wipe(gfx::Context& ctx, QSizeF size, std::string_view logo, std::string_view accent, double t);

// Where the corner logo of an image of `image` pixels goes in a picture of `size`;
// nothing for the corner "off".
std::optional<QRectF> bugRect(QSizeF size, QSizeF image, std::string_view corner);

// Paints the corner logo of the project, if it has one.
void bug(gfx::Context& ctx, QSizeF size, const Project* project);

// Copies a logo the user chose into the data folder's "Logos" folder under a
// fresh name and returns the copy's path. Throws UserFailure when the file
// is not a readable image of sensible size or the copy cannot be written.
std::filesystem::path keepLogo(const std::filesystem::path& source);

} // namespace Finish
