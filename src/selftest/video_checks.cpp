/*
 * Measures pictures and sound in a finished video file for the self-tests. stillAt goes through
 * stillsAt and checkSilent through soundPeak; each call opens the file anew and keeps nothing
 * afterwards.
 */
#include "selftest/video_checks.h"

#include "platform/media/audio.h"
#include "platform/media/extractor.h"
#include "platform/media/info.h"
#include "selftest/report.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace DevTools {

QImage stillAt(const std::filesystem::path& video, double t) { return stillsAt(video, {t}).front(); }

std::vector<QImage> stillsAt(const std::filesystem::path& video, const std::vector<double>& times)
{
    media::FrameExtractor extractor(video);
    std::vector<QImage> stills;
    stills.reserve(times.size());
    for (const double t : times) {
        stills.push_back(extractor.extract(t, true).image);
    }
    return stills;
}

int soundPeak(const std::filesystem::path& video, double from, double to)
{
    const media::Pcm sound = media::decodeAudio(video);
    // Samples of all channels lie interleaved, so a time becomes a frame number times the
    // channels: 2 s at 48000 Hz in stereo is index 192000. Times before 0 count as 0.
    const auto first = std::size_t(std::max(0L, std::lround(from * sound.rate))) * std::size_t(sound.channels);
    // A stretch beyond the end, or one that runs backwards, leaves the loop nothing to read and
    // the peak at 0.
    const auto last = std::min(sound.samples.size(),
                               std::size_t(std::max(0L, std::lround(to * sound.rate))) * std::size_t(sound.channels));
    int peak = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double value = std::clamp(double(sound.samples[i]) * 32768.0, -32768.0, 32767.0);
        peak = std::max(peak, int(std::abs(std::lround(value))));
    }
    return peak;
}

bool checkSilent(Report& report, const std::filesystem::path& video, double from, double to)
{
    if (!media::probe(video).hasAudio) {
        // Nothing to measure is not silence: the check fails rather than vanish.
        return report.check(false, "silent while frozen (no sound)");
    }
    const int peak = soundPeak(video, from, to);
    // The limit itself is too loud: 299 passes, 300 fails.
    return report.check(peak < silencePeak, "silent while frozen (peak " + std::to_string(peak) + ")");
}

} // namespace DevTools
