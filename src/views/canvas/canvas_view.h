#pragma once
// The picture area of the main window: the current frame fitted into the
// view with the active pause's drawings painted over it by the renderer, the
// editing aids only the editor shows, and every drawing tool.
//
// The class is split by role over several files: canvas_view.cpp (state, Qt
// plumbing, geometry), canvas_paint.cpp, canvas_hit.cpp, canvas_click.cpp,
// canvas_drag.cpp, canvas_keys.cpp and canvas_edit.cpp.

#include "model/drawing.h"
#include "model/pt.h"
#include "model/uuid.h"
#include "views/canvas/canvas_input.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class Editor;
class FollowOverlay;
struct Pause;
namespace gfx {
class Context;
}

class CanvasView : public QWidget {
    Q_OBJECT
public:
    // What a press-and-drag is doing.
    struct Drag {
        struct Move {
            Pt last; // normalised point where the pointer was last seen
        };
        struct Handle {
            std::string landmark;
        };
        struct Label {
            Pt last;
        };
        struct Turn { };
        using Value = std::variant<Move, Handle, Label, Turn>;
    };

    // Edit-menu commands the canvas carries out on the selected drawing.
    enum class EditAction { copy, cut, paste, duplicate };

    // Space kept round the picture, view points.
    static constexpr double margin = 14;
    // Editing aids and tolerances in view points.
    static constexpr double hitTolerance = 12;
    static constexpr double handleReach = 12;
    static constexpr double turnReach = 14;
    static constexpr double chainCloseReach = 14;
    static constexpr double pressSlack = 20;

    CanvasView(Editor& editor, QWidget* parent = nullptr);
    ~CanvasView() override;

    Editor& editor() const { return editor_; }

    // Set by the main window: open one file; open dropped files; a label was
    // just added (put the cursor into its text field).
    std::function<void(const std::filesystem::path&)> onOpenURL;
    std::function<void(const std::vector<std::filesystem::path>&)> onOpenURLs;
    std::function<void()> onAddedText;
    // Where the canvas says what a gesture did or why it did nothing.
    std::function<void(const std::string&)> onStatus;

    // Repaints the canvas and the overlay at once; called after every editor change.
    void refresh();

    // ---- Geometry
    // The picture rectangle in view points.
    QRectF frameRect() const;
    static QRectF frameRect(QSizeF bounds, QSizeF frameSize);
    // Normalised picture point of a view point (not clamped).
    Pt normalised(QPointF view) const;
    // Frame pixels per view point.
    double pixelFactor() const;

    // ---- Painting
    // Paints the canvas into target (logical size = the view's size, at the
    // target's device pixel ratio). Into the target it painted last, which
    // still holds that painting, only what changed since is painted again.
    // Returns the part of the view repainted (view points).
    QRect paint(QImage& target) const;
    // The guidance sentence shown in the pill under the picture, if any.
    std::optional<std::string> hint() const;

    // ---- Hit testing (view points)
    std::optional<Uuid> hit(QPointF point) const;
    std::optional<Uuid> labelHit(QPointF point) const;
    std::optional<std::string> handle(QPointF point) const;

    // ---- Input
    void mouse(const CanvasMouse& event);
    // True when the canvas took the key; other keys go on to the parent.
    bool key(const CanvasKey& event);
    // Commits an open linked-players draft.
    void finishChain();
    const std::optional<Drawing>& draft() const { return draft_; }
    const std::optional<Drag::Value>& drag() const { return drag_; }

    // Free-hand points thinned to gaps of at least minGap and then spread
    // evenly over at most maxPoints, first and last kept.
    static std::vector<Pt> simplify(const std::vector<Pt>& points, double minGap, int maxPoints);

    // ---- Edit menu and drops
    void perform(EditAction action);
    bool canPerform(EditAction action) const;
    // The dropped files the canvas accepts, in the drag's order: local files
    // that are clips or projects.
    static std::vector<std::filesystem::path> acceptedFiles(const QList<QUrl>& urls);
    // Hands the accepted files to onOpenURLs; false when there were none.
    bool drop(const QList<QUrl>& urls);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Gestures (canvas_click.cpp, canvas_drag.cpp).
    void press(const CanvasMouse& event);
    void dragTo(const CanvasMouse& event);
    void release();
    void pressWithTool(Pt n, bool shift);
    void pressHighlight(Drawing made, bool shift);
    void turnTo(Pt n, bool shift);
    void growDraft(Pt n);
    void commitDraft(Drawing draft);
    void say(const std::string& sentence) const;

    // Painting steps (canvas_paint.cpp), in frame pixels unless said.
    struct Painted;
    // What a painting into a target of `pixels` at `pixelRatio` would show
    // now; nothing while the video moves.
    std::shared_ptr<const Painted> record(QSize pixels, double pixelRatio) const;
    // Whether `now` shows a pause whose drawings the last painting did not
    // show over a picture: one the preview or a seek has just come to, or the
    // first picture of a clip.
    bool comingTo(const Painted& now) const;
    // Where (view points) a painting of `now` differs from one of `before`,
    // when that is known to be confined to some drawings.
    std::optional<QRect> changedArea(const Painted& before, const Painted& now) const;
    // The active pause as painted, with the drawing being made.
    std::optional<Pause> shownPause() const;
    void paintAll(QImage& target, std::optional<QRect> area) const;
    const QImage& shownFrame(const QImage& image, QSize size) const;
    void paintWelcome(gfx::Context& ctx) const;
    void paintPicture(gfx::Context& ctx) const;
    void paintCalibration(gfx::Context& ctx, const Pause& pause) const;
    void paintZoomFrame(gfx::Context& ctx, const Pause& pause) const;
    // Where a point of the camera picture shows: there, or on the tactics
    // board when that is shown instead of the picture; nothing off the board.
    using Place = std::function<std::optional<Pt>(Pt)>;
    Place trailPlace(const Pause& pause, bool tacticsView) const;
    void paintTrails(gfx::Context& ctx, const Pause& pause, const Place& place) const;
    void paintTrail(gfx::Context& ctx, const Drawing& drawing, const Place& place) const;
    void paintHint(gfx::Context& ctx, const std::string& text) const; // view points

    Editor& editor_;
    FollowOverlay* overlay_ = nullptr;
    std::optional<Drawing> draft_;
    std::optional<Drag::Value> drag_;
    // Kept between paints so that a repaint allocates nothing.
    QImage backing_;
    // What the last picture painted into a target showed, and that target as
    // it was left: a repaint that would paint the same again (an expose, the
    // overlay's own updates) leaves it as it is, and one that changes a few
    // drawings repaints only where they were and are.
    mutable std::shared_ptr<const Painted> painted_;
    mutable qint64 paintedTarget_ = 0;
    // The still frame at the picture's pixels, and the frame it was made from.
    mutable QImage shown_;
    mutable qint64 shownKey_ = 0;
    // Set while the picture of a pause just come to is painted alone.
    bool pictureAlone_ = false;
};
