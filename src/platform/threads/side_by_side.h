#pragma once
// Short work cut into parts that run at the same time, on threads that are
// already there.
//
// Starting threads for one piece of work can cost more than the work: the
// scaler's own threads for a 1080p picture take 6 to 13 ms to start on an
// idle machine, and up to several hundred on a busy one, where the picture
// converts in 2 ms on one core. The parts run on a pool of threads of their
// own, started when first needed and kept for the whole run: they wait
// without cost, their memory stays mapped, and nothing done to Qt's global
// pool (whose waitForDone() ends every thread it has) reaches them.

#include <functional>

namespace pool {

// How many parts can run at the same time: the pool's threads and the
// caller's.
int threads();

// Runs part(0) … part(count - 1) side by side on this thread and on the
// pool's threads that are free, and returns once every part has run. Parts
// are taken in order by whichever thread comes first; this thread takes its
// share too and never waits for a part nobody has begun, so a busy pool (or
// a call from one of its own threads) only makes it slower. What a part
// throws is thrown here, once all have run.
void sideBySide(int count, const std::function<void(int)>& part);

} // namespace pool
