#pragma once

#include "editor/editor_change.h"
#include "editor/editor_environment.h"
#include "editor/editor_modes.h"
#include "editor/follow_jobs.h"
#include "editor/open_clips.h"
#include "editor/preview.h"
#include "model/drawing.h"
#include "model/pause.h"
#include "model/project.h"
#include "model/uuid.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FrameSource;

// The document controller: the open clips with their undo histories, the
// current time and picture, the working drawing choices, the selection,
// the picture modes and preview playback. It lives on the main thread and
// works with or without a window; views read it and edit only through it.
//
// Everything that points into the document (the selection, pasted drawings,
// background results) refers to a drawing or a pause by id, because undo
// replaces the whole document.
//
// Opening and loading clips reads the file's properties on the calling thread
// (a few milliseconds) and throws UserFailure; pictures arrive later.
class Editor {
public:
    using Session = EditorSession;

    // The pasteboard type of a copied drawing's JSON.
    static inline const QString pasteType = QStringLiteral("com.brenvik.vell.drawing");
    // Snapshots kept per clip.
    static constexpr std::size_t undoLimit = OpenClips::undoLimit;
    // Edits with one key closer together than this make one undo step.
    static constexpr double mergeWindow = OpenClips::mergeWindow;
    // A pasted drawing moves this far right and down while it covers another.
    static constexpr double pasteShift = 0.02;
    static constexpr int pasteShiftLimit = 20;
    // Seconds either side an inexact frame request accepts.
    static constexpr double scrubTolerance = 0.15;
    static constexpr double holdInterval = Preview::holdInterval;

    Editor();
    explicit Editor(EditorEnvironment environment);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Called on the main thread after the editor's state changed, with what
    // changed. Several may come in one turn of the event loop.
    std::function<void(const EditorChange&)> onChange;
    // Receives the editor's own sentences for the status line.
    std::function<void(const std::string&)> onStatus;

    // ---- Document
    // The live clip's document; null until a clip is open.
    const Project* project() const { return clips_.live(); }
    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }
    bool dirty() const { return dirty_; }
    int current() const { return clips_.current(); }
    // The open clips' documents in order, read in place (random access, with
    // size()); the live one is clips()[current()].
    auto clips() const { return clips_.projects(); }
    int clipCount() const { return clips_.count(); }
    // A copy of every open clip's document, for work that outlives this turn
    // (saving, exporting, sending); the heavy data stays shared.
    std::vector<Project> snapshotClips() const { return {clips().begin(), clips().end()}; }
    // Moves on whenever the live document is replaced or changed (an edit, an
    // undo, another clip shown), so a view learns whether to look again
    // without keeping a copy of the document.
    std::uint64_t documentRevision() const { return clips_.revision(); }

    // ---- Live clip
    // The part of the clip that can be shown: the file's length, or for a
    // file that ends before its index does (a copy or a recording cut
    // short) as far as its pictures can be read. Seeking, pauses, following
    // and preview keep within it.
    double duration() const { return duration_; }
    // For a live clip cut short, where its pictures end; nothing for a whole
    // one, or one whose pictures reach its end within a frame.
    std::optional<double> readableUntil() const { return readableUntil_; }
    // What the status line says of a live clip cut short when it is shown:
    // how far its pictures go, or where they are all there and only its
    // sound was cut, how far that goes. Nothing for a whole one.
    std::optional<std::string> cutShortNote() const;
    double fps() const { return fps_; }
    QSizeF frameSize() const { return frameSize_; }
    double time() const { return time_; }
    const std::optional<QImage>& image() const { return image_; }
    const std::optional<QImage>& mask() const { return mask_; }

    // ---- What a still picture shows
    // Everything of the editor a still picture of the live clip is painted
    // from, as one value: a view that keeps the one it painted knows by
    // comparing whether to paint again. A change of `picture` may change all
    // of it; one of the document or the selection, only some drawings.
    struct Still {
        struct Picture {
            QSizeF frameSize;
            double fps = 0;
            // The active pause's index.
            std::optional<int> pause;
            // The still frame and its grass mask, by their cache keys.
            qint64 image = 0;
            qint64 mask = 0;
            // How long preview has held at the pause.
            std::optional<double> clock;
            bool playing = false;
            PictureModes modes;
            // The project but its pauses, of which only the active one shows.
            ClipSettings clip;
            bool operator==(const Picture&) const = default;
        } picture;
        std::uint64_t document = 0;
        std::optional<Uuid> selected;
        bool operator==(const Still&) const = default;
    };
    // Nothing while no clip is open or the video moves.
    std::optional<Still> still() const;

    // ---- Working choices and modes
    std::optional<Kind> tool() const { return modes_.tool; }
    void setTool(std::optional<Kind> tool);
    const std::string& zoneShape() const { return modes_.zoneShape; }
    void setZoneShape(std::string shape) { modes_.zoneShape = std::move(shape); }
    const std::string& color() const { return modes_.color; }
    void setColor(std::string color);
    // Makes `color` the working colour and, with a drawing selected, that
    // drawing's colour too (an edit with `key`), in one notification.
    void recolor(const std::string& color, const std::optional<std::string>& key);
    const std::optional<Uuid>& selected() const { return selected_; }
    void setSelected(std::optional<Uuid> id);
    bool calibrating() const { return modes_.picture.calibrating; }
    void setCalibrating(bool on);
    const std::optional<std::string>& activeLandmark() const { return modes_.picture.activeLandmark; }
    void setActiveLandmark(std::optional<std::string> id);
    bool pickingZoom() const { return modes_.picture.pickingZoom; }
    void setPickingZoom(bool on);
    bool showTactics() const { return modes_.picture.showTactics; }
    void setShowTactics(bool on);
    // Whether the tactics view stands in place of the picture while editing.
    // The choice alone outlives the freeze it was made on (another clip,
    // another moment): the view shows only on a lined-up freeze that flips to
    // it, and not while lining up or holding in preview.
    bool tacticsShown() const;
    bool straightArrows() const { return modes_.straightArrows; }
    void setStraightArrows(bool on);
    const std::string& labelFont() const { return modes_.labelFont; }
    void setLabelFont(std::string font) { modes_.labelFont = std::move(font); }

    // ---- Derived queries
    double frameStep() const { return 1.0 / fps_; }
    std::optional<int> activeIndex() const;
    // The active pause and the selected drawing where they stand in the live
    // document, or null; an edit, undo or clip switch moves them, so a caller
    // that edits copies what it still needs first.
    const Pause* activePause() const;
    const Drawing* selectedDrawing() const;
    bool canUndo() const { return undoDepth() > 0; }
    bool canRedo() const { return clips_.canRedo(); }
    // Undo steps held for the live clip; scripted runs go back to a depth
    // they noted instead of counting their edits.
    std::size_t undoDepth() const { return clips_.undoDepth(); }
    // The nearest frame's time within the clip.
    double snap(double t) const;
    // "m:ss.hh", for status sentences and time labels.
    static std::string clock(double t);
    // "The clip could be read only up to m:ss.hh": how a clip cut short is
    // told, when it is shown and after its export.
    static std::string readOnlyUpTo(double seconds);

    // ---- Edits of the live clip
    // The one road of every document edit. `change` runs once on a copy, which
    // replaces the document when `change` returns; every such edit is an undo
    // step (or joins the previous one with the same key), even one that changed
    // nothing. A `change` that throws leaves the document and history as they were.
    void mutate(const std::optional<std::string>& key, const std::function<void(Project&)>& change);
    void undo();
    void redo();

    bool ensurePause();
    void updatePause(const std::optional<std::string>& key, const std::function<void(Pause&)>& change);
    void updateSelected(const std::optional<std::string>& key, const std::function<void(Drawing&)>& change);
    void add(const Drawing& drawing);
    void addBoard(const std::string& json, std::int64_t step, bool play);
    void deleteSelected();
    void moveSelected(int n);
    void clearLineUp();
    void deletePause();

    // ---- Clipboard
    bool copySelected();
    bool canPaste() const;
    bool paste();
    void duplicateSelected();

    // ---- Files and clips (main thread; throw UserFailure)
    void save(const std::filesystem::path& url);
    // Returns what of the file couldn't be read and was left out, as a
    // sentence for the coach; nothing when all of it was read. The next save
    // writes the project without it.
    std::optional<std::string> openProject(const std::filesystem::path& url);
    void openClip(const std::filesystem::path& url);
    void openClips(const std::vector<std::filesystem::path>& urls);
    void addClips(const std::vector<std::filesystem::path>& urls);
    void showClip(int i);
    void removeClip(int i);
    void moveClip(int i, int by);

    // ---- Frames
    void seek(double t, bool exact);
    void step(int n);

    // ---- Preview
    // While the video moves (videoMoving()) the picture to show is
    // player().frame(); otherwise, starting, holding or stopped, it is image().
    media::Player& player() { return preview_->player(); }
    const media::Player& player() const { return preview_->player(); }
    bool playing() const { return preview_->playing(); }
    bool videoMoving() const { return preview_->moving(); }
    std::optional<double> previewClock() const { return preview_->clock(); }
    // What to paint over the moving video during preview, or nothing.
    std::optional<Pause> followingNow() const { return preview_->followingNow(); }
    void togglePreview() { preview_->toggle(); }
    void startPreview() { preview_->start(); }
    void stopPreview() { preview_->stop(); }

    // ---- Following players and the camera after a pause
    // Each runs as one background job at a time, with its progress published
    // here for the views; results come back on the main thread as one undo
    // step each. Switching clips or opening a project cancels both.
    using Tracking = FollowJobs::Tracking;
    using FollowingCamera = FollowJobs::FollowingCamera;
    // The running follow-player job, or nothing.
    const std::optional<Tracking>& tracking() const { return jobs_.tracking(); }
    // The running stay-on-pitch job, or nothing.
    const std::optional<FollowingCamera>& followingCamera() const { return jobs_.followingCamera(); }
    // The most time a job follows after its pause.
    static constexpr double followLimit = 15;

    // Has a ring, spotlight, chain or highlight of the active pause follow its
    // players after the pause (a new request cancels the running one), or says
    // in the status line why it cannot.
    void follow(const Uuid& id);
    // Stops that drawing's job if it runs and removes its followed positions
    // at the current pause.
    void stopFollowing(const Uuid& id);
    // Sets how long the active pause's pitch drawings stay on the grass after
    // it (0 off, negative as long as the camera can be followed) and follows
    // the camera once when the pause has no camera path yet.
    void stickToPitch(double seconds);

private:
    // A frame job's result, handed back to the main thread.
    struct FrameResult {
        std::uint64_t job = 0;
        double time = 0;
        bool atPause = false;
        QImage image;
        long long decodedIndex = 0;
        std::optional<QImage> mask;
        // Set, with nothing else, when the picture could not be had: the
        // sentence for the status line.
        std::string failure;
    };

    // The one way the editor notifies, so that no change goes out without its kinds.
    void changed(Changes what);
    // Runs `changes` with their notifications held back and sent as one at
    // the end, also when `changes` throws.
    void together(const std::function<void()>& changes);
    void status(const std::string& sentence);
    // Ends lining up; when it is already off, nothing is notified, so that
    // stepping through the clip says only that time moved.
    void leaveLineUp();
    long long frameIndex(double t) const;
    // After an undo or redo moved the live document.
    void afterHistory();
    // Stops what runs on the live clip and opens `next`'s video; throws
    // UserFailure, with the clip list untouched, when it cannot be read.
    std::shared_ptr<FrameSource> leaveFor(const Project& next);
    // Makes the clip at current_ live on `source`, from its first pause.
    void enter(std::shared_ptr<FrameSource> source);
    void loadFrame(bool exact);
    void applyFrame(FrameResult result);
    // Shows the player's picture of the current frame until its still
    // arrives; a null picture leaves the one shown.
    void showMeanwhile(const QImage& shown);
    // How preview playback reads and moves the live clip.
    Preview::Clip previewClip();
    // The next pause's time after `pause`, else the clip's end, less a frame,
    // and at most followLimit after it.
    double followUntil(const Pause& pause) const;
    // Cancels both following jobs and forgets their progress.
    void cancelJobs();
    // After the document changed: a follow job whose drawing is no longer in
    // it (deleted, its pause deleted, its adding undone) is cancelled.
    void stopFollowingGone();
    // The boxes the players of `drawing` are followed from, or nothing after
    // saying why they cannot be.
    std::optional<std::vector<QRectF>> playerBoxes(const Pause& pause, const Drawing& drawing);
    // Writes the tracks found for a drawing of a pause of `clip` as one undo
    // step; false when the drawing is no longer there to take them.
    bool writeTracks(const Uuid& pause, const Uuid& drawing, const std::filesystem::path& clip,
                     const std::vector<std::vector<Pt>>& tracks);
    // Stores the camera rows found after a pause of `clip` and says so.
    void storeCamera(const Uuid& pause, const std::filesystem::path& clip, const std::vector<CameraRow>& rows);
    // Before another clip is shown: stops a running stay-on-pitch job and
    // leaves its pause as not staying on the pitch. True when one was running.
    bool leaveCameraJob();
    // A drawing added, or made to come in on a step of its own, can leave
    // the pause too short for its last drawing to be fully shown before the
    // clip moves on: the pause then lasts to the next whole second that
    // shows it, in the same undo step. Stored projects are not changed.
    void lengthenToShow(Pause& pause, bool broadcast) const;

    EditorEnvironment env_;
    std::unique_ptr<Preview> preview_;
    // Lets queued results from worker threads find the editor, or find it gone.
    std::shared_ptr<Editor*> self_;

    // Every open clip with its own history. Empty until a clip is open.
    OpenClips clips_;
    // Nesting depth of together() and what its changes notified meanwhile.
    int holding_ = 0;
    Changes held_;
    std::optional<std::filesystem::path> fileURL_;
    bool dirty_ = false;
    double duration_ = 0;
    std::optional<double> readableUntil_;
    std::optional<double> soundReadableUntil_;
    double fps_ = 30;
    QSizeF frameSize_{1920, 1080};
    std::shared_ptr<FrameSource> frames_;
    double time_ = 0;
    std::optional<QImage> image_;
    std::optional<QImage> mask_;
    // Number of the current frame job, shared with the jobs so that superseded
    // ones skip their work; older results are dropped.
    std::shared_ptr<std::atomic<std::uint64_t>> frameJob_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::map<long long, QImage> masks_;
    EditorModes modes_ = EditorModes::stored();
    std::optional<Uuid> selected_;
    // Last, so that they go first: their results call back into the editor.
    FollowJobs jobs_;
};
