#pragma once
// Driving the event loop from a benchmark, the way the desktop drives it.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace BenchEvents {

// Runs the event loop until `done` holds; false after `seconds`.
inline bool waitFor(const std::function<bool()>& done, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop until it has nothing left to do now (posted events,
// update requests, paints), as after one input event; timers not yet due
// are left for later.
inline void drain()
{
    constexpr int mostEvents = 10000; // beyond this the loop is taken for stuck
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int i = 0; i < mostEvents && dispatcher->processEvents(QEventLoop::AllEvents); ++i) { }
}

} // namespace BenchEvents
