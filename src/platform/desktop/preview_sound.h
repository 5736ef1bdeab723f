#pragma once

#include <filesystem>
#include <memory>

namespace media {

// The clip's sound during preview, played at normal speed through the
// computer's default sound output from a given clip time. Where there is no
// output (a server, CI) or the clip has no sound it stays silent; nothing
// here ever fails the preview. Main thread only.
class PreviewSound {
public:
    static constexpr int rate = 48000;
    static constexpr int channels = 2;
    // Decoded ahead of the output, in seconds.
    static constexpr double ahead = 0.4;

    PreviewSound();
    ~PreviewSound();
    PreviewSound(const PreviewSound&) = delete;
    PreviewSound& operator=(const PreviewSound&) = delete;

    void setSource(const std::filesystem::path& file);
    // Plays from clip time t on, replacing what played before.
    void start(double t);
    void stop();
    // True while sound is being sent to an output.
    bool playing() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
