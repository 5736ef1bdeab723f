#pragma once
// A painter with its own state stack over one QImage, giving the renderer the
// drawing model it is written for: every painter saves, sets alpha, clip,
// shadow, dash and line settings, paints, and restores.
//
// Differences from a bare QPainter that callers can rely on:
// - fills and clips use non-zero winding, strokes default to butt caps and
//   miter joins with limit 10, everything is antialiased;
// - dash lengths are user units whatever the line width;
// - a shadow (offset, blur, colour) is given in device pixels of the target
//   and is not changed by the current transform; a positive y offset moves
//   the shadow down the picture; the context alpha applies to it as well;
// - a clip can be a grey mask stretched over a rectangle (white = inside,
//   interpolated, under the transform current when the clip was set), and it
//   applies to images, fills, strokes and shadows alike;
// - gradients fill the current clip and stop at their ends unless told to
//   extend.
// Painting with a shadow or a mask clip goes through a scratch layer the size
// of what is painted (never the whole target), so keep shapes tight.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace gfx {

// Pixel layouts of bitmap layers.
enum class Pixels {
    argbPremultiplied, // QImage::Format_ARGB32_Premultiplied, starts transparent
    rgb,               // QImage::Format_RGBX8888 (no alpha), starts black
    grey,              // QImage::Format_Grayscale8, starts black
};

// A bitmap of ⌊width⌋ × ⌊height⌋ pixels in the given layout, or nothing when
// the size is not finite, not positive, or too large to allocate.
std::optional<QImage> bitmap(QSizeF size, Pixels pixels = Pixels::argbPremultiplied);

// Multiplies a premultiplied ARGB image by a grey mask stretched over rect
// (image pixels, first mask row at the top), as a mask clip would; pixels
// outside rect become transparent. Only the rows and columns of `within` are
// touched.
void multiplyByMask(QImage& image, const QImage& mask, const QRectF& rect, const QRect& within);
// The same over several rectangles, which must not overlap.
void multiplyByMask(QImage& image, const QImage& mask, const QRectF& rect, const std::vector<QRect>& within);

// Rectangles that do not overlap and together cover every given one: a
// rectangle overlapping another, or close enough that one box around both
// is hardly larger, is merged with it.
std::vector<QRect> disjointCover(std::vector<QRect> rects);

// How images are resampled when drawn.
enum class Interpolation { none, low, medium, high };

// Which sides of a gradient keep their end colour beyond its ends.
enum Extend : unsigned {
    extendNone = 0,
    extendBeforeStart = 1,
    extendAfterEnd = 2,
    extendBoth = 3,
};

class Context {
public:
    // Paints on target, which must outlive the context. Any format QPainter
    // can paint on works; the renderer uses ARGB32 premultiplied, RGBX8888
    // and Grayscale8.
    explicit Context(QImage& target);
    // Paints nothing: only notes where painting on a target of `area` pixels
    // would touch it (paintedBounds, paintedPieces), so a caller can learn
    // what a repaint must cover for the price of the shapes' geometry.
    struct Measuring {
        QSize area;
    };
    explicit Context(Measuring measuring);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    QImage& target() { return *target_; }
    // The underlying painter, with this context's transform, path clips and
    // alpha in force. Painting on it directly bypasses shadows and mask clips;
    // prefer paint() for anything that must honour them.
    QPainter& painter() { return painter_; }

    // Graphics state: transform, alpha, clip (paths and masks), shadow,
    // colours, line settings, interpolation, composition mode.
    void save();
    void restore();
    int depth() const { return int(stack_.size()); }

    // Transform from user space to target pixels.
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    // t acts first, then the current transform (user points are mapped by t,
    // then by what was there before).
    void concat(const QTransform& t);
    // User space becomes target pixels again, until the matching restore.
    void resetTransform();
    QTransform transform() const { return painter_.transform(); }

    // Context alpha, 0 to 1; multiplies everything painted, shadows included.
    void setAlpha(double alpha);
    double alpha() const { return state_.alpha; }

    void setCompositionMode(QPainter::CompositionMode mode);
    void setInterpolation(Interpolation quality);

    void setFillColor(const QColor& colour);
    void setStrokeColor(const QColor& colour);
    void setLineWidth(double width);
    void setLineCap(Qt::PenCapStyle cap);
    void setLineJoin(Qt::PenJoinStyle join);
    void setMiterLimit(double limit);
    // Dash lengths (on, off, on, …) and phase in user units; empty = solid.
    // Non-positive or non-finite lengths make the line solid.
    void setLineDash(double phase, std::vector<double> lengths);

    // Device-pixel shadow; blur is the platform blur radius (Gaussian σ =
    // blur / 2). A transparent colour or a non-finite value turns it off.
    void setShadow(QPointF offset, double blur, const QColor& colour);
    void clearShadow();

    // Clips intersect with the current clip until the matching restore.
    void clip(const QPainterPath& path, Qt::FillRule rule = Qt::WindingFill);
    void clipToRect(const QRectF& rect);
    // mask is Grayscale8 (other formats are converted), its first row at the
    // top of rect in user space.
    void clipToMask(const QImage& mask, const QRectF& rect);

    // Painting with the current state.
    void fillPath(const QPainterPath& path, Qt::FillRule rule = Qt::WindingFill);
    void strokePath(const QPainterPath& path);
    void fillRect(const QRectF& rect);
    void strokeRect(const QRectF& rect);
    void fillEllipse(const QRectF& rect);
    void strokeEllipse(const QRectF& rect);
    // Draws image stretched over rect, first row at the top of rect.
    void drawImage(const QImage& image, const QRectF& rect);
    // Draws the part `source` (image pixels) of image stretched over rect.
    void drawImage(const QImage& image, const QRectF& rect, const QRectF& source);
    // Fills the current clip with a gradient along start→end.
    void drawLinearGradient(const QGradientStops& stops, QPointF start, QPointF end, Extend extend = extendNone);
    // Fills the current clip with a gradient from the circle (c0, r0) to the
    // circle (c1, r1). Without extendAfterEnd nothing is painted outside the
    // end circle; without extendBeforeStart nothing inside the start circle.
    void drawRadialGradient(const QGradientStops& stops, QPointF c0, double r0, QPointF c1, double r1,
                            Extend extend = extendNone);

    // Any other painting (text, say): body paints with a painter carrying the
    // current transform, pen (stroke settings, solid) and brush (fill colour), and
    // the result gets this context's alpha, clips and shadow. userBounds
    // bounds what body paints, in user space.
    void paint(const QRectF& userBounds, const std::function<void(QPainter&)>& body);

    // Target pixels that painting through this context (not straight through
    // painter()) may have touched since it was made: a generous bound inside
    // the target, so a caller compositing the target moves only that part.
    QRectF paintedBounds() const { return painted_; }
    // The same as the whole target pixels of each painting, in order; they
    // may overlap.
    const std::vector<QRect>& paintedPieces() const { return pieces_; }
    // Pixels painted through scratch layers (shadows, mask clips) since it was
    // made. That work shrinks with a clip, where a plain fill is rasterised
    // whole whatever part of it shows.
    long layeredPixels() const { return layeredPixels_; }

private:
    struct MaskClip {
        QImage alpha; // the mask, one byte a texel (Grayscale8 or Alpha8)
        QRectF rect;
        QTransform transform;
    };
    struct State {
        double alpha = 1;
        QColor fill = Qt::black;
        QColor stroke = Qt::black;
        double lineWidth = 1;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::MiterJoin;
        double miterLimit = 10;
        double dashPhase = 0;
        std::vector<double> dashes;
        bool shadowOn = false;
        QPointF shadowOffset;
        double shadowBlur = 0;
        QColor shadowColour;
        Interpolation interpolation = Interpolation::medium;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        std::vector<MaskClip> masks;
        QRectF clipBounds; // device bounds of the clip (the whole target when unclipped)
    };

    // From user space to the target's own pixels (past its pixel ratio),
    // where bounds, clips, scratch layers and shadows are reckoned.
    QTransform device() const { return painter_.deviceTransform(); }
    QPen pen() const;
    QPainterPath dashed(const QPainterPath& path) const;
    bool layered() const { return state_.shadowOn || !state_.masks.empty(); }
    // Paints body (with the user transform) either straight onto the target
    // or, with a shadow or mask clip, through a scratch layer; deviceBounds
    // bounds what body paints in target pixels. rows: the columns of the
    // target body's rows run over, each shaded by steps from its start to its
    // end, which a clip must not move.
    void perform(QRectF deviceBounds, const std::function<void(QPainter&)>& body,
                 std::optional<std::pair<int, int>> rows = std::nullopt);
    QRectF deviceBoundsOf(const QPainterPath& path, double strokeMargin) const;

    QImage* target_;
    // What a measuring context's painter works on: nothing of it is painted.
    QImage idle_;
    std::optional<QRect> measured_; // the area of a measuring context
    QRect area() const { return measured_ ? *measured_ : target_->rect(); }
    QPainter painter_;
    State state_;
    std::vector<State> stack_;
    QRectF painted_;
    std::vector<QRect> pieces_;
    long layeredPixels_ = 0;
    void touch(const QRectF& r);
};

} // namespace gfx
