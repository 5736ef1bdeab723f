// Bringing the window's controls in line with the editor after each change,
// and the small editing commands of the toolbar and the Edit and Play menus.
// The window never polls: the editor's notifications, gathered over one turn
// of the event loop, call refresh() with what changed.
#include "app/app_delegate.h"

#include "views/canvas/canvas_view.h"
#include "views/controls/button.h"
#include "views/panel/inspector.h"
#include "views/timeline_view.h"

#include <QLabel>
#include <QMainWindow>

void AppDelegate::refresh() { refresh(Changes::all()); }

void AppDelegate::refresh(Changes what)
{
    if (!window_) return;
    const Editor& e = *editor_;
    const bool open = e.project() != nullptr;
    const bool playing = e.playing();
    const std::optional<int> pause = e.activeIndex();
    const bool pauseMoved = pause != shownPause_;
    shownPause_ = pause;
    const bool controls = what.any(Changes::document | Changes::tool | Changes::playback) || pauseMoved;

    // Every kind of change shows on the picture.
    canvas_->refresh();
    timeline_->refresh(what);
    if (controls || what.any(Changes::selection)) refreshEditMenu();
    inspector_->editorChanged(what);
    if (what.any(Changes::document | Changes::time)) {
        timeLabel_->setText(open ? QString::fromStdString(Editor::clock(e.time()) + " / " + Editor::clock(e.duration()))
                                 : QString());
    }
    if (controls) {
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

        const bool atPause = pause.has_value();
        calibrateButton_->setState(e.calibrating());
        calibrateButton_->setEnabled(atPause && !playing);
        addPauseButton_->setEnabled(open && !atPause && !playing);
        exportButton_->setEnabled(open && !playing);
        // A new title asks for a new layout by itself; the same one asks for nothing.
        exportButton_->setText(e.clipCount() >= 2 ? QStringLiteral("Export clips\u2026")
                                                  : QStringLiteral("Export video\u2026"));
    }
    if (what.any(Changes::document)) {
        QString title = appName;
        if (e.fileURL()) {
            title = QString::fromStdString(e.fileURL()->stem().string());
        } else if (open) {
            title = QString::fromStdString(e.project()->clipURL().filename().string());
        }
        window_->setWindowTitle(title + QStringLiteral("[*]"));
        window_->setWindowModified(e.dirty());
        window_->setWindowFilePath(e.fileURL() ? QString::fromStdString(e.fileURL()->string()) : QString());
    }
    emit refreshed(what);
}

void AppDelegate::toolTapped(Button* button)
{
    canvas_->finishChain();
    const std::string identifier = button->identifier().isEmpty() ? "select" : button->identifier().toStdString();
    const std::optional<Kind> kind = Kind::fromRaw(identifier);
    editor_->setTool(kind);
    editor_->setCalibrating(false);
    if (kind) editor_->setSelected(std::nullopt);
    canvas_->setFocus();
}

void AppDelegate::colourTapped(Button* button)
{
    if (button->identifier().isEmpty()) return;
    editor_->recolor(button->identifier().toStdString(), std::nullopt);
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
    inspector_->showStoredText();
}

void AppDelegate::redoEdit()
{
    editor_->redo();
    inspector_->showStoredText();
}
