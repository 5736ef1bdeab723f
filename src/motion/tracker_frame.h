#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Tracker {

// A view of one decoded BGRA picture, read in place. It owns nothing: it is
// valid while the QImage it was made from is alive and unchanged. Every
// picture analysis of motion following reads pixels through it: the pixel
// (x, y) starts at base + y·row + 4·x and holds blue, green, red, alpha.
struct Frame {
    using Thumbnail = std::array<std::uint8_t, 576>;  // 18 rows of 32 grey cells

    const std::uint8_t* base = nullptr;
    int width = 0;
    int height = 0;
    int row = 0;  // bytes per row, may exceed 4·width

    // A view of a 32-bit BGRA picture (Format_ARGB32_Premultiplied, ARGB32 or
    // RGB32); nothing for any other format or a null picture. Copies no pixel.
    static std::optional<Frame> make(const QImage& picture);

    struct Rgb {
        double red = 0, green = 0, blue = 0;
        bool operator==(const Rgb&) const = default;
    };
    Rgb rgb(int x, int y) const;

    // Grey values (0.11·B + 0.59·G + 0.3·R) sampled at four points of each
    // of 32 × 18 cells; cheap enough for every frame of a clip.
    Thumbnail thumbnail() const;

    // Mean absolute difference of a and b over a's length (b may be shorter):
    // 0 for equal thumbnails, 255 between black and white.
    static double difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
};

} // namespace Tracker
