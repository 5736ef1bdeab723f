#include "support/screen_watch.h"

#include "support/clip_maker.h"

#include <QImage>

#include <cstring>
#include <functional>
#include <string_view>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ScreenWatch {

namespace {

// The rectangle of the screen, or null when it cannot be read.
XImage* grab(Display* display, QRect r)
{
    XImage* grabbed = XGetImage(display, DefaultRootWindow(display), r.x(), r.y(), unsigned(r.width()),
                                unsigned(r.height()), AllPlanes, ZPixmap);
    if (grabbed && grabbed->bits_per_pixel != 32) {
        XDestroyImage(grabbed);
        return nullptr;
    }
    return grabbed;
}

// The display's 24-bit pixels are stored in 32 bits as Qt's RGB32 stores them.
QRgb pixel(const XImage& grabbed, int x, int y)
{
    QRgb p;
    std::memcpy(&p, grabbed.data + std::ptrdiff_t(y) * grabbed.bytes_per_line + std::ptrdiff_t(x) * 4, 4);
    return p;
}

// The ClipMaker frame shown in `area`, read from a patch in the middle of
// each of its blocks: a few small reads instead of the whole picture, so the
// screen is read every few milliseconds at any size.
int indexOnce(Display* display, QRect area)
{
    constexpr int grid = 4, patch = 6;
    QImage blocks(64, 48, QImage::Format_RGB32);
    blocks.fill(Qt::black);
    for (int row = 0; row < grid; ++row) {
        for (int column = 0; column < grid; ++column) {
            const QPoint centre(area.x() + (2 * column + 1) * area.width() / (2 * grid),
                                area.y() + (2 * row + 1) * area.height() / (2 * grid));
            XImage* grabbed = grab(display, QRect(centre - QPoint(patch / 2, patch / 2), QSize(patch, patch)));
            if (!grabbed) return -1;
            int red = 0, green = 0, blue = 0;
            for (int y = 0; y < patch; ++y) {
                for (int x = 0; x < patch; ++x) {
                    const QRgb p = pixel(*grabbed, x, y);
                    red += qRed(p);
                    green += qGreen(p);
                    blue += qBlue(p);
                }
            }
            XDestroyImage(grabbed);
            const int n = patch * patch;
            for (int y = row * 12; y < (row + 1) * 12; ++y) {
                auto* line = reinterpret_cast<QRgb*>(blocks.scanLine(y));
                for (int x = column * 16; x < (column + 1) * 16; ++x) line[x] = qRgb(red / n, green / n, blue / n);
            }
        }
    }
    return ClipMaker::indexOf(blocks);
}

// A picture changing while its blocks are read gives a mix of two frames:
// read twice, and only a reading that holds is taken.
int indexIn(Display* display, QRect area)
{
    const int first = indexOnce(display, area);
    return first >= 0 && indexOnce(display, area) == first ? first : -1;
}

// Whether the middle of `area` shows a strong magenta.
bool magentaIn(Display* display, QRect area)
{
    const QRect middle(area.x() + area.width() * 3 / 10, area.y() + area.height() * 4 / 10, area.width() * 4 / 10,
                       area.height() * 2 / 10);
    XImage* grabbed = grab(display, middle);
    if (!grabbed) return false;
    bool found = false;
    for (int y = 0; y < grabbed->height && !found; ++y) {
        for (int x = 0; x < grabbed->width && !found; ++x) {
            const QRgb p = pixel(*grabbed, x, y);
            found = qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200;
        }
    }
    XDestroyImage(grabbed);
    return found;
}

std::size_t hashOf(const XImage& grabbed)
{
    std::size_t hash = 0;
    for (int y = 0; y < grabbed.height; ++y) {
        const std::string_view pixels(grabbed.data + std::ptrdiff_t(y) * grabbed.bytes_per_line,
                                      std::size_t(grabbed.width) * 4);
        hash = hash * 31 + std::hash<std::string_view>()(pixels);
    }
    return hash;
}

} // namespace

Watch::Watch(QRect area, QRect beside) : area_(area), beside_(beside)
{
    thread_ = std::thread([this] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        while (!stop_) {
            Seen seen{seconds(std::chrono::steady_clock::now()), indexIn(display, area_), magentaIn(display, area_), 0};
            if (!beside_.isEmpty()) {
                if (XImage* other = grab(display, beside_)) {
                    seen.beside = hashOf(*other);
                    XDestroyImage(other);
                }
            }
            {
                std::lock_guard guard(lock_);
                seen_.push_back(seen);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        XCloseDisplay(display);
    });
}

Watch::~Watch() { stop(); }

void Watch::stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<Seen> Watch::seen() const
{
    std::lock_guard guard(lock_);
    return seen_;
}

std::vector<Seen> Watch::since(double from) const
{
    std::vector<Seen> found;
    for (const Seen& s : seen())
        if (s.at >= from) found.push_back(s);
    return found;
}

} // namespace ScreenWatch
