#pragma once

#include "platform/media/extractor.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

// The live clip's frame extractor, shared by the editor's frame jobs. Jobs run
// on pool threads and may overlap when the user scrubs, so they take turns.
class FrameSource {
public:
    // Throws media::Error when the file cannot be opened or has no video.
    explicit FrameSource(const std::filesystem::path& file) : extractor(file) { }

    const media::Info& info() const { return extractor.info(); }
    // Where the pictures of a file cut short end; nothing for a whole file.
    std::optional<double> readableUntil() const { return extractor.readableUntil(); }

    // The frame at t, exactly or within the extractor's tolerance; nothing when
    // `wanted` says no once this job's turn has come (a newer request is
    // waiting, so scrubbing never works through a backlog). Throws media::Error.
    std::optional<media::Frame> extract(double t, bool exact, const std::function<bool()>& wanted)
    {
        std::lock_guard guard(lock);
        if (!wanted()) {
            return std::nullopt;
        }
        return extractor.extract(t, exact);
    }

    // Gets the extractor ready to step on from the picture it gave last,
    // until `goOn` says no (a newer request is waiting). Throws media::Error.
    void prepareToStepOn(const std::function<bool()>& goOn)
    {
        std::lock_guard guard(lock);
        extractor.prepareToStepOn(goOn);
    }

private:
    std::mutex lock;
    media::FrameExtractor extractor;
};
