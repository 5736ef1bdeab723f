#pragma once

#include "platform/media/extractor.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The live clip's frame extractor, shared by the editor's frame jobs. Jobs run
// on pool threads and may overlap when the user scrubs, so they take turns.
class FrameSource {
public:
    // Throws media::Error when the file cannot be opened or has no video.
    explicit FrameSource(const std::filesystem::path& file)
        : file_(file), extractor_(std::make_unique<media::FrameExtractor>(file)), info_(extractor_->info()),
          readableUntil_(extractor_->readableUntil()), soundReadableUntil_(extractor_->soundReadableUntil())
    {
    }

    const media::Info& info() const { return info_; }
    // Where the pictures of a file cut short end; nothing for a whole file.
    std::optional<double> readableUntil() const { return readableUntil_; }
    // Where the sound of a file cut short ends; nothing where it reaches
    // the clip's end within a frame.
    std::optional<double> soundReadableUntil() const { return soundReadableUntil_; }

    // The frame at t, exactly or within the extractor's tolerance; nothing when
    // `wanted` says no once this job's turn has come (a newer request is
    // waiting, so scrubbing never works through a backlog). Throws media::Error.
    std::optional<media::Frame> extract(double t, bool exact, const std::function<bool()>& wanted)
    {
        std::lock_guard guard(lock_);
        if (!wanted()) {
            return std::nullopt;
        }
        return opened().extract(t, exact);
    }

    // Gets the extractor ready to step on from the picture it gave last,
    // until `goOn` says no (a newer request is waiting). Throws media::Error.
    void prepareToStepOn(const std::function<bool()>& goOn)
    {
        std::lock_guard guard(lock_);
        if (extractor_) {
            extractor_->prepareToStepOn(goOn);
        }
    }

    // The extractor itself, ready to step on, when it stands on the frame
    // shown at t: a preview starting there goes on from the picture already
    // decoded instead of decoding again from the key frame, which in a
    // camera's clip can lie seconds back. Nothing when it stands elsewhere or
    // `goOn` said no first. The next still opens the file anew. Throws
    // media::Error.
    std::unique_ptr<media::FrameExtractor> handOver(double t, const std::function<bool()>& goOn)
    {
        std::lock_guard guard(lock_);
        if (!extractor_ || !extractor_->standsAt(t)) {
            return nullptr;
        }
        extractor_->prepareToStepOn(goOn);
        if (!goOn()) {
            return nullptr;
        }
        return std::move(extractor_);
    }

private:
    // Under the lock.
    media::FrameExtractor& opened()
    {
        if (!extractor_) {
            extractor_ = std::make_unique<media::FrameExtractor>(file_);
        }
        return *extractor_;
    }

    std::mutex lock_;
    const std::filesystem::path file_;
    std::unique_ptr<media::FrameExtractor> extractor_;
    const media::Info info_;
    // Kept from the first opening: the extractor may be handed to the player.
    const std::optional<double> readableUntil_;
    const std::optional<double> soundReadableUntil_;
};
