#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Tracker {

// A view of one decoded BGRA picture, read in place. It owns nothing: it is
// valid while the QImage it was made from is alive and unchanged. Every
// picture analysis of motion following reads pixels through it: the pixel
// (x, y) starts at base + y·row + 4·x and holds blue, green, red, alpha.
struct Frame {
    using Thumbnail = std::array<std::uint8_t, 576>; // 18 rows of 32 grey cells

    const std::uint8_t* base = nullptr;
    int width = 0;
    int height = 0;
    int row = 0; // bytes per row, may exceed 4·width

    // A view of a 32-bit BGRA picture (Format_ARGB32_Premultiplied, ARGB32 or
    // RGB32); nothing for any other format or a null picture. Copies no pixel.
    static std::optional<Frame> make(const QImage& picture);

    // Colours within this distance of each other count as one.
    static constexpr double sameColour = 60;

    struct Rgb {
        double red = 0, green = 0, blue = 0;
        bool operator==(const Rgb&) const = default;

        // This colour moved towards `other` by t (0 keeps it, 1 gives other).
        Rgb mix(const Rgb& other, double t) const;
        double distance(const Rgb& other) const;
    };
    Rgb rgb(int x, int y) const;

    // ---- Finding a player (rectangles and points in pixels of this frame)

    // Inside the frame grown by `margin` on every side (strictly).
    bool contains(QPointF p, double margin) const;

    // Which pixels of a rectangle are not grass: the examined rectangle (whole
    // pixels, inside the frame) and one flag a pixel, row by row. Grass is
    // judged against the greenish pixels of the rectangle's two-pixel border.
    struct Solid {
        QRect rect;
        std::vector<std::uint8_t> mask;
    };
    std::optional<Solid> solid(const QRectF& rect) const;

    // The player's feet under a box: the foot point (pixels) and the width of
    // his upper body. `reference` is the size a player is expected to have;
    // a body wider than `widest` (two players touching) gives nothing.
    struct Feet {
        QPointF foot;
        double body = 0;
    };
    std::optional<Feet> feet(const QRectF& box, QSizeF reference, double widest) const;

    // Everyone standing in an area: each blob of it that is not grass and
    // stands taller than a small part of the reference height, measured as
    // the feet are. Players touching one another make one blob, wider than
    // one of them; its foot is missing when it stands much shorter or taller
    // than the reference.
    struct Figure {
        QRectF bounds;
        double body = 0; // the width of the upper body, pixels
        std::optional<QPointF> foot;
    };
    std::vector<Figure> figures(const QRectF& area, QSizeF reference) const;

    // The colours of the non-grass pixels of a box's shirt area.
    std::vector<Rgb> shirtPixels(const QRectF& box) const;
    // The dominant shirt colour in a box, or among a box's shirt pixels.
    std::optional<Rgb> shirt(const QRectF& box) const;
    static std::optional<Rgb> shirt(const std::vector<Rgb>& shirtPixels);
    // How much of a box's shirt area shows `colour`, and the mean of those
    // pixels; from the box, or from its shirt pixels already read.
    struct Match {
        double share = 0;
        Rgb colour;
    };
    std::optional<Match> match(const Rgb& colour, const QRectF& box) const;
    static std::optional<Match> match(const Rgb& colour, const std::vector<Rgb>& shirtPixels);

    // Grey values (0.11·B + 0.59·G + 0.3·R) sampled at four points of each
    // of 32 × 18 cells; cheap enough for every frame of a clip.
    Thumbnail thumbnail() const;

    // Mean absolute difference of a and b over a's length (b may be shorter):
    // 0 for equal thumbnails, 255 between black and white.
    static double difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
};

using RGB = Frame::Rgb;

} // namespace Tracker
