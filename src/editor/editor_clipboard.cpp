/*
 * Carries a drawing through the pasteboard as JSON: copying encodes the selected one, and pasting
 * decodes it and adds it to the active pause under a new id. Duplicating is a copy followed by a
 * paste, so it also replaces what the pasteboard held.
 */
#include "editor/editor.h"

#include "model/drawing_json.h"
#include "model/user_failure.h"

#include <algorithm>

bool Editor::copySelected()
{
    const auto drawing = selectedDrawing();
    if (!drawing) {
        return false;
    }
    std::string json;
    try {
        json = ModelJson::encodeDrawing(*drawing);
    } catch (const UserFailure&) {
        // A drawing that cannot be written (a number that is not finite) is
        // not put on the pasteboard; the caller beeps.
        return false;
    }
    std::string line(drawing->kind.title());
    if (!drawing->text.empty()) {
        line += ": " + drawing->text;
    }
    env_.pasteboard->write(pasteType, QByteArray::fromStdString(json), QString::fromStdString(line));
    return true;
}

bool Editor::canPaste() const { return project() && env_.pasteboard->data(pasteType).has_value(); }

bool Editor::paste()
{
    if (!project()) {
        return false;
    }
    const auto data = env_.pasteboard->data(pasteType);
    if (!data) {
        return false;
    }
    // Decoding comes before ensurePause(), so unreadable data returns with the project and the
    // tool untouched.
    std::optional<Drawing> pasted;
    try {
        pasted = ModelJson::decodeDrawing(data->toStdString());
    } catch (const UserFailure&) {
        // Data under our type that is not a drawing: nothing to paste.
        return false;
    }
    ensurePause();
    const auto pause = activePause();
    if (!pause) {
        return false;
    }
    Drawing drawing = std::move(*pasted);
    drawing.id = Uuid::make();
    // Tracks were found for the original's points, and the copy may stand elsewhere, so it starts
    // unfollowed.
    drawing.tracks.clear();
    drawing.followFor = 0;
    const auto covers = [&](const std::vector<Pt>& points) {
        return std::any_of(pause->drawings.begin(), pause->drawings.end(),
                           [&](const Drawing& d) { return d.points == points; });
    };
    // Steps aside until no drawing on the pause has exactly these points: with copies at 0 and 1
    // shifts, the next lands at 2. Once pasteShiftLimit is reached it stays where it is, even on
    // top of another.
    for (int shifts = 0; shifts < pasteShiftLimit && covers(drawing.points); ++shifts) {
        for (Pt& p : drawing.points) {
            p.x += pasteShift;
            p.y += pasteShift;
        }
    }
    add(drawing);
    setTool(std::nullopt);
    return true;
}

void Editor::duplicateSelected()
{
    if (copySelected()) {
        paste();
    }
}
