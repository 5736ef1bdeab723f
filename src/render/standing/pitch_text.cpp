/*
 * Sets text as glyph outlines, lays them on the ground in metres and projects them point by point,
 * flat or raised. textOutline serves outlines from a mutex-guarded cache, pitchTextFrame fits one
 * to a drawing's anchor, size and angle, and mapPath carries it through the projection each
 * painter supplies. pitchTextBounds repeats those projections on the four corners of the outline's
 * box, so a change to a painter's formula has to be made there as well.
 */
#include "render/standing/pitch_text.h"

#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/scene.h"
#include "render/standing/text_line.h"

namespace Renderer {
namespace {

constexpr double outlineSize = 100;
constexpr const char* defaultFace = "AvenirNextCondensed-Heavy";
constexpr double flatHeight = 3.2;     // metres of letter per size
constexpr double standingHeight = 2.2; // metres of letter per size
constexpr double shadowLength = 0.6;   // of the letter height
constexpr double depthShare = 0.35;    // of the letter height
constexpr int depthCopies = 8;
constexpr int cubicSteps = 8;
// Editing a text for an hour makes an outline per keystroke: keep the most
// recent ones only.
constexpr size_t glyphCacheSize = 512;

// The list owns the entries and the map points into it. List iterators survive reordering and the
// removal of other entries, so `index` needs a change only when an entry is added or dropped. Both
// are touched only with `lock` held.
struct GlyphCache {
    std::mutex lock;
    std::list<std::pair<std::string, QPainterPath>> order; // most recently used first
    std::unordered_map<std::string, std::list<std::pair<std::string, QPainterPath>>::iterator> index;
};

GlyphCache& glyphCache()
{
    static GlyphCache cache;
    return cache;
}

// Fast at first, then slowing: progress 0.5 gives 1 - 0.125 = 0.875. Values below 0 count as 0 and
// values above 1 as 1.
double eased(double p)
{
    if (p >= 1) return 1;
    const double q = 1 - std::max(p, 0.0);
    return 1 - q * q * q;
}

QPointF onGround(const TextFrame& f, double u, double v) { return f.g0 + u * f.dir + v * f.up; }

std::optional<QPointF> toPicture(const Scene& scene, QPointF g) { return scene.pixel(Pt{g.x(), g.y()}); }

// The standing letters at depth d (metres behind the baseline along `up`),
// risen to share e of their height.
std::function<std::optional<QPointF>(QPointF)> standing(const Scene& scene, const TextFrame& f, double d, double e)
{
    // The returned function refers to `scene` and `f`, so it must not outlive them. It projects
    // the ground point under the letter and then goes straight up the picture by the height times
    // the scale at that point.
    return [&scene, &f, d, e](QPointF q) -> std::optional<QPointF> {
        const QPointF g = onGround(f, f.k * (q.x() - f.mid), d);
        const auto p = toPicture(scene, g);
        if (!p) return std::nullopt;
        // Heights count from the lowest point of the outline, so descenders rest on the ground
        // instead of sinking below it.
        const double z = e * f.k * (q.y() - f.base);
        return QPointF(p->x(), p->y() - scene.scale(Pt{g.x(), g.y()}) * z);
    };
}

} // namespace

std::optional<QPainterPath> textOutline(const std::string& text, const std::string& face)
{
    const std::string key = face + "|" + text;
    GlyphCache& cache = glyphCache();
    // Held across the layout, so one outline is never built twice at once.
    std::lock_guard guard(cache.lock);
    if (auto it = cache.index.find(key); it != cache.index.end()) {
        // Moves the node to the front without copying it, which keeps the iterator held in `index`
        // valid.
        cache.order.splice(cache.order.begin(), cache.order, it->second);
        return unshared(it->second->second);
    }
    const TextLine line = textLine(QString::fromStdString(text), face, outlineSize);
    // Text without ink, such as a single space, ends here and takes no place in the cache.
    if (line.path.isEmpty()) return std::nullopt;
    QPainterPath outline = QTransform::fromScale(1, -1).map(line.path); // y up from the baseline
    // With the winding rule, parts of glyphs that overlap in the same direction stay filled
    // instead of cancelling out.
    outline.setFillRule(Qt::WindingFill);
    cache.order.emplace_front(key, outline);
    cache.index[key] = cache.order.begin();
    // Each miss adds one entry, so dropping one is enough to keep the bound. The index entry goes
    // first, because its key is read from the node that pop_back destroys.
    if (cache.order.size() > glyphCacheSize) {
        cache.index.erase(cache.order.back().first);
        cache.order.pop_back();
    }
    return unshared(outline);
}

std::optional<TextFrame> pitchTextFrame(const Scene& scene, const Drawing& d)
{
    if (d.points.empty()) return std::nullopt;
    const auto g0 = scene.ground(d.points.front());
    if (!g0) return std::nullopt;
    const std::string face = d.font.empty() ? defaultFace : d.font;
    const std::string text = d.text.empty() ? "Text" : d.text;
    auto outline = textOutline(text, face);
    if (!outline) return std::nullopt;
    const QRectF b = outline->boundingRect();
    const double letters = (d.style == "standing" ? standingHeight : flatHeight) * d.safeSize();
    const double a = d.angle * M_PI / 180;
    TextFrame f;
    f.g0 = QPointF(g0->x, g0->y);
    // The height of this text's own outline is scaled to the wanted letter height: an outline 70
    // units high, standing at size 1, gives 2.2 / 70, about 0.031 metres per unit. The lower limit
    // of 1 avoids dividing by zero.
    f.k = letters / std::max(b.height(), 1.0);
    f.mid = b.center().x();
    // QRectF's top is the smallest y, which is the bottom of the letters here because the
    // outline's y points up.
    f.base = b.top();
    // Unit vectors at right angles: angle 0 reads along (1, 0) with the letter tops towards (0,
    // -1), and angle 90 reads along (0, 1) with the tops towards (1, 0).
    f.dir = QPointF(std::cos(a), std::sin(a));
    f.up = QPointF(std::sin(a), -std::cos(a));
    f.outline = *outline;
    return f;
}

QPainterPath mapPath(const QPainterPath& path, const std::function<std::optional<QPointF>(QPointF)>& map)
{
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    std::vector<QPointF> run;
    bool valid = true;
    QPointF current, start;

    const auto add = [&](QPointF q) {
        if (!valid) return; // the run is dropped whole; nothing after this changes that
        if (const auto m = map(q))
            run.push_back(*m);
        else
            valid = false;
    };
    // A subpath that returns to its start is closed (Qt keeps no close element).
    const auto flush = [&] {
        // A lone point makes no segment, so such a subpath leaves nothing in the result.
        if (valid && run.size() >= 2) {
            result.moveTo(run.front());
            for (size_t i = 1; i < run.size(); ++i) result.lineTo(run[i]);
            // Closure is judged on the points before mapping, where the end and the start of a
            // closed subpath are equal.
            if (current == start) result.closeSubpath();
        }
        run.clear();
        valid = true;
    };

    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            current = start = e;
            add(e);
        } else if (e.isLineTo()) {
            current = e;
            add(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), q = path.elementAt(i + 2);
            // The curve's start is already in the run, so the steps begin at 1/8; the last one has
            // t = 1 and lands on the end point.
            for (int s = 1; s <= cubicSteps; ++s) {
                const double t = double(s) / cubicSteps, u = 1 - t;
                add(u * u * u * current + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * q);
            }
            current = q;
            // Qt stores a cubic as three elements, and the two after the first hold only its
            // remaining points.
            i += 2;
        }
    }
    // No move follows the last subpath, so it has to be written out here.
    flush();
    return result;
}

void paintedText(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    const auto f = pitchTextFrame(scene, d);
    if (!f) return;
    // Flat text is centred on its anchor in both directions, whereas standing text has its bottom
    // edge there.
    const double cy = f->outline.boundingRect().center().y();
    const TextFrame& tf = *f;
    const QPainterPath path = mapPath(tf.outline, [&](QPointF q) {
        return toPicture(scene, onGround(tf, tf.k * (q.x() - tf.mid), tf.k * (q.y() - cy)));
    });
    ctx.save();
    ctx.setAlpha(eased(p));
    ctx.setFillColor(color(d.color, 0.92));
    ctx.fillPath(path);
    if (!d.color2.empty()) {
        ctx.setStrokeColor(color(d.color2));
        ctx.setLineWidth(std::max(scene.size.height() / 600, 1.0));
        ctx.strokePath(path);
    }
    ctx.restore();
}

void standingText(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p, bool shadowOnly)
{
    const auto f = pitchTextFrame(scene, d);
    if (!f) return;
    const TextFrame& tf = *f;
    const double e = eased(p);
    if (shadowOnly) {
        const QPainterPath shadow = mapPath(tf.outline, [&](QPointF q) {
            // The shadow lies on the ground from the letters' base towards `up`, and it lengthens
            // and darkens as they rise. Letters of 2.2 metres, fully risen, cast 1.32 metres.
            return toPicture(scene, onGround(tf, tf.k * (q.x() - tf.mid), shadowLength * e * tf.k * (q.y() - tf.base)));
        });
        ctx.save();
        ctx.setFillColor(QColor::fromRgbF(0, 0, 0, float(0.32 * e)));
        ctx.fillPath(shadow);
        ctx.restore();
        return;
    }
    const QColor front = color(d.color);
    const QColor side = d.color2.empty()
        ? QColor::fromRgbF(front.redF() * 0.45f, front.greenF() * 0.45f, front.blueF() * 0.45f)
        : color(d.color2);
    // Letters of 2.2 metres are 0.77 metres deep, in eight layers about 0.096 metres apart. The
    // depth does not follow `e`; only the height rises.
    const double depth = depthShare * tf.k * tf.outline.boundingRect().height();
    ctx.save();
    ctx.setFillColor(side);
    // Painted from the farthest layer to the nearest, with the front face after them, so that each
    // layer covers the one behind it.
    for (int t = depthCopies; t >= 1; --t)
        ctx.fillPath(mapPath(tf.outline, standing(scene, tf, t * depth / depthCopies, e)));
    const QPainterPath face = mapPath(tf.outline, standing(scene, tf, 0, e));
    ctx.setFillColor(front);
    ctx.fillPath(face);
    ctx.setStrokeColor(QColor::fromRgbF(1, 1, 1, 0.6f));
    ctx.setLineWidth(std::max(scene.size.height() / 700, 1.0));
    ctx.strokePath(face);
    ctx.restore();
}

std::optional<QRectF> pitchTextBounds(const Scene& scene, const Drawing& d)
{
    const auto f = pitchTextFrame(scene, d);
    if (!f) return std::nullopt;
    const QRectF b = f->outline.boundingRect();
    const bool upright = d.style == "standing";
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (const QPointF corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()}) {
        const double u = f->k * (corner.x() - f->mid);
        std::optional<QPointF> p;
        // Upright corners follow standing() at depth 0 and share 1; flat corners follow
        // paintedText, measured from the middle of the outline.
        if (upright) {
            const QPointF g = onGround(*f, u, 0);
            if (const auto base = toPicture(scene, g))
                p = QPointF(base->x(), base->y() - (corner.y() - f->base) * scene.scale(Pt{g.x(), g.y()}) * f->k);
        } else {
            p = toPicture(scene, onGround(*f, u, f->k * (corner.y() - b.center().y())));
        }
        // A corner that does not project is left out, and the rectangle spans the remaining ones.
        if (!p) continue;
        // The first projected corner replaces the starting zeros; otherwise the rectangle would
        // always reach to the picture's origin.
        minX = any ? std::min(minX, p->x()) : p->x();
        maxX = any ? std::max(maxX, p->x()) : p->x();
        minY = any ? std::min(minY, p->y()) : p->y();
        maxY = any ? std::max(maxY, p->y()) : p->y();
        any = true;
    }
    if (!any) return std::nullopt;
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

} // namespace Renderer
