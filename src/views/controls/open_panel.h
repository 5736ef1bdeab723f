#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

// Open panels shown over a window (window-modal) with their file types.
namespace OpenPanel {

// Name filters for the image types a logo may be chosen from, and for board
// files. Extensions match in either case, as the file manager shows them.
QString images();
QString boards();

// Puts the message at the top of the panel, above the files: a window's title
// bar is too short for a sentence of instructions, and some window managers
// show none over a window-modal panel.
void showMessage(QFileDialog* panel, const QString& message);

// Shows the panel over `window` and calls `done` with the chosen file, or an
// empty text when the panel was cancelled. The panel deletes itself.
void show(QWidget* window, const QString& message, const QString& filter, std::function<void(const QString&)> done);

} // namespace OpenPanel
