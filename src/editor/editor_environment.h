#pragma once

#include "platform/desktop/pasteboard.h"
#include "platform/media/player.h"

#include <functional>
#include <memory>

// What the editor takes from the world around it: the wall clock, repeating
// timers, the preview player and the pasteboard. The system one is what the
// application uses; tests hand in fakes so that merging edits and holding at
// pauses can be checked without waiting.
struct EditorEnvironment {
    // A repeating timer; it stops when invalidated or destroyed.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void invalidate() = 0;
    };

    // Wall-clock seconds from any fixed origin.
    std::function<double()> now;
    // Calls `fire` every `interval` seconds on the main thread until stopped.
    std::function<std::unique_ptr<Timer>(double interval, std::function<void()> fire)> repeat;
    std::unique_ptr<media::Player> player;
    std::shared_ptr<Pasteboard> pasteboard;

    // The steady clock, Qt timers, a VideoPlayer and the system clipboard.
    static EditorEnvironment system();
};
