#pragma once

#include <cstdint>

// What an editor notification says changed. A listener refreshes only the
// parts of the window that show these, and one that gathers several
// notifications before it refreshes joins their kinds with `|`.
class Changes {
public:
    enum Kind : std::uint8_t {
        document = 1 << 0,  // the live clip's project, the clip list, the file and its saved state
        time = 1 << 1,      // the current time
        picture = 1 << 2,   // the still picture and its grass mask
        selection = 1 << 3, // the selected drawing
        tool = 1 << 4,      // the working tool, colour and the picture modes
        playback = 1 << 5,  // preview started, stopped, moving or holding
        jobs = 1 << 6,      // a follow job started, moved on or ended
    };

    constexpr Changes() = default;
    constexpr Changes(Kind kind) : bits_(kind) { }
    // Everything, as when another clip or project is shown.
    static constexpr Changes all() { return Changes(0x7f); }

    constexpr bool empty() const { return bits_ == 0; }
    // True when any kind of `other` is among these.
    constexpr bool any(Changes other) const { return (bits_ & other.bits_) != 0; }
    constexpr Changes operator|(Changes other) const { return Changes(std::uint8_t(bits_ | other.bits_)); }
    constexpr Changes& operator|=(Changes other) { return *this = *this | other; }
    constexpr bool operator==(const Changes&) const = default;

private:
    constexpr explicit Changes(std::uint8_t bits) : bits_(bits) { }
    std::uint8_t bits_ = 0;
};

constexpr Changes operator|(Changes::Kind a, Changes::Kind b) { return Changes(a) | Changes(b); }

// One notification of the editor: what changed, and the document's revision
// after the change (Editor::documentRevision()), so a view that keeps what it
// showed learns without a copy whether the document moved on.
struct EditorChange {
    Changes what;
    std::uint64_t revision = 0;
};
