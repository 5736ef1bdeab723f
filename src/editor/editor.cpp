/*
 * Keeps the live clip's document, its selection and its drawing modes in step, and tells listeners
 * which kinds of state changed. An edit finds the pause at the current time, changes a copy of the
 * document through mutate(), and is announced through changed(). Selection and line-up mode live
 * outside the undo history, so undo, redo and deletion tidy them afterwards. Pauses are found by
 * time and drawings by id, because an edit replaces the document and leaves older pointers into it
 * stale.
 */
#include "editor/editor.h"

#include "editor/frame_source.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "render/finish/board_inset.h"
#include "render/scene.h"
#include "render/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Where a new tactics-board inset goes and how it looks.
constexpr Pt boardCorner{0.68, 0.04};
constexpr const char* boardColour = "#c8f03a";

} // namespace

Editor::Editor() : Editor(EditorEnvironment::system()) { }

// The player is moved out of env_ into the preview, while the clock function is passed without a
// move because mutate() still calls env_.now() for each edit.
Editor::Editor(EditorEnvironment environment)
    : env_(std::move(environment)),
      preview_(std::make_unique<Preview>(previewClip(), std::move(env_.player), env_.now, env_.repeat)),
      self_(std::make_shared<Editor*>(this))
{
    // Job progress takes the same route as other changes, so inside together() it is merged into
    // the one notification.
    jobs_.onChange = [this] { changed(Changes::jobs); };
}

Editor::~Editor()
{
    // Results still on their way find no editor and are dropped.
    self_.reset();
    cancelJobs();
}

// The revision is read when the notification goes out, not when the change was made, so a merged
// notification carries the revision after the last edit.
void Editor::changed(Changes what)
{
    if (holding_ > 0) {
        held_ |= what;
        return;
    }
    if (onChange) {
        onChange(EditorChange{what, clips_.revision()});
    }
}

void Editor::together(const std::function<void()>& changes)
{
    // Nested calls only lower the depth; the outermost one sends. held_ is emptied before the
    // listener runs, so changes the listener makes are told separately and these kinds are not
    // sent twice.
    const auto release = [this] {
        if (--holding_ == 0 && !held_.empty()) {
            changed(std::exchange(held_, Changes()));
        }
    };
    ++holding_;
    try {
        changes();
    } catch (...) {
        // What did change is still told, then the failure goes on to the caller.
        release();
        throw;
    }
    release();
}

void Editor::status(const std::string& sentence)
{
    if (onStatus) {
        onStatus(sentence);
    }
}

// ---- Working choices and modes

void Editor::setTool(std::optional<Kind> tool)
{
    modes_.tool = tool;
    changed(Changes::tool);
}

void Editor::setColor(std::string color)
{
    modes_.color = std::move(color);
    changed(Changes::tool);
}

void Editor::recolor(const std::string& color, const std::optional<std::string>& key)
{
    // With nothing selected or no active pause, the second step does nothing and just the working
    // colour changes.
    together([&] {
        setColor(color);
        updateSelected(key, [&](Drawing& drawing) { drawing.color = color; });
    });
}

void Editor::setSelected(std::optional<Uuid> id)
{
    if (id == selected_) {
        return;
    }
    selected_ = id;
    changed(Changes::selection);
}

void Editor::setCalibrating(bool on)
{
    // Stored first, so that every notification below already sees the new mode.
    modes_.picture.calibrating = on;
    // Switching off also drops the chosen landmark, which sends a tool notification of its own
    // before the one below. Switching on keeps the landmark.
    if (!on) {
        setActiveLandmark(std::nullopt);
    }
    changed(Changes::tool);
}

void Editor::leaveLineUp()
{
    // The landmark is tested too, because setActiveLandmark() can set one while lining up is off.
    if (modes_.picture.calibrating || modes_.picture.activeLandmark) {
        setCalibrating(false);
    }
}

void Editor::setActiveLandmark(std::optional<std::string> id)
{
    modes_.picture.activeLandmark = std::move(id);
    changed(Changes::tool);
}

void Editor::setPickingZoom(bool on)
{
    modes_.picture.pickingZoom = on;
    changed(Changes::tool);
}

void Editor::setShowTactics(bool on)
{
    modes_.picture.showTactics = on;
    changed(Changes::tool);
}

bool Editor::tacticsShown() const
{
    // A pause found here implies an open project, so project() can be dereferenced below. The
    // scene is worked out last, after the cheaper tests have passed.
    const Pause* pause = activePause();
    return showTactics() && pause && pause->tactics && !calibrating() && !previewClock()
        && Renderer::scene(*pause, frameSize_, project()->broadcast());
}

void Editor::setStraightArrows(bool on)
{
    modes_.straightArrows = on;
    changed(Changes::tool);
}

// ---- Derived queries

std::optional<Editor::Still> Editor::still() const
{
    if (!project() || videoMoving()) {
        return std::nullopt;
    }
    Still still;
    Still::Picture& picture = still.picture;
    picture.frameSize = frameSize_;
    picture.fps = fps_;
    picture.pause = activeIndex();
    // Cache keys stand in for the pixels, which keeps comparing two stills cheap; 0 means there is
    // no picture.
    picture.image = image_ ? image_->cacheKey() : 0;
    picture.mask = mask_ ? mask_->cacheKey() : 0;
    picture.clock = previewClock();
    picture.playing = playing();
    picture.modes = modes_.picture;
    picture.clip = *project();
    // Edits inside pauses are absent from picture.clip, so this revision is what makes two stills
    // differ after such an edit.
    still.document = documentRevision();
    still.selected = selected_;
    return still;
}

std::optional<int> Editor::activeIndex() const
{
    if (!project()) {
        return std::nullopt;
    }
    // A pause is active strictly within half a frame of the current time. At 30 fps that is about
    // 0.0167 s, so a pause at 2.00 is active at 2.01 but not at 2.02. The first match in the list
    // wins.
    const double half = 0.5 / fps_;
    const auto& pauses = project()->pauses;
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        if (std::abs(pauses[i].time - time_) < half) {
            return int(i);
        }
    }
    return std::nullopt;
}

const Pause* Editor::activePause() const
{
    const auto index = activeIndex();
    return index ? &project()->pauses[std::size_t(*index)] : nullptr;
}

const Drawing* Editor::selectedDrawing() const
{
    // The lookup covers the active pause alone, so a selection left on another pause's drawing
    // gives null.
    const Pause* pause = activePause();
    if (!selected_ || pause == nullptr) {
        return nullptr;
    }
    return pause->drawing(*selected_);
}

long long Editor::frameIndex(double t) const { return std::llround(t * fps_); }

double Editor::snap(double t) const
{
    // Rounds to the frame grid, then keeps within the last frame's start: with 30 fps and 10 s,
    // 1.01 gives 1.00 and 12 gives about 9.967. A clip shorter than one frame gives 0.
    const double grid = double(frameIndex(t)) / fps_;
    return std::min(std::max(grid, 0.0), std::max(duration_ - 1.0 / fps_, 0.0));
}

std::string Editor::clock(double t)
{
    // Whole hundredths first, so 59.999 s reads 1:00.00 and never 0:60.00.
    const long long hundredths = std::isfinite(t) && t > 0 ? std::llround(t * 100) : 0;
    const long long minutes = hundredths / 6000;
    const double seconds = double(hundredths - minutes * 6000) / 100.0;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%05.2f", minutes, seconds);
    return text;
}

std::string Editor::readOnlyUpTo(double seconds) { return "The clip could be read only up to " + clock(seconds); }

std::optional<std::string> Editor::cutShortNote() const
{
    if (readableUntil_) return readOnlyUpTo(*readableUntil_) + "; its file ends there.";
    if (soundReadableUntil_)
        return "The clip's sound could be read only up to " + clock(*soundReadableUntil_) + "; its file ends there.";
    return std::nullopt;
}

// ---- Transactions and history

void Editor::mutate(const std::optional<std::string>& key, const std::function<void(Project&)>& change)
{
    if (clips_.empty()) {
        return;
    }
    // If the change throws, nothing below runs: the dirty mark stays as it was and no document
    // change is told.
    clips_.edit(key, env_.now(), change);
    dirty_ = true;
    stopFollowingGone();
    changed(Changes::document);
}

void Editor::undo()
{
    if (clips_.undo()) {
        afterHistory();
    }
}

void Editor::redo()
{
    if (clips_.redo()) {
        afterHistory();
    }
}

void Editor::afterHistory()
{
    dirty_ = true;
    stopFollowingGone();
    // The current time stays put, so undoing the adding of a pause can leave none active here. The
    // selection then finds no drawing and is dropped, and line-up mode ends.
    if (selected_ && !selectedDrawing()) {
        setSelected(std::nullopt);
    }
    if (!activeIndex()) {
        leaveLineUp();
    }
    loadFrame(true);
    changed(Changes::document);
}

// ---- Pause and drawing edits

bool Editor::ensurePause()
{
    if (!project()) {
        return false;
    }
    if (activeIndex()) {
        return true;
    }
    const double t = snap(time_);
    const auto& pauses = project()->pauses;
    const Pause* before = nullptr;
    for (const Pause& pause : pauses) {
        if (pause.time < t && (before == nullptr || pause.time > before->time)) {
            before = &pause;
        }
    }
    // The nearest earlier pause lends its line-up, else the last one in the list. With pauses at 4
    // and 9 s, a new one at 6 copies from 4 and one at 2 copies from 9. It is copied now because
    // mutate() replaces the document that `before` points into.
    const Calibration calibration = before != nullptr ? before->calibration
        : !pauses.empty()                             ? pauses.back().calibration
                                                      : Calibration::standard();
    const double length = StoredSettings::current().pauseLength;
    mutate(std::nullopt, [&](Project& p) {
        p.pauses.emplace_back(t, length, calibration);
        std::stable_sort(p.pauses.begin(), p.pauses.end(),
                         [](const Pause& a, const Pause& b) { return a.time < b.time; });
    });
    loadFrame(true);
    status("Pause added at " + clock(t) + ". The clip will stop here while your drawings appear.");
    return true;
}

void Editor::updatePause(const std::optional<std::string>& key, const std::function<void(Pause&)>& change)
{
    const auto index = activeIndex();
    if (!index) {
        return;
    }
    mutate(key, [&](Project& p) { change(p.pauses[std::size_t(*index)]); });
}

void Editor::updateSelected(const std::optional<std::string>& key, const std::function<void(Drawing&)>& change)
{
    const auto index = activeIndex();
    if (!selected_ || !index) {
        return;
    }
    const Uuid id = *selected_;
    // The drawing is looked up again by id, since the change must reach the copy being edited and
    // not the live document.
    mutate(key, [&](Project& p) {
        Pause& pause = p.pauses[std::size_t(*index)];
        if (Drawing* found = pause.drawing(id)) {
            const bool wasTogether = found->together;
            change(*found);
            // A drawing that stops appearing together with others may need more time, so the pause
            // is refitted within the same undo step. The opposite change leaves the length alone.
            if (wasTogether && !found->together) {
                lengthenToShow(pause, p.broadcast());
            }
        }
    });
}

void Editor::add(const Drawing& drawing)
{
    if (const auto index = activeIndex()) {
        mutate(std::nullopt, [&](Project& p) {
            Pause& pause = p.pauses[std::size_t(*index)];
            pause.drawings.push_back(drawing);
            lengthenToShow(pause, p.broadcast());
        });
    }
    setSelected(drawing.id);
}

void Editor::lengthenToShow(Pause& pause, bool broadcast) const
{
    // The scene may be missing, in which case the length is worked out from a null scene.
    const auto scene = Renderer::scene(pause, frameSize_, broadcast);
    pause.duration = Renderer::lengthToShow(pause, scene ? &*scene : nullptr);
}

void Editor::addBoard(const std::string& json, std::int64_t step, bool play)
{
    const auto board = project() ? BoardInset::decode(json) : std::nullopt;
    if (!board) {
        status("That file isn't a Brenvik Board board.");
        return;
    }
    // add() puts a drawing into the active pause, so one has to exist first. When it is created
    // here, the pause and the board become two undo steps.
    ensurePause();
    Drawing inset(Kind::inset, boardColour, {boardCorner}, "");
    inset.board = json;
    inset.boardStep = step;
    // Playing needs at least two steps; a board with fewer is stored as a still one even when play
    // was asked for.
    inset.boardPlay = play && board->steps && board->steps->size() >= 2;
    add(inset);
    setTool(std::nullopt);
    status("Tactics board added. Drag it anywhere, or use the corner buttons; Size and Opacity are in the panel.");
}

void Editor::deleteSelected()
{
    if (!selected_) {
        return;
    }
    if (const auto index = activeIndex()) {
        const Uuid id = *selected_;
        mutate(std::nullopt, [&](Project& p) {
            std::erase_if(p.pauses[std::size_t(*index)].drawings, [&](const Drawing& d) { return d.id == id; });
        });
    }
    // Cleared even without an active pause, so no selection outlives this call.
    setSelected(std::nullopt);
}

void Editor::moveSelected(int n)
{
    const auto index = activeIndex();
    if (!selected_ || !index) {
        return;
    }
    const Uuid id = *selected_;
    mutate(std::nullopt, [&](Project& p) {
        auto& drawings = p.pauses[std::size_t(*index)].drawings;
        auto found = std::find_if(drawings.begin(), drawings.end(), [&](const Drawing& d) { return d.id == id; });
        if (found == drawings.end()) {
            return;
        }
        const long j = long(found - drawings.begin());
        // The drawing trades places with the one n positions away, and those between stay put. Of
        // five drawings, index 1 moved by 10 is clamped to 4 and swaps with the last. At either
        // end it swaps with itself.
        const long k = std::clamp(j + long(n), 0L, long(drawings.size()) - 1);
        std::swap(drawings[std::size_t(j)], drawings[std::size_t(k)]);
    });
}

void Editor::clearLineUp()
{
    const auto index = activeIndex();
    if (!index) {
        return;
    }
    // Just the marks are part of the undo step; the tool and mode changes below are not, so undo
    // brings the points back without restoring the earlier tool.
    mutate(std::nullopt, [&](Project& p) { p.pauses[std::size_t(*index)].calibration.marks.clear(); });
    setActiveLandmark(std::nullopt);
    setTool(std::nullopt);
    setCalibrating(true);
    status("Line-up cleared. Pick a point on the pitch map, then click it in the picture. Undo brings the old points "
           "back.");
}

void Editor::deletePause()
{
    const auto index = activeIndex();
    if (!index) {
        return;
    }
    mutate(std::nullopt, [&](Project& p) { p.pauses.erase(p.pauses.begin() + *index); });
    // Selection and line-up both depend on an active pause, so they end with it, after the
    // document has lost the pause.
    setSelected(std::nullopt);
    leaveLineUp();
    loadFrame(true);
}
