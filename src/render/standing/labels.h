#pragma once
// Boxes of text that stand upright over the picture: the label of a text
// drawing, the name tag over a player with its leader line, and the canvas's
// caption pill. Each in the classic look (a capsule) or the broadcast look (a
// squarer tag with colour stripes and upper-case text).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

struct Drawing;
namespace Renderer {
struct Scene;
}
namespace gfx {
class Context;
}

namespace Renderer {

inline constexpr const char* classicFace = "HelveticaNeue-Bold";
inline constexpr const char* broadcastFace = "AvenirNextCondensed-Heavy";

// The colours of one box, made by boxLook.
struct BoxLook {
    QColor fill;
    std::vector<std::string> stripes; // broadcast tags only, leftmost first
    QColor ink;

    bool operator==(const BoxLook&) const = default;
};

// Luminance of a colour string, 0 to 1, on the stored components.
double luminance(std::string_view colour);

// The box colour, stripes and text colour for a box id ("", "primary",
// "secondary", "dark" or a colour string) in one look.
BoxLook boxLook(std::string_view color, std::string_view color2, std::string_view box, bool broadcast,
                std::string_view ink = {}, double opacity = 1);

// A classic capsule centred on `center`, font size in pixels.
void pill(gfx::Context& ctx, const std::string& text, QPointF center, double font, const BoxLook& look,
          const std::string& face = {}, const std::string& logo = {});

// The canvas's caption pill: a classic capsule in `color` with automatic ink.
void pill(gfx::Context& ctx, const std::string& text, QPointF center, double font, std::string_view color);

// A broadcast tag centred on `center`.
void tag(gfx::Context& ctx, const std::string& text, QPointF center, double font, const BoxLook& look,
         const std::string& face = {}, const std::string& logo = {});

// The box of the scene's look for these colours and box id.
void label(gfx::Context& ctx, const Scene& scene, const std::string& text, QPointF center, double font,
           const std::string& color, const std::string& face = {}, const std::string& color2 = {},
           const std::string& logo = {}, const std::string& box = {}, const std::string& ink = {}, double opacity = 1);

// Where a drawing's name tag goes (picture pixels) and its font size.
struct TagPlace {
    QPointF center;
    double font = 0;

    bool operator==(const TagPlace&) const = default;
};
std::optional<TagPlace> tagPlace(const Scene& scene, const Drawing& drawing);

// The picture rectangle of a text drawing's label or of a drawing's name tag
// (pushed inside the picture), for hit testing and for painting the tag.
std::optional<QRectF> tagRect(const Scene& scene, const Drawing& drawing);

// One name tag with its leader line from `from`, fading in between appear
// progress 0.4 and 0.8.
void nameTag(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p, QPointF from);

// The logo file at `path`, decoded once (no larger than it is ever drawn)
// and kept in a bounded cache; nothing when it cannot be read.
std::optional<QImage> logoImage(const std::string& path);

// The logo fitted into `rect`, centred.
void drawLogo(gfx::Context& ctx, const std::string& path, QRectF rect);

// The label faces offered in the inspector and settings: stored name, title.
struct FontChoice {
    std::string_view name;
    std::string_view title;
};
const std::vector<FontChoice>& fonts();

} // namespace Renderer
