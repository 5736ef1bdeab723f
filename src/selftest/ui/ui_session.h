#pragma once

#include "model/drawing.h"
#include "model/pause.h"
#include "model/pt.h"
#include "selftest/report.h"

#include <QImage>
#include <QObject>
#include <QPointF>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CanvasView;
class Editor;
class QWidget;

namespace DevTools {

// The first descendant of `root` (never `root` itself) that is a T, searched
// depth first in child order: the side panel, its scroll area, the canvas.
template <class T> T* firstDescendant(const QObject* root);

// One run of the UI self-test: the window, its canvas, the editor and the
// report, with the input and picture helpers every check group uses. Points
// given to the input helpers are picture fractions (0 to 1 across the clip's
// picture, origin top left).
class UISession {
public:
    UISession(Editor& editor, QWidget& window, CanvasView& canvas, Report& report);

    Editor& editor;
    QWidget& window;
    CanvasView& canvas;
    Report& report;

    bool check(bool ok, const std::string& sentence) { return report.check(ok, sentence); }

    // ---- Waiting: the event loop runs meanwhile, so frames and job results arrive.
    void wait(double seconds);
    // Runs the event loop until `done` holds or `seconds` have passed; true
    // when it held.
    bool waitUntil(const std::function<bool()>& done, double seconds);
    // Seeks exactly and waits until the picture of that frame has arrived.
    void seekAndSettle(double t);
    // Waits while a follow job runs, at most `seconds`.
    void waitForFollow(double seconds);

    // ---- Input, handed straight to the canvas's mouse handlers.
    // The canvas point (view points) of a picture fraction, from the picture
    // rectangle as it is now.
    QPointF at(double x, double y) const;
    // A press alone; only a press may carry Shift or a click count of 2.
    void press(Pt p, bool shift = false, int clicks = 1);
    void dragTo(Pt p);
    void release(Pt p);
    void click(double x, double y);
    void dragPath(const std::vector<Pt>& points);

    // ---- The document as the checks read it: copies, which stay as they
    // were while the script edits on.
    std::optional<Pause> activePause() const;
    std::optional<Drawing> selectedDrawing() const;
    std::optional<Drawing> lastDrawing() const;
    std::optional<Drawing> drawing(int index) const;
    std::optional<Drawing> drawingWithId(const std::optional<Uuid>& id) const;
    std::size_t drawingCount() const;
    std::size_t undoDepth() const;
    // Takes back `edits` edits, one undo each, as a person would: a gesture
    // that split into several undo steps leaves the rest in the document,
    // where later checks find it.
    void undo(int edits);
    // Whether what was done since the history was `depth` deep is one undo
    // step; says how many it made when not.
    bool oneUndoStep(std::size_t depth, const std::string& gesture);

    // ---- Picture probes on 1280 by 720 pictures.
    // One pixel's red, green, blue and alpha (premultiplied), sampled as the
    // picture covers column p.x to p.x + 1 and row p.y − 1 to p.y.
    static std::array<int, 4> px(const QImage& picture, QPointF p);
    // The pause drawn over `frame` as while editing, with the frame's grass mask.
    static QImage render(const Pause& pause, const QImage& frame);
    // The active pause holding only `drawing`, on no frame, at the freeze clock.
    QImage shot(const Drawing& drawing, double clock) const;
};

// "[r, g, b, a]"
std::string sample(const std::array<int, 4>& p);

// The freeze the check groups work on, in the sample clip.
inline constexpr double freezeTime = 1.5;
// Sample player i's feet at time t in sample-picture pixels.
QPointF playerFeet(std::size_t i, double t);
// A sample-picture point as a picture fraction.
Pt fractionOf(QPointF picturePoint);

// The check groups, in the order the test runs them.
void firstToolChecks(UISession& s);
void textAndDragChecks(UISession& s);
void lineUpChecks(UISession& s);
void followChecks(UISession& s);
void linkChecks(UISession& s);
void depthChecks(UISession& s);
// The highlight added here stays for the label-look group, which takes it
// back with its own edits.
void highlightToolChecks(UISession& s);
void labelLookChecks(UISession& s);
void movedPlayerChecks(UISession& s);
void cornerBoardChecks(UISession& s);
void zoneChecks(UISession& s);
// The zone the clipboard group copied, with the freeze time it stood at;
// nothing when the pause held no zone.
struct ClipboardHandOver {
    Drawing zone;
    double time = 0;
};
std::optional<ClipboardHandOver> clipboardChecks(UISession& s);
void lateChecks(UISession& s, const std::optional<ClipboardHandOver>& handOver,
                const std::function<void()>& saveAndReopen);

template <class T> T* firstDescendant(const QObject* root)
{
    if (!root) {
        return nullptr;
    }
    for (QObject* child : root->children()) {
        if (auto* found = qobject_cast<T*>(child)) {
            return found;
        }
        if (auto* deeper = firstDescendant<T>(child)) {
            return deeper;
        }
    }
    return nullptr;
}

} // namespace DevTools
