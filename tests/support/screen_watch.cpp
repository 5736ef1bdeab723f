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

Seen read(const XImage& grabbed, double at)
{
    // The display's 24-bit pixels, stored in 32 bits as Qt's RGB32 stores them.
    QImage picture(grabbed.width, grabbed.height, QImage::Format_RGB32);
    bool magenta = false;
    for (int y = 0; y < grabbed.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::memcpy(line, grabbed.data + std::ptrdiff_t(y) * grabbed.bytes_per_line, std::size_t(grabbed.width) * 4);
        for (int x = 0; x < grabbed.width; ++x)
            magenta = magenta || (qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) > 200);
    }
    return {at, ClipMaker::indexOf(picture.scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), magenta,
            0};
}

std::size_t hashOf(const XImage& grabbed)
{
    std::string_view pixels;
    std::size_t hash = 0;
    for (int y = 0; y < grabbed.height; ++y) {
        pixels = std::string_view(grabbed.data + std::ptrdiff_t(y) * grabbed.bytes_per_line,
                                  std::size_t(grabbed.width) * std::size_t(grabbed.bits_per_pixel / 8));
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
            XImage* grabbed = XGetImage(display, DefaultRootWindow(display), area_.x(), area_.y(),
                                        unsigned(area_.width()), unsigned(area_.height()), AllPlanes, ZPixmap);
            const double at = seconds(std::chrono::steady_clock::now());
            if (grabbed && grabbed->bits_per_pixel == 32) {
                Seen seen = read(*grabbed, at);
                if (!beside_.isEmpty()) {
                    if (XImage* other =
                            XGetImage(display, DefaultRootWindow(display), beside_.x(), beside_.y(),
                                      unsigned(beside_.width()), unsigned(beside_.height()), AllPlanes, ZPixmap)) {
                        seen.beside = hashOf(*other);
                        XDestroyImage(other);
                    }
                }
                std::lock_guard guard(lock_);
                seen_.push_back(seen);
            }
            if (grabbed) XDestroyImage(grabbed);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
