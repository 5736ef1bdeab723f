#include "selftest/sample_clips.h"

#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/files/atomic_file.h"
#include "platform/files/hidden_files.h"
#include "platform/media/audio.h"
#include "platform/media/error.h"
#include "platform/media/info.h"
#include "platform/media/writer.h"
#include "selftest/sample_match.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace DevTools {

namespace {

constexpr int toneRate = 44100;
constexpr double toneSeconds = 6;
constexpr double beepHz = 880;
constexpr double beepLength = 0.15; // seconds of beep at the start of every second
constexpr double beepLevel = 0.4;

} // namespace

namespace {

// Writes a sample file through a hidden file beside it, moved into place
// only when complete: an interrupted maker leaves the old file (or none),
// never half a clip, and a target that is not a plain file is refused
// rather than replaced.
template <typename Write> void writeSampleFile(const std::filesystem::path& file, const Write& write)
{
    if (file.empty()) {
        throw UserFailure("No file name was given.");
    }
    const std::string sentence = "Couldn't write the sample clip " + PlainText::shownName(file);
    if (const auto why = ReplacedFile::refusal(file)) {
        throw UserFailure(sentence + " (" + *why + ").");
    }
    HiddenFiles::sweep(file.parent_path());
    HiddenFiles::File hidden(file.parent_path(), file.extension() == ".m4a" ? ".m4a" : ".mp4", sentence);
    try {
        write(hidden);
        // The writers replace the file they are given, and with it the mark
        // that keeps a sweep elsewhere off it until it is moved into place.
        hidden.hold();
    } catch (const media::Error& error) {
        throw UserFailure(sentence + " (" + error.what() + ").");
    }
    hidden.moveInto(file, sentence);
}

} // namespace

void makeSample(const std::filesystem::path& file, double seconds, int fps)
{
    writeSampleFile(file, [&](HiddenFiles::File& hidden) {
        media::VideoWriter writer(hidden.path(), size, fps);
        hidden.hold(); // marked again for the long write
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        const long frames = long(seconds * fps);
        for (long i = 0; i < frames; ++i) {
            const double t = double(i) / fps;
            paintFrame(frame, t, playersAt(t));
            writer.write(frame, t);
        }
        writer.finish();
    });
}

std::vector<float> sampleTone()
{
    const auto count = std::size_t(std::lround(toneRate * toneSeconds));
    std::vector<float> samples(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / toneRate;
        if (t - std::floor(t) < beepLength) {
            samples[i] = float(beepLevel * std::sin(2 * std::numbers::pi * beepHz * t));
        }
    }
    return samples;
}

void makeSampleWithSound(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.parent_path();
    const std::filesystem::path pictureFile = folder / "pic-only.mp4";
    const std::filesystem::path soundFile = folder / "tone.m4a";

    makeSample(pictureFile, 6.0, 30);

    media::Pcm sound;
    sound.rate = toneRate;
    sound.channels = 1;
    sound.samples = sampleTone();
    writeSampleFile(soundFile, [&](HiddenFiles::File& hidden) { media::writeAudio(sound, hidden.path()); });
    writeSampleFile(file, [&](HiddenFiles::File& hidden) {
        // The sound never runs past the picture.
        const double pictureLength = media::probe(pictureFile).duration;
        const auto fit = std::size_t(std::max(0.0, std::floor(pictureLength * toneRate)));
        if (sound.samples.size() > fit) {
            sound.samples.resize(fit);
        }
        media::muxWithAudio(pictureFile, sound, hidden.path());
    });
}

bool makeTestLogo(const std::filesystem::path& file)
{
    constexpr int side = 256;
    QImage logo(side, side, QImage::Format_ARGB32_Premultiplied);
    if (logo.isNull()) {
        return false;
    }
    logo.fill(Qt::transparent);

    // The crest is drawn from a y-up sketch: row = 256 - y.
    const auto at = [](double x, double y) { return QPointF(x, side - y); };
    QPainterPath shield;
    shield.setFillRule(Qt::WindingFill);
    shield.moveTo(at(28, 236));
    shield.lineTo(at(228, 236));
    shield.lineTo(at(228, 120));
    shield.quadTo(at(220, 40), at(128, 16));
    shield.quadTo(at(36, 40), at(28, 120));
    shield.closeSubpath();

    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shield, QColor::fromRgbF(0.48f, 0.12f, 0.23f));
    p.save();
    p.setClipPath(shield);
    p.fillRect(QRectF(at(0, 160), QSizeF(side, 40)), QColor::fromRgbF(0.5f, 0.72f, 1.0f));
    p.restore();
    QPen edge(QColor::fromRgbF(1.0f, 0.84f, 0.25f), 10, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    edge.setMiterLimit(10);
    p.strokePath(shield, edge);
    p.end();

    // Written by path as given, like every picture the tools write.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!logo.save(&buffer, "PNG")) {
        return false;
    }
    try {
        AtomicFile::write(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const UserFailure&) {
        return false;
    }
    return true;
}

} // namespace DevTools
