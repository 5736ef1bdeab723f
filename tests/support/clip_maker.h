#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>

// Small synthetic clips for tests, written with the media layer's own writer.
// Each frame shows its index as a 4 × 4 grid of blocks: the first three rows
// hold the index's 12 bits (row by row, lowest bit first, white = 1, black =
// 0) and the last row is a red, green, blue, black key that tells an upright
// picture from a turned one. The blocks are large, so the index survives
// compression and scaling.
namespace ClipMaker {

struct Spec {
    QSize size{64, 48}; // display size
    double fps = 25;
    int frames = 10;
    double toneHz = 0; // > 0: a mono 44.1 kHz sine of this frequency under the whole clip
    int rotation = 0;  // 0, 90, 180 or 270: stored turned back, tagged to show upright
};

// Writes the clip (replacing the file). Frame k is stamped k / fps.
// Throws media::Error.
void make(const std::filesystem::path& file, const Spec& spec);

// The picture of frame `index` at display size `size`.
QImage picture(QSize size, int index);

// The index shown in a decoded picture, or -1 when the picture does not show
// an upright index grid.
int indexOf(const QImage& picture);

} // namespace ClipMaker
