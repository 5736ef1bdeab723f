/*
 * Runs the whole UI self-test on one live editor and window. It fixes the tool settings, makes and
 * opens a sample clip, then passes a single session through the check groups. The groups share the
 * editor's document and undo history, so each starts from what the ones before it left, and their
 * order matters. Without a canvas or a clip the run ends early with 1.
 */
#include "selftest/ui/ui_test.h"

#include "editor/editor.h"
#include "model/settings.h"
#include "model/user_failure.h"
#include "platform/files/stored_settings.h"
#include "selftest/report.h"
#include "selftest/sample_clips.h"
#include "selftest/ui/ui_session.h"
#include "views/canvas/canvas_view.h"

#include <QWidget>

#include <filesystem>
#include <system_error>

namespace DevTools {

namespace {

// Seconds the first picture of a freshly opened clip may take on a loaded machine.
constexpr double firstFrameWait = 5.0;

} // namespace

int uiTest(const UIApp& app, const std::filesystem::path& dir, std::ostream& out)
{
    Report report(out);
    // The user's stored defaults must neither steer the checks nor be written.
    StoredSettings::setTesting(true);

    Editor& editor = app.editor;
    editor.setColor(Settings().colour);
    editor.setLabelFont("");
    editor.setZoneShape("box");
    editor.setStraightArrows(false);

    // A window without a title is treated like a missing one.
    CanvasView* canvas =
        app.window && !app.window->windowTitle().isEmpty() ? firstDescendant<CanvasView>(app.window) : nullptr;
    if (!canvas) {
        report.note("FAIL  no canvas");
        return 1;
    }

    const std::filesystem::path clip = dir / "ui-sample.mp4";
    try {
        // Taking the error as a code lets a folder failure leave through the same catch as the
        // other user failures.
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) {
            throw UserFailure("Couldn't create the folder " + dir.string() + " (" + error.message() + ").");
        }
        makeSample(clip, 6.0, 30);
        editor.openClip(clip);
    } catch (const UserFailure& failure) {
        report.stepFailed("open", failure.what());
        return 1;
    }

    UISession s(editor, *app.window, *canvas, report);
    // The result can be dropped because the check below tests the picture again; a timeout shows
    // there as a failure.
    s.waitUntil([&] { return editor.image().has_value(); }, firstFrameWait);
    s.check(editor.image().has_value() && editor.duration() > 5.9, "clip opens and shows a frame");

    // This is freezeTime: the first tool click freezes the clip here, and the preview check later
    // expects to stop here.
    s.seekAndSettle(1.5);
    firstToolChecks(s);

    textAndDragChecks(s);
    lineUpChecks(s);
    followChecks(s);
    linkChecks(s);
    depthChecks(s);
    highlightToolChecks(s);
    labelLookChecks(s);
    movedPlayerChecks(s);
    cornerBoardChecks(s);
    zoneChecks(s);
    // Leaves the zone on the clipboard and the clip at another moment, where lateChecks pastes
    // first, so nothing may seek or copy in between.
    const std::optional<ClipboardHandOver> handOver = clipboardChecks(s);

    lateChecks(s, handOver, [&] {
        const std::filesystem::path project = dir / "ui.bvell";
        try {
            editor.save(project);
            editor.openProject(project);
        } catch (const UserFailure& failure) {
            // Caught here so that a failed save or reopen counts as a failed check and lateChecks
            // still finishes.
            s.check(false, std::string("save/open ") + failure.what());
        }
    });

    return report.result();
}

} // namespace DevTools
