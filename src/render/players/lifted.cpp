/*
 * Cuts players out of a frame and shows them elsewhere. lift finds the player at the drawing's
 * first point, copies his pixels and works out where on the path the copy stands at progress p,
 * with a trail of echoes for a replay. The Lifted values then feed three steps: filledFrame covers
 * the place a player left, liftedMask moves his silhouette in a mask, and paintLifted draws the
 * copies. A ghost leaves the original standing, so his old place is neither filled nor whitened.
 * Filled frames are shared between callers under filledLock.
 */
#include "render/players/lifted.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include <QPainter>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/ground/polyline.h"
#include "render/players/picture_crop.h"
#include "render/players/silhouette.h"
#include "render/scene.h"

namespace Renderer {
namespace {

constexpr int maxEchoes = 4;
constexpr double echoSpacing = 1.4;   // metres of path between echoes
constexpr double strideLength = 1.2;  // metres a stride of the bounce
constexpr double strideBounce = 0.05; // metres the copy bobs
constexpr int holeThreshold = 61;     // silhouette value that counts as player
constexpr int holeGrowth = 2;         // pixels the hole reaches past the silhouette

// The player's pixels: the frame under the box, kept only under the silhouette.
std::optional<QImage> cutOut(const QImage& frame, const Silhouette& shape, QSizeF size)
{
    auto cut = cropFrame(frame, shape.rect, size, QImage::Format_ARGB32_Premultiplied);
    if (!cut) return std::nullopt;
    const QImage mask = shape.mask.size() == cut->size() ? shape.mask : shape.mask.scaled(cut->size());
    for (int y = 0; y < cut->height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(cut->scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < cut->width(); ++x) {
            // All four channels shrink alike to keep the pixel premultiplied: a = 51 turns an
            // opaque red of 200 into alpha 51 and red 40.
            const int a = m[x];
            if (a == 0)
                row[x] = 0;
            else if (a < 255)
                row[x] = qRgba(qRed(row[x]) * a / 255, qGreen(row[x]) * a / 255, qBlue(row[x]) * a / 255,
                               qAlpha(row[x]) * a / 255);
        }
    }
    return cut;
}

} // namespace

// Scales the box about from and then carries that point to to, so the feet land on the path: left
// 90, from.x 100, ratio 0.5 and to.x 300 give a left edge of 295.
QRectF Lifted::target() const
{
    return QRectF((box.left() - from.x()) * ratio + to.x(), (box.top() - from.y()) * ratio + to.y(),
                  box.width() * ratio, box.height() * ratio);
}

// QImage compares by content, so two values lifted separately are equal when their pixels match,
// at the price of reading them.
bool Lifted::operator==(const Lifted& o) const
{
    return box == o.box && shape == o.shape && cut == o.cut && from == o.from && to == o.to && ratio == o.ratio
        && ghost == o.ghost && alpha == o.alpha && glow == o.glow && shadow == o.shadow && echoes == o.echoes;
}

std::optional<Lifted> lift(const QImage& frame, const Scene& scene, const Drawing& d, double p)
{
    if (d.points.size() < 2) return std::nullopt;
    const auto g0 = scene.ground(d.points.front());
    if (!g0) return std::nullopt;
    const auto path = movePath(scene, d);
    if (!path) return std::nullopt;
    const double L = length(*path);
    const bool replay = d.style == "replay";
    // The share of the path covered. A replay takes it from runShare; other styles start fast and
    // settle, so p = 0.5 gives 1 - 0.125 = 0.875, and a p below 0 counts as 0.
    double e;
    if (replay)
        e = runShare(scene, d, p);
    else if (p >= 1)
        e = 1;
    else
        e = 1 - std::pow(1 - std::max(p, 0.0), 3);

    const Pt c = point(*path, std::clamp(e, 0.0, 1.0) * L).value_or(*g0);
    const auto from = scene.pixel(*g0);
    auto to = scene.pixel(c);
    if (!from || !to) return std::nullopt;
    const double s0 = scene.scale(*g0), s1 = scene.scale(c);
    // One hop for each 1.2 metres of path: 0.6 metres along, the sine is 1 and the copy is raised
    // by 0.05 * s1 pixels. Both ends are left out so that it starts and stops on the ground.
    if (replay && e > 0 && e < 1) to->ry() -= std::abs(std::sin(M_PI * e * L / strideLength)) * strideBounce * s1;

    const auto shape = playerShape(frame, scene.framePixel(d.points.front()), s0, scene.size);
    if (!shape) return std::nullopt;
    const auto cut = cutOut(frame, *shape, scene.size);
    if (!cut) return std::nullopt;

    Lifted lifted;
    lifted.box = shape->rect;
    lifted.shape = shape->mask;
    lifted.cut = *cut;
    lifted.from = *from;
    lifted.to = *to;
    // Resizes the copy for its new distance: a scale going from 20 to 15 gives 0.75. The floor
    // keeps a scale of zero from dividing.
    lifted.ratio = s1 / std::max(s0, 0.01);
    // Only "move" takes the player away from his old place.
    lifted.ghost = d.style != "move";
    if (!replay) return lifted;

    const QColor glow = color(d.color);
    // Full strength until e = 5/6, then fading to nothing at the end of the path; e = 0.9 gives
    // 0.6.
    const double strength = std::min((1 - e) * 6, 1.0);
    if (e > 0 && strength > 0) {
        // The spacing as a share of the path: 14 metres give 0.1, so at e = 0.25 the echoes stand
        // at 0.05 and 0.15 and the two farther ones are dropped. The floor of 1 guards against a
        // path of no length.
        const double step = echoSpacing / std::max(L, 1.0);
        // Farthest first, since they are painted in this order and nearer echoes should lie on
        // top.
        for (int n = maxEchoes; n >= 1; --n) {
            const double f = e - n * step;
            if (f <= 0) continue;
            const auto q = point(*path, std::min(f, 1.0) * L);
            if (!q) continue;
            const auto at = scene.pixel(*q);
            if (!at) continue;
            Lifted echo = lifted;
            echo.to = *at;
            echo.ratio = scene.scale(*q) / std::max(s0, 0.01);
            echo.ghost = true;
            // paintLifted multiplies a ghost's alpha by 0.6, which the division cancels: the
            // nearest echo is drawn at 0.62 * 0.5 = 0.31 at full strength.
            echo.alpha = std::pow(0.62, n) * 0.5 * strength / 0.6;
            echo.glow = glow;
            echo.shadow = false;
            lifted.echoes.push_back(std::move(echo));
        }
    }
    // A replay is a ghost, so this is painted at 1.2 * 0.6 = 0.72.
    lifted.alpha = 1.2;
    lifted.glow = glow;
    return lifted;
}

namespace {

// The frames last filled, by the frame's picture and the boxes filled in it.
struct Filled {
    qint64 frame;
    std::vector<QRectF> boxes;
    QImage image;
};
constexpr std::size_t filledKept = 4;
std::mutex filledLock;
std::deque<Filled> filledFrames;

// The frame under the player's box with his hole filled.
std::optional<QImage> filledBox(const QImage& frame, const Lifted& l, QSizeF size)
{
    const int w = static_cast<int>(l.box.width()), h = static_cast<int>(l.box.height());
    if (w < 3 || h < 3) return std::nullopt;
    auto crop = cropFrame(frame, l.box, size, QImage::Format_RGB32);
    if (!crop) return std::nullopt;
    const QImage shape = l.shape.size() == QSize(w, h) ? l.shape : l.shape.scaled(w, h);
    std::vector<unsigned char> hole(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uchar* m = shape.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Each pixel that counts as player flags a 5 x 5 square, cut off at the box, so the
            // soft fringe around him goes too and does not tint the fill.
            if (m[x] < holeThreshold) continue;
            for (int yy = std::max(y - holeGrowth, 0); yy <= std::min(y + holeGrowth, h - 1); ++yy)
                for (int xx = std::max(x - holeGrowth, 0); xx <= std::min(x + holeGrowth, w - 1); ++xx)
                    hole[static_cast<size_t>(yy) * w + xx] = 1;
        }
    }
    // Each run of the hole is bridged from its unflagged neighbours in the
    // same row; a run at an edge takes the one neighbour there is.
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(crop->scanLine(y));
        const unsigned char* flags = hole.data() + static_cast<size_t>(y) * w;
        for (int x0 = 0; x0 < w;) {
            if (!flags[x0]) {
                ++x0;
                continue;
            }
            int x1 = x0;
            while (x1 < w && flags[x1]) ++x1;
            // A run as wide as the box has no neighbour to take a colour from, so that row stays
            // as it was.
            if (x0 > 0 || x1 < w) {
                const QRgb left = row[x0 > 0 ? x0 - 1 : x1];
                const QRgb right = row[x1 < w ? x1 : x0 - 1];
                const int n = x1 - x0;
                for (int k = 1; k <= n; ++k) {
                    // Dividing by n + 1 keeps the steps strictly between the neighbours: a run of
                    // three between 100 and 200 becomes 125, 150, 175.
                    const double t = double(k) / (n + 1);
                    const auto mix = [t](int a, int b) { return static_cast<int>(b * t + a * (1 - t)); };
                    row[x0 + k - 1] = qRgb(mix(qRed(left), qRed(right)), mix(qGreen(left), qGreen(right)),
                                           mix(qBlue(left), qBlue(right)));
                }
            }
            x0 = x1;
        }
    }
    return crop;
}

} // namespace

QImage filledFrame(const QImage& frame, const std::vector<Lifted>& lifted, QSizeF size)
{
    std::vector<QRectF> boxes;
    for (const Lifted& l : lifted) {
        if (!l.ghost) boxes.push_back(l.box);
    }
    if (boxes.empty() || frame.isNull()) return frame;
    // Held through the filling as well as the lookup, so callers asking for the same frame at once
    // wait for one result instead of each making it.
    const std::lock_guard lock(filledLock);
    for (const Filled& kept : filledFrames) {
        if (kept.frame == frame.cacheKey() && kept.boxes == boxes) return kept.image;
    }
    QImage filled = frame.copy();
    {
        // The block ends the painter before filled goes into the list, as QImage does not share
        // pixels that are still being painted on.
        QPainter painter(&filled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Boxes are in scene pixels and the frame may be larger: a 3840 wide frame in a 1920 wide
        // scene gives 2, so x = 100 lands at 200.
        const double fx = frame.width() / size.width(), fy = frame.height() / size.height();
        for (const Lifted& l : lifted) {
            if (l.ghost) continue;
            if (const auto patch = filledBox(frame, l, size)) {
                const QRectF box(l.box.topLeft(), QSizeF(patch->size()));
                painter.drawImage(QRectF(box.x() * fx, box.y() * fy, box.width() * fx, box.height() * fy), *patch);
            }
        }
    }
    // A hit above does not move its entry, so the frame dropped is the one filled longest ago.
    filledFrames.push_front(Filled{frame.cacheKey(), boxes, filled});
    if (filledFrames.size() > filledKept) filledFrames.pop_back();
    return filled;
}

QImage liftedMask(const QImage& mask, const std::vector<Lifted>& lifted, QSizeF size)
{
    if (lifted.empty() || mask.isNull()) return mask;
    QImage copy = mask.convertToFormat(QImage::Format_Grayscale8);
    if (copy.isNull()) return mask;
    // convertToFormat returns shared pixels when the format already matches; detaching keeps the
    // caller's mask from being painted on.
    copy.detach();
    const double sx = copy.width() / size.width(), sy = copy.height() / size.height();
    const auto mapped = [sx, sy](const QRectF& r) {
        return QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy);
    };
    gfx::Context ctx(copy);
    // The old place turns white before the target turns black, so a player moved by less than his
    // own width stays whole where the two overlap.
    for (const Lifted& l : lifted) {
        if (!l.ghost) {
            ctx.save();
            ctx.clipToMask(l.shape, mapped(l.box));
            ctx.setFillColor(Qt::white);
            ctx.fillRect(mapped(l.box));
            ctx.restore();
        }
        const QRectF target = mapped(l.target());
        ctx.save();
        ctx.clipToMask(l.shape, target);
        ctx.setFillColor(Qt::black);
        ctx.fillRect(target);
        ctx.restore();
    }
    return copy;
}

void paintLifted(gfx::Context& ctx, const std::vector<Lifted>& lifted, QSizeF)
{
    const auto paint = [&ctx](const Lifted& l) {
        const QRectF d = l.target();
        ctx.save();
        if (l.shadow) {
            // The ellipse is centred on the foot point. A glowing copy 100 high gets one 32 wide
            // and 9.6 high; others take 0.9 of their width.
            const double sw = l.glow ? 0.32 * d.height() : 0.9 * d.width();
            const double a = l.glow ? 0.22 : (l.ghost ? 0.2 : 0.35);
            ctx.setFillColor(QColor::fromRgbF(0, 0, 0, float(a)));
            ctx.fillEllipse(QRectF(l.to.x() - sw / 2, l.to.y() - 0.15 * sw, sw, 0.3 * sw));
        }
        ctx.setAlpha(std::min(l.ghost ? l.alpha * 0.6 : l.alpha, 1.0));
        // Set only after the ellipse is filled, so the ground shadow gets no glow of its own.
        if (l.glow) {
            QColor glow = *l.glow;
            glow.setAlphaF(0.95f);
            ctx.setShadow(QPointF(0, 0), std::max(0.12 * d.height(), 4.0), glow);
        }
        ctx.setInterpolation(gfx::Interpolation::high);
        ctx.drawImage(l.cut, d);
        ctx.restore();
    };
    // Echoes go first so that each copy lies over its own trail.
    for (const Lifted& l : lifted) {
        for (const Lifted& echo : l.echoes) paint(echo);
        paint(l);
    }
}

} // namespace Renderer
