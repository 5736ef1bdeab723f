/*
 * Turns a grass mask into a greyscale picture of the same size that is black where something other
 * than grass stands on the pitch and white elsewhere. The pitch outline is projected into the mask
 * and filled, and dark mask pixels inside it are marked. The marks are then eroded, grown back and
 * blurred, each step reading the finished result of the one before. Nothing is returned for a null
 * or oversized mask, or when a picture cannot be allocated.
 */
#include <cstring>
#include <vector>

#include <QPainter>
#include <QPolygonF>

#include "model/calibration.h"
#include "model/pitch_model.h"
#include "render/picture_crop.h"
#include "render/polyline.h"
#include "render/scene.h"
#include "render/silhouette.h"

namespace Renderer {
namespace {

constexpr double pitchMargin = 3; // metres round the playing area and in-goals
constexpr double outlineStep = 2; // metres between mapped outline points

}

std::optional<QImage> notPlayers(const QImage& grassMask, const Scene& scene, Sport sport)
{
    if (grassMask.isNull() || grassMask.width() > maxPictureSide || grassMask.height() > maxPictureSide)
        return std::nullopt;
    const QImage grass = grassMask.format() == QImage::Format_Grayscale8
                             ? grassMask
                             : grassMask.convertToFormat(QImage::Format_Grayscale8);
    const int W = grass.width(), H = grass.height();

    QImage pitch(W, H, QImage::Format_Grayscale8);
    if (pitch.isNull())
        return std::nullopt;
    pitch.fill(0);
    const double length = PitchModel::length(sport), width = PitchModel::width(sport);
    const double beyond = PitchModel::beyond(sport);
    const Polyline corners = {{-pitchMargin - beyond, -pitchMargin},
                              {length + beyond + pitchMargin, -pitchMargin},
                              {length + beyond + pitchMargin, width + pitchMargin},
                              {-pitchMargin - beyond, width + pitchMargin}};
    QPolygonF polygon;
    // Points without a pixel are dropped, so close spacing keeps more of an edge that is only
    // partly mappable. The rest are scaled from scene to mask size: x 960 in a scene 1920 wide
    // becomes 240 in a mask 480 wide.
    for (const Pt& g : densify(corners, true, outlineStep))
        if (const auto p = scene.pixel(g))
            polygon << QPointF(p->x() * W / scene.size.width(), p->y() * H / scene.size.height());
    // With fewer points the pitch stays black, nothing is marked and the result is white all over.
    if (polygon.size() >= 4) {
        QPainter painter(&pitch);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(polygon, Qt::WindingFill);
    }

    const size_t n = static_cast<size_t>(W) * H;
    std::vector<unsigned char> marks(n);
    for (int y = 0; y < H; ++y) {
        const uchar* g = grass.constScanLine(y);
        const uchar* p = pitch.constScanLine(y);
        for (int x = 0; x < W; ++x)
            marks[static_cast<size_t>(y) * W + x] = g[x] < 128 && p[x] > 128;
    }
    // Erode: bands under three pixels wide (lines, specks) are no players.
    std::vector<unsigned char> kept = marks;
    // The outermost pixels keep their marks, as their neighbours would lie outside the picture.
    // Testing `marks` while changing `kept` limits the loss to one pixel per side: a band three
    // wide keeps its middle, one two wide vanishes.
    if (W >= 3 && H >= 3)
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                const size_t i = static_cast<size_t>(y) * W + x;
                if (marks[i] && !(marks[i - 1] && marks[i + 1] && marks[i - W] && marks[i + W]))
                    kept[i] = 0;
            }
    std::vector<unsigned char> out(n, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!kept[static_cast<size_t>(y) * W + x])
                continue;
            // Grows the kept pixels by one in all eight directions, so a middle line left of a
            // three-wide band is three wide again.
            for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, H - 1); ++yy)
                for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, W - 1); ++xx)
                    out[static_cast<size_t>(yy) * W + xx] = 0;
        }
    std::vector<unsigned char> soft = out;
    if (W >= 3 && H >= 3)
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += out[static_cast<size_t>(y + dy) * W + x + dx];
                // Beside a straight edge the white side becomes 6 * 255 / 9 = 170 and the black
                // side 85. Border pixels stay unblurred.
                soft[static_cast<size_t>(y) * W + x] = static_cast<unsigned char>(sum / 9);
            }

    QImage result(W, H, QImage::Format_Grayscale8);
    if (result.isNull())
        return std::nullopt;
    // Copied by rows because QImage pads scan lines to four bytes, while `soft` has no gaps.
    for (int y = 0; y < H; ++y)
        std::memcpy(result.scanLine(y), soft.data() + static_cast<size_t>(y) * W, static_cast<size_t>(W));
    return result;
}

}
