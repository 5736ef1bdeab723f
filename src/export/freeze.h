#pragma once

namespace Exporter {

// Where one freeze lies on an exported video's timeline, in output seconds.
// Records made by an export keep at <= hold <= end, and each record starts no
// earlier than the previous one ends.
struct Freeze {
    // Time stamp of the first held frame.
    double at = 0;
    // When a player who stops at this freeze should stand still: the end less
    // the freeze's closing animation and a small margin, never before `at`.
    double hold = 0;
    // When the held frames are over and the video moves on.
    double end = 0;

    bool operator==(const Freeze&) const = default;
};

} // namespace Exporter
