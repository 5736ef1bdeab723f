#pragma once

#include "editor/member_view.h"
#include "model/project.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The clips open in the editor, each with its own undo history, and which
// of them is live. Every edit of the live clip is one undo step, or joins
// the step before it when both carry the same key and come close together.
// The revision moves on whenever the live document is replaced or changed,
// so that a view learns whether to look again without keeping a copy.
class OpenClips {
public:
    // Snapshots kept per clip.
    static constexpr std::size_t undoLimit = 200;
    // Edits with one key closer together than this (seconds) make one undo step.
    static constexpr double mergeWindow = 1.0;

    bool empty() const { return clips_.empty(); }
    int count() const { return int(clips_.size()); }
    int current() const { return current_; }
    // The live clip's document; null while none is open.
    const Project* live() const { return clips_.empty() ? nullptr : &clips_[std::size_t(current_)].project; }
    // The documents in order, read in place (random access, with size()).
    auto projects() const { return MemberView<Clip, &Clip::project>(clips_); }
    const Project& at(int i) const { return clips_[std::size_t(i)].project; }
    std::uint64_t revision() const { return revision_; }

    // Changes the live document through a copy `change` edits (nothing while
    // none is open), at `now` seconds on any fixed clock. A `change` that
    // throws leaves everything as it was. False when none is open.
    bool edit(const std::optional<std::string>& key, double now, const std::function<void(Project&)>& change);
    // Steps back or forward through the live clip's history; false when
    // there was no step to take.
    bool undo();
    bool redo();
    std::size_t undoDepth() const { return clips_.empty() ? 0 : clips_[std::size_t(current_)].undo.size(); }
    bool canRedo() const { return !clips_.empty() && !clips_[std::size_t(current_)].redo.empty(); }

    // These documents become the open clips, with empty histories, and
    // `current` the live one.
    void replace(std::vector<Project> projects, int current);
    void append(Project project);
    // Removes a clip that is not live; the live one stays live.
    void remove(int i);
    // Makes clip i live after removing the live one at `gone` first (when given).
    void show(int i, std::optional<int> gone = std::nullopt);
    // Swaps clips i and j; the live one stays live where it went.
    void swap(int i, int j);
    // The live document was replaced (another clip shown, another project
    // opened): a key from before must not swallow the next edit.
    void renew();

private:
    struct Clip {
        Project project;
        std::vector<Project> undo;
        std::vector<Project> redo;
    };
    struct Coalesce {
        std::string key;
        double at = 0;
    };
    bool restore(std::vector<Project> Clip::*from, std::vector<Project> Clip::*to);

    std::vector<Clip> clips_;
    int current_ = 0;
    std::uint64_t revision_ = 0;
    std::optional<Coalesce> coalesce_;
};
