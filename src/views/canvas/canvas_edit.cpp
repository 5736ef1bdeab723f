// The Edit menu's clipboard commands on the selected drawing, and files
// dropped on the picture.
#include "views/canvas/canvas_view.h"

#include "editor/editor.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Clips and project files, compared in lower case.
constexpr std::array<std::string_view, 5> droppable{"mp4", "mov", "m4v", "bvell", "bvclips"};

} // namespace

void CanvasView::perform(EditAction action)
{
    bool done = true;
    switch (action) {
    case EditAction::copy:
        done = editor_.copySelected();
        break;
    case EditAction::cut:
        done = editor_.copySelected();
        if (done) editor_.deleteSelected();
        break;
    case EditAction::paste:
        done = editor_.paste();
        break;
    case EditAction::duplicate:
        editor_.duplicateSelected();
        break;
    }
    if (!done) QApplication::beep();
}

bool CanvasView::canPerform(EditAction action) const
{
    if (editor_.playing()) return false;
    if (action == EditAction::paste) return editor_.canPaste();
    return editor_.selectedDrawing() != nullptr;
}

std::vector<std::filesystem::path> CanvasView::acceptedFiles(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        // Only files on this computer: a web address is never opened from a drop.
        if (!url.isLocalFile()) continue;
        const std::filesystem::path path = url.toLocalFile().toStdString();
        std::string ext = path.extension().string();
        if (ext.empty()) continue;
        ext = QString::fromStdString(ext.substr(1)).toLower().toStdString();
        if (std::find(droppable.begin(), droppable.end(), ext) != droppable.end()) files.push_back(path);
    }
    return files;
}

bool CanvasView::drop(const QList<QUrl>& urls)
{
    const auto files = acceptedFiles(urls);
    if (files.empty()) return false;
    if (onOpenURLs) onOpenURLs(files);
    return true;
}
