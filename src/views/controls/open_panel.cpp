/*
 * Shows a file dialog with a message above its files and hands the outcome to a callback. show()
 * creates the panel, showMessage() rebuilds its grid one row lower, and FilePanels picks the start
 * folder and fits the columns. The callback runs when the dialog finishes, after the chosen folder
 * is remembered.
 */
#include "views/controls/open_panel.h"

#include "views/controls/file_panels.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>

#include <vector>

namespace OpenPanel {

namespace {

QString filter(const QString& title, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions) {
        // With the title "Boards", "json" gives "Boards (*.json *.JSON)".
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return title + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
}

} // namespace

QString images() { return filter(QStringLiteral("Images"), {"png", "jpg", "jpeg", "heic", "tif", "tiff"}); }

QString boards() { return filter(QStringLiteral("Boards"), {"json"}); }

void showMessage(QFileDialog* panel, const QString& message)
{
    // A title bar is too short for the sentence: it cuts it mid-word.
    panel->setWindowTitle(QGuiApplication::applicationDisplayName());
    // The platform's own dialogs have no room for it; ours do.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    if (grid == nullptr) {
        return;
    }
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    // The grid cannot shift its rows, so each item is taken out and put back one row lower. The
    // position is read first because taking an item removes it from the grid, and index 0 then
    // holds the next one.
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    auto* text = new QLabel(message);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // A column span of -1 reaches to the last column.
    grid->addWidget(text, 0, 0, 1, -1);
    for (const Placed& p : placed) {
        grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
    }
}

void show(QWidget* window, const QString& message, const QString& filter, std::function<void(const QString&)> done)
{
    auto* panel = new QFileDialog(window);
    showMessage(panel, message);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(filter);
    FilePanels::prepare(*panel, FilePanels::startFolder({FilePanels::lastFolder()}, QDir::homePath().toStdString()));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done = std::move(done)](int result) {
        if (result == QDialog::Accepted) FilePanels::rememberChoice(*panel);
        // An accepted result with no files counts as cancelled: both give the empty text.
        const QStringList files = panel->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? files.front() : QString());
    });
    panel->open();
}

} // namespace OpenPanel
