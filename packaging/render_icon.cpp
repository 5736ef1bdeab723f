// Paints the program's SVG icon at the PNG sizes icon themes look for, as
// <folder>/<n>x<n>/apps/<name>.png, the way an icon theme lays them out.
// Usage: render_icon <icon.svg> <folder> <size>...
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Loads the SVG once, then draws it afresh for each size in argument order and stops at the first
// failure, so files already written stay. Exit code 2 means bad arguments, 1 an unreadable icon or
// a failed write.
int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon <icon.svg> <folder> <size>...\n");
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "The icon %s could not be read as SVG.\n", argv[1]);
        return 1;
    }
    // Only the last suffix is dropped: "a.b.svg" gives "a.b".
    const QString name = QFileInfo(svg).completeBaseName();
    for (int i = 3; i < argc; ++i) {
        // atoi gives 0 for text without a leading number, which the check below refuses; "48x48"
        // passes as 48.
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "The size %s is not a number of pixels.\n", argv[i]);
            return 2;
        }
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so whatever the icon leaves unpainted must be
        // cleared first.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // Both %2 markers take the size: 48 gives "48x48/apps" under the folder.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !picture.save(file, "PNG")) {
            std::fprintf(stderr, "Couldn't write the icon %s.\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
