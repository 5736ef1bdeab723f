#pragma once
// A side panel on an editor of fakes showing the 10 s test clip, with the
// user's folders moved into the test's own scratch folder.

#include "editor/editor.h"
#include "editor/editor_fakes.h"
#include "views/panel/inspector.h"

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace panel {

// Points the defaults store and the data folder at a fresh scratch folder.
inline std::filesystem::path privateFolders()
{
    const std::filesystem::path dir = fakes::scratch();
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("VELL_DATA_DIR", (dir / "data").c_str(), 1);
    return dir;
}

struct Panel : fakes::Rig {
    Panel()
    {
        folder = privateFolders();
        window = std::make_unique<QWidget>();
        inspector = new Inspector(*editor, window.get());
        inspector->onStatus = editor->onStatus;
        editor->onChange = [this](const EditorChange&) {
            ++changes;
            inspector->refresh();
        };
    }

    // Opens the test clip and adds a pause at 2 s with these drawings.
    void openWithPause(std::vector<Drawing> drawings = {})
    {
        editor->openClip(fakes::tenSeconds());
        fakes::settle();
        editor->mutate(std::nullopt, [&](Project& p) {
            Pause pause(2.0, 4.0);
            pause.drawings = std::move(drawings);
            p.pauses.push_back(pause);
        });
        editor->seek(2.0, true);
        fakes::settle();
        inspector->refresh();
    }

    void select(std::size_t index) { editor->setSelected(editor->activePause()->drawings.at(index).id); }

    const Drawing& drawing(std::size_t index = 0) const { return editor->project()->pauses.at(0).drawings.at(index); }
    const Pause& pause() const { return editor->project()->pauses.at(0); }
    std::size_t undoSteps() const { return editor->undoDepth(); }

    std::filesystem::path folder;
    std::unique_ptr<QWidget> window;
    Inspector* inspector = nullptr;
};

} // namespace panel
