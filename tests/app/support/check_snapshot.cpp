// Checks a window snapshot as a coach would look at it: the window at its
// first size, a picture in the canvas, and the side panel beside it.
// Usage: check_snapshot <png>; prints what is wrong and exits 1, else 0.
#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdio>

namespace {

// Spread of brightness over a region: a flat fill is near 0.
double spread(const QImage& image, const QRect& region)
{
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); y += 3) {
        for (int x = region.left(); x <= region.right(); x += 3) {
            const double v = qGray(image.pixel(x, y));
            sum += v;
            squares += v * v;
            ++count;
        }
    }
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_snapshot <png>\n");
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::printf("The snapshot %s could not be read.\n", argv[1]);
        return 1;
    }
    int failures = 0;
    if (image.size() != QSize(1360, 840)) {
        std::printf("The window is %d by %d, not 1360 by 840.\n", image.width(), image.height());
        return 1;
    }
    // The canvas lies between the toolbar (52 + 1) and the bottom bar (1 + 92),
    // left of the side panel (1 + 290).
    const QRect canvas(40, 100, 990, 600);
    if (spread(image, canvas) < 12) {
        std::printf("The canvas shows no picture (brightness spread %.1f).\n", spread(image, canvas));
        ++failures;
    }
    const QRect panel(1072, 60, 286, 680);
    const QColor panelColour(0x13, 0x1E, 0x1A);
    int panelPixels = 0;
    int total = 0;
    for (int y = panel.top(); y <= panel.bottom(); y += 4) {
        for (int x = panel.left(); x <= panel.right(); x += 4, ++total) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - panelColour.red()) + std::abs(c.green() - panelColour.green())
                    + std::abs(c.blue() - panelColour.blue())
                < 6) {
                ++panelPixels;
            }
        }
    }
    if (panelPixels < total / 3 || spread(image, panel) < 4) {
        std::printf("The side panel is missing (%d of %d panel pixels, spread %.1f).\n", panelPixels, total,
                    spread(image, panel));
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
