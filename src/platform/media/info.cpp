#include "platform/media/info.h"

#include "platform/media/ffmpeg.h"

namespace media {

double usableFrameRate(double nominal)
{
    constexpr double lowest = 1, highest = 241, fallback = 30;
    return nominal > lowest && nominal < highest ? nominal : fallback;
}

bool fallsShort(const Info& clip, double readUpTo)
{
    // Seconds apart that are the same time, whatever their rounding.
    constexpr double sameTime = 1e-6;
    return readUpTo + 1 / clip.fps < clip.duration - sameTime;
}

Info probe(const std::filesystem::path& file) { return ff::infoOf(ff::openInput(file, ff::Probing::container).get()); }

} // namespace media
