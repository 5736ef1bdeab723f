// Bringing every control of the window in line with the editor after each
// change, and the small editing commands of the toolbar and the Edit and Play
// menus. The window never polls: the editor's change callback calls refresh().
#include "app/app_delegate.h"

#include "views/canvas/canvas_view.h"
#include "views/controls/button.h"
#include "views/panel/inspector.h"
#include "views/timeline_view.h"

#include <QLabel>
#include <QMainWindow>

// Pushes the editor's state out to the window's controls, and turns clicks and commands back into
// editor calls. State lives in the editor alone: the handlers below change it there, and refresh()
// reads it again for the buttons, time label and title. An active tool and calibrating exclude
// each other, so the handler that starts one ends the other.
void AppDelegate::refresh()
{
    if (!window_) return;
    const Editor& e = *editor_;
    const bool open = e.project() != nullptr;
    const bool playing = e.playing();

    canvas_->refresh();
    timeline_->update();
    refreshEditMenu();
    inspector_->editorChanged();

    // No tool is a state of its own, shown by lighting the button whose identifier is "select".
    const QString tool =
        e.tool() ? QString::fromStdString(std::string(e.tool()->rawValue())) : QStringLiteral("select");
    for (Button* button : toolButtons_) {
        button->setState(!button->identifier().isEmpty() && button->identifier() == tool);
        button->setEnabled(open);
    }
    const QString colour = QString::fromStdString(e.color());
    for (Button* swatch : colourButtons_) swatch->setState(swatch->identifier() == colour);

    playButton_->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    playButton_->setEnabled(open);
    prevButton_->setEnabled(open);
    nextButton_->setEnabled(open);
    timeLabel_->setText(open ? QString::fromStdString(Editor::clock(e.time()) + " / " + Editor::clock(e.duration()))
                             : QString());

    // Calibrating needs an active pause and adding one needs there to be none, so at most one of
    // these two buttons is enabled, and neither during playback.
    const bool atPause = e.activePause() != nullptr;
    calibrateButton_->setState(e.calibrating());
    calibrateButton_->setEnabled(atPause && !playing);
    addPauseButton_->setEnabled(open && !atPause && !playing);
    exportButton_->setEnabled(open && !playing);
    // A new title asks for a new layout by itself; the same one asks for nothing.
    exportButton_->setText(e.clipCount() >= 2 ? QStringLiteral("Export clips\u2026")
                                              : QStringLiteral("Export video\u2026"));

    QString title = appName;
    // The name comes from the saved file without its extension, then from the clip with its
    // extension, then from the application: a project saved as "final.abc" shows "final".
    if (e.fileURL()) {
        title = QString::fromStdString(e.fileURL()->stem().string());
    } else if (open) {
        title = QString::fromStdString(e.project()->clipURL().filename().string());
    }
    // Qt puts its unsaved-changes mark where "[*]" stands, so the title has to carry it before
    // setWindowModified() is called.
    window_->setWindowTitle(title + QStringLiteral("[*]"));
    window_->setWindowModified(e.dirty());
    window_->setWindowFilePath(e.fileURL() ? QString::fromStdString(e.fileURL()->string()) : QString());
}

void AppDelegate::toolTapped(Button* button)
{
    // Finished first, while the old tool is still set.
    canvas_->finishChain();
    const std::string identifier = button->identifier().isEmpty() ? "select" : button->identifier().toStdString();
    const std::optional<Kind> kind = Kind::fromRaw(identifier);
    editor_->setTool(kind);
    editor_->setCalibrating(false);
    // Going back to no tool keeps the selection; picking a kind drops it.
    if (kind) editor_->setSelected(std::nullopt);
    canvas_->setFocus();
}

void AppDelegate::colourTapped(Button* button)
{
    if (button->identifier().isEmpty()) return;
    const std::string colour = button->identifier().toStdString();
    editor_->setColor(colour);
    // The colour goes to the editor in either case; a selected drawing is recoloured as well.
    if (editor_->selected()) {
        editor_->updateSelected(std::nullopt, [&](Drawing& drawing) { drawing.color = colour; });
    }
}

void AppDelegate::addPause()
{
    if (!editor_->project()) return;
    editor_->ensurePause();
}

void AppDelegate::deletePause() { editor_->deletePause(); }

void AppDelegate::toggleCalibrate()
{
    if (!editor_->activePause()) {
        refresh(); // the toggle's own flip is undone
        return;
    }
    // The new state is worked out from the editor, not from the button, which has already flipped
    // itself.
    const bool on = !editor_->calibrating();
    editor_->setCalibrating(on);
    if (on) {
        editor_->setTool(std::nullopt);
        editor_->setSelected(std::nullopt);
    }
}

void AppDelegate::togglePreview() { editor_->togglePreview(); }
void AppDelegate::prevFrame() { editor_->step(-1); }
void AppDelegate::nextFrame() { editor_->step(1); }
void AppDelegate::undoEdit()
{
    editor_->undo();
    // Has to follow the undo, so that the inspector takes up the text as the undo left it.
    inspector_->showStoredText();
}

void AppDelegate::redoEdit()
{
    editor_->redo();
    inspector_->showStoredText();
}
