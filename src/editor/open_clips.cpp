/*
 * Keeps the open projects with whole-document snapshots for undo and redo. An edit works on a copy
 * and files the previous document under undo, while restore() moves documents between the two
 * stacks. The functions that change the list keep current_ in step but leave the revision and the
 * merge key alone; renew() moves those on.
 */
#include "editor/open_clips.h"

#include <utility>

bool OpenClips::edit(const std::optional<std::string>& key, double now, const std::function<void(Project&)>& change)
{
    if (clips_.empty()) {
        return false;
    }
    Clip& clip = clips_[std::size_t(current_)];
    // Working on a copy means a throwing `change` leaves the document, history and revision
    // untouched.
    Project edited = clip.project;
    change(edited);
    // An edit that changed nothing still records its step: callers such as
    // reordering at the end of the list rely on every action being one undo.
    const bool merges = key && coalesce_ && coalesce_->key == *key && now - coalesce_->at < mergeWindow;
    if (merges) {
        // The window slides with each merged edit: edits at 0, 0.8 and 1.6 seconds with one key
        // make a single step.
        coalesce_->at = now;
    } else {
        clip.undo.push_back(std::move(clip.project));
        if (clip.undo.size() > undoLimit) {
            clip.undo.erase(clip.undo.begin());
        }
        clip.redo.clear();
        coalesce_ = key ? std::optional<Coalesce>(Coalesce{*key, now}) : std::nullopt;
    }
    clip.project = std::move(edited);
    ++revision_;
    return true;
}

// Undo and redo differ only in which stack gives the snapshot and which takes the present
// document.
bool OpenClips::restore(std::vector<Project> Clip::*from, std::vector<Project> Clip::*to)
{
    if (clips_.empty() || (clips_[std::size_t(current_)].*from).empty()) {
        return false;
    }
    Clip& clip = clips_[std::size_t(current_)];
    Project snapshot = std::move((clip.*from).back());
    (clip.*from).pop_back();
    (clip.*to).push_back(std::move(clip.project));
    clip.project = std::move(snapshot);
    ++revision_;
    // Without this, an edit with the same key right after an undo would join the old step and
    // record no snapshot.
    coalesce_.reset();
    return true;
}

bool OpenClips::undo() { return restore(&Clip::undo, &Clip::redo); }

bool OpenClips::redo() { return restore(&Clip::redo, &Clip::undo); }

void OpenClips::replace(std::vector<Project> projects, int current)
{
    clips_.clear();
    for (Project& project : projects) {
        clips_.push_back(Clip{std::move(project), {}, {}});
    }
    current_ = current;
}

void OpenClips::append(Project project) { clips_.push_back(Clip{std::move(project), {}, {}}); }

void OpenClips::remove(int i)
{
    clips_.erase(clips_.begin() + i);
    if (i < current_) {
        --current_;
    }
}

void OpenClips::show(int i, std::optional<int> gone)
{
    // `i` counts in the list after this removal: with A, B, C open and B gone, C is 1.
    if (gone) {
        clips_.erase(clips_.begin() + *gone);
    }
    current_ = i;
}

void OpenClips::swap(int i, int j)
{
    std::swap(clips_[std::size_t(i)], clips_[std::size_t(j)]);
    if (current_ == i) {
        current_ = j;
    } else if (current_ == j) {
        current_ = i;
    }
}

void OpenClips::renew()
{
    ++revision_;
    coalesce_.reset();
}
