/*
 * Builds the environment the application runs with: a steady clock, repeating Qt timers, a video
 * player with sound and the system pasteboard. The timers are owned through the Timer interface,
 * so dropping the pointer ends the ticking.
 */
#include "editor/editor_environment.h"

#include "platform/desktop/preview_sound.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

class QtTimer final : public EditorEnvironment::Timer {
public:
    QtTimer(double interval, std::function<void()> fire) : timer(new QTimer)
    {
        timer->setTimerType(Qt::PreciseTimer);
        // Rounded to whole milliseconds: 1/60 s becomes 17 ms, so ticks drift from the exact
        // interval and elapsed time has to come from the clock.
        timer->setInterval(int(std::lround(interval * 1000)));
        QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
        timer->start();
    }

    // The owner may drop the timer from inside its own firing: the QTimer
    // goes once that firing is over.
    ~QtTimer() override
    {
        timer->stop();
        timer->disconnect();
        timer->deleteLater();
    }

    // Only stops the ticking; the QTimer itself lives until the destructor.
    void invalidate() override { timer->stop(); }

private:
    QTimer* timer;
};

} // namespace

EditorEnvironment EditorEnvironment::system()
{
    EditorEnvironment environment;
    environment.now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    environment.repeat = [](double interval, std::function<void()> fire) -> std::unique_ptr<Timer> {
        return std::make_unique<QtTimer>(interval, std::move(fire));
    };
    environment.player = std::make_unique<media::VideoPlayer>(std::make_unique<media::PreviewSound>());
    environment.pasteboard = Pasteboard::system();
    return environment;
}
