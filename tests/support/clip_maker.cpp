/*
 * Paints frames that carry their own number, writes them as a clip and reads the number back from
 * a decoded picture. Painting and reading share the same block geometry and key colours, so a
 * change to the grid has to suit both. A clip with a tone is made in two steps: the pictures go to
 * a side file first, which is then joined with the sound.
 */
#include "support/clip_maker.h"

#include "platform/media/audio.h"
#include "platform/media/writer.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <memory>
#include <numbers>

namespace ClipMaker {

namespace {

constexpr int grid = 4;
// Fills the three rows above the key, 4 × 3 blocks, so indexes 0 to 4095 are distinct and 4096 is
// painted like 0.
constexpr int bits = 12;
const QColor key[grid] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(0, 0, 0)};

QRect block(QSize size, int column, int row)
{
    // Neighbours compute their common edge from the same product, so no gap opens when the size
    // does not divide by 4: a width of 50 gives edges at 0, 12, 25, 37 and 50.
    const int x0 = column * size.width() / grid, x1 = (column + 1) * size.width() / grid;
    const int y0 = row * size.height() / grid, y1 = (row + 1) * size.height() / grid;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Mean colour of the middle half of a block, away from blurred edges.
QColor meanOf(const QImage& picture, QRect r)
{
    // A 16 × 12 block of a 64 × 48 picture keeps its inner 8 × 6 pixels.
    const QRect inner = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
            ++count;
        }
    if (count == 0) return {};
    return QColor(int(red / count), int(green / count), int(blue / count));
}

} // namespace

QImage picture(QSize size, int index)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Index 5 is binary 101, so the first and third blocks of the top row turn white.
    for (int bit = 0; bit < bits; ++bit)
        if (index >> bit & 1) painter.fillRect(block(size, bit % grid, bit / grid), Qt::white);
    for (int column = 0; column < grid; ++column) painter.fillRect(block(size, column, grid - 1), key[column]);
    return image;
}

int indexOf(const QImage& image)
{
    // Blocks need at least 2 pixels each way; a null image ends here too.
    if (image.width() < grid * 2 || image.height() < grid * 2) return -1;
    constexpr int margin = 80;
    // The key is checked before any bit is read, so a turned picture gives -1 and not a wrong
    // index.
    for (int column = 0; column < grid; ++column) {
        const QColor seen = meanOf(image, block(image.size(), column, grid - 1));
        const QColor& want = key[column];
        if (std::abs(seen.red() - want.red()) > margin || std::abs(seen.green() - want.green()) > margin
            || std::abs(seen.blue() - want.blue()) > margin)
            return -1;
    }
    int index = 0;
    for (int bit = 0; bit < bits; ++bit) {
        const QColor seen = meanOf(image, block(image.size(), bit % grid, bit / grid));
        const int grey = (seen.red() + seen.green() + seen.blue()) / 3;
        // Only a mean above 168 or below 88 counts as a bit; a grey in between rejects the whole
        // picture rather than risk a wrong index.
        if (grey > 128 + margin / 2 || grey < 128 - margin / 2)
            index |= (grey > 128 ? 1 : 0) << bit;
        else
            return -1;
    }
    return index;
}

void make(const std::filesystem::path& file, const Spec& spec)
{
    // Muxing reads one file while writing another, so the silent clip needs its own name, such as
    // clip.mp4.picture.mp4.
    const auto videoFile = spec.toneHz > 0 ? std::filesystem::path(file.string() + ".picture.mp4") : file;
    {
        // A quarter turn swaps the sides: a 64 × 48 clip tagged 90 is stored as 48 × 64.
        const QSize stored = spec.rotation % 180 ? spec.size.transposed() : spec.size;
        media::VideoWriter writer(videoFile, stored, spec.fps, spec.rotation);
        // Stored turned back, so that the tagged turn shows it upright.
        QTransform back;
        back.rotate(-spec.rotation);
        for (int k = 0; k < spec.frames; ++k) {
            QImage shown = picture(spec.size, k);
            if (spec.rotation % 360) shown = shown.transformed(back);
            writer.write(shown, k / spec.fps);
        }
        // The file must be finished, and the writer gone with this block, before the muxing below
        // reads it.
        writer.finish();
    }
    if (spec.toneHz <= 0) return;
    media::Pcm tone;
    tone.rate = 44100;
    tone.channels = 1;
    // 10 frames at 25 fps last 0.4 s and give 17640 samples; rounding keeps a product just under a
    // whole number from losing one.
    const auto count = std::size_t(std::llround(spec.frames / spec.fps * tone.rate));
    tone.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        tone.samples[i] = float(0.4 * std::sin(2 * std::numbers::pi * spec.toneHz * double(i) / tone.rate));
    // The picture-only file goes on every way out.
    const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> cleanUp(
        &videoFile, [](const std::filesystem::path* p) {
            // The pointer only borrows the path, so its deleter removes the file and frees no
            // memory. The error code keeps a failed removal from throwing out of the deleter.
            std::error_code ignored;
            std::filesystem::remove(*p, ignored);
        });
    media::muxWithAudio(videoFile, tone, file);
}

} // namespace ClipMaker
