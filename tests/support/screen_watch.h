#pragma once

#include <QRect>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// What an X11 display shows in a rectangle of the screen, read over and over
// by a thread of its own through a connection of its own, so that it sees
// the screen whatever the program's own thread is doing. The picture there
// is read as a ClipMaker frame from the middle of its blocks; a second
// rectangle, read just after it, is told apart by its pixels.
namespace ScreenWatch {

inline double seconds(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// What the screen showed at a moment.
struct Seen {
    double at; // steady-clock seconds
    // The ClipMaker frame shown, or -1 when none can be read (black, drawn
    // over, or changing while it was read).
    int index;
    // Some pixel in the middle is a strong magenta (#ff00ff), which no ClipMaker frame holds.
    bool magenta;
    std::size_t beside; // the pixels of the second rectangle, hashed; 0 without one
};

class Watch {
public:
    // Rectangles in the screen's pixels; reads the display named by DISPLAY.
    explicit Watch(QRect area, QRect beside = {});
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void stop();
    std::vector<Seen> seen() const;
    // What was seen from `from` (steady-clock seconds) on.
    std::vector<Seen> since(double from) const;

private:
    QRect area_, beside_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex lock_;
    std::vector<Seen> seen_;
};

} // namespace ScreenWatch
