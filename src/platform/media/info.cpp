#include "platform/media/info.h"

#include "platform/media/ffmpeg.h"

namespace media {

double usableFrameRate(double nominal)
{
    constexpr double lowest = 1, highest = 241, fallback = 30;
    return nominal > lowest && nominal < highest ? nominal : fallback;
}

Info probe(const std::filesystem::path& file) { return ff::infoOf(ff::openInput(file, ff::Probing::container).get()); }

} // namespace media
