#pragma once
// Text on the pitch in perspective: letter outlines placed on the ground in
// metres and mapped into the picture, painted flat on the grass or standing
// up as a solid block with its shadow.

#include <functional>
#include <optional>
#include <string>

#include <QPainterPath>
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

// The outline of `text` set in the stored face at 100 pixels, in outline
// units with y pointing up from the baseline. Nothing when the text gives no
// outline. Outlines are kept in a bounded cache shared by every thread; each
// call gets a path of its own.
std::optional<QPainterPath> textOutline(const std::string& text, const std::string& face);

// Where a pitch text's outline lies on the ground.
struct TextFrame {
    QPointF g0;      // anchor on the ground, metres
    double k = 0;    // metres per outline unit
    double mid = 0;  // middle of the outline along the text
    double base = 0; // bottom of the outline
    QPointF dir;     // reading direction on the ground
    QPointF up;      // direction of the letters' top on the ground
    QPainterPath outline;
};
std::optional<TextFrame> pitchTextFrame(const Scene& scene, const Drawing& drawing);

// Maps a path point by point, flattening curves, into straight segments; a
// subpath with one point that does not map is dropped whole.
QPainterPath mapPath(const QPainterPath& path, const std::function<std::optional<QPointF>(QPointF)>& map);

// Flat text painted on the grass at appear progress p.
void paintedText(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p);

// Standing text rising with p, or only its shadow on the grass.
void standingText(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p, bool shadowOnly);

// The picture rectangle of a pitch text (standing text fully risen).
std::optional<QRectF> pitchTextBounds(const Scene& scene, const Drawing& drawing);

} // namespace Renderer
