#include "views/controls/open_panel.h"

#include <QFileDialog>

namespace OpenPanel {

namespace {

QString filter(const QString& title, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return title + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
}

} // namespace

QString images()
{
    return filter(QStringLiteral("Images"), {"png", "jpg", "jpeg", "heic", "tif", "tiff"});
}

QString boards()
{
    return filter(QStringLiteral("Boards"), {"json"});
}

void show(QWidget* window, const QString& message, const QString& filter, std::function<void(const QString&)> done)
{
    auto* panel = new QFileDialog(window, message);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(filter);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done = std::move(done)](int result) {
        const QStringList files = panel->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? files.front() : QString());
    });
    panel->open();
}

} // namespace OpenPanel
