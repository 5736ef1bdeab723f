#pragma once
// Short work cut into parts that run at the same time, on the threads of
// Qt's global pool that are already there.
//
// Starting threads of its own for one piece of work can cost more than the
// work: the scaler's threads for a 1080p picture take 6 to 13 ms to start on
// an idle machine, and up to several hundred on a busy one, where the
// picture converts in 2 ms on one core. The global pool's threads live on
// between jobs (the editor, the renderer and Qt's own fills use them), so
// parts handed to them start at once.

#include <functional>

namespace pool {

// Runs part(0) … part(count - 1) side by side on this thread and on the
// global pool's threads that are free, and returns once every part has run.
// Parts are taken in order by whichever thread comes first; this thread
// takes its share too and never waits for a part nobody has begun, so a busy
// pool (or a call from one of its own threads) only makes it slower. What a
// part throws is thrown here, once all have run.
void sideBySide(int count, const std::function<void(int)>& part);

} // namespace pool
