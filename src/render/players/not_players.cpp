#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "model/calibration.h"
#include "model/pitch_model.h"
#include "render/ground/polyline.h"
#include "render/players/box_blur.h"
#include "render/players/picture_crop.h"
#include "render/players/silhouette.h"
#include "render/scene.h"

namespace Renderer {
namespace {

constexpr double pitchMargin = 3; // metres round the playing area and in-goals
constexpr double outlineStep = 2; // metres between mapped outline points
constexpr int subpixelBits = 8;   // polygon corners to 1/256 pixel

} // namespace

// Pure and cheap enough per call: the compositor keeps the result while a
// held freeze repaints, so nothing is cached here.
std::optional<QImage> notPlayers(const QImage& grassMask, const Scene& scene, Sport sport)
{
    if (grassMask.isNull() || grassMask.width() > maxPictureSide || grassMask.height() > maxPictureSide
        || !(scene.size.width() > 0) || !(scene.size.height() > 0))
        return std::nullopt;
    const QImage grass = grassMask.format() == QImage::Format_Grayscale8
        ? grassMask
        : grassMask.convertToFormat(QImage::Format_Grayscale8);
    const int W = grass.width(), H = grass.height();
    const cv::Mat grassMat(H, W, CV_8U, const_cast<uchar*>(grass.constBits()),
                           static_cast<size_t>(grass.bytesPerLine()));

    // The pitch with its in-goals and a margin, as the camera sees it.
    cv::Mat pitch = cv::Mat::zeros(H, W, CV_8U);
    const double length = PitchModel::length(sport), width = PitchModel::width(sport);
    const double beyond = PitchModel::beyond(sport);
    const Polyline corners = {{-pitchMargin - beyond, -pitchMargin},
                              {length + beyond + pitchMargin, -pitchMargin},
                              {length + beyond + pitchMargin, width + pitchMargin},
                              {-pitchMargin - beyond, width + pitchMargin}};
    std::vector<cv::Point> polygon;
    constexpr double one = 1 << subpixelBits;
    constexpr double limit = 1 << 20; // keeps far points inside fillPoly's fixed-point range
    for (const Pt& g : densify(corners, true, outlineStep))
        if (const auto p = scene.pixel(g)) {
            const double x = std::clamp(p->x() * W / scene.size.width(), -limit, limit);
            const double y = std::clamp(p->y() * H / scene.size.height(), -limit, limit);
            // fillPoly puts pixel centres on whole coordinates; ours are at halves.
            polygon.emplace_back(static_cast<int>(std::lround((x - 0.5) * one)),
                                 static_cast<int>(std::lround((y - 0.5) * one)));
        }
    if (polygon.size() >= 4)
        cv::fillPoly(pitch, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255), cv::LINE_8, subpixelBits);

    // Players: not grass, on the pitch.
    cv::Mat marks = (grassMat < 128) & (pitch > 128);
    // Erode with the four neighbours: bands under three pixels wide (lines,
    // specks) are no players. Border marks stay as they are.
    cv::Mat kept;
    cv::erode(marks, kept, cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3)), cv::Point(-1, -1), 1,
              cv::BORDER_REPLICATE);
    if (W >= 3 && H >= 3) {
        marks.row(0).copyTo(kept.row(0));
        marks.row(H - 1).copyTo(kept.row(H - 1));
        marks.col(0).copyTo(kept.col(0));
        marks.col(W - 1).copyTo(kept.col(W - 1));
    } else {
        kept = marks;
    }
    // Every remaining mark clears its 3x3 neighbourhood.
    cv::Mat cleared;
    cv::dilate(kept, cleared, cv::Mat::ones(3, 3, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));

    std::vector<unsigned char> out(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        const uchar* c = cleared.ptr<uchar>(y);
        unsigned char* o = out.data() + static_cast<size_t>(y) * W;
        for (int x = 0; x < W; ++x) o[x] = static_cast<unsigned char>(255 - c[x]);
    }
    const std::vector<unsigned char> soft = boxBlur(out, W, H);

    QImage result(W, H, QImage::Format_Grayscale8);
    if (result.isNull()) return std::nullopt;
    for (int y = 0; y < H; ++y)
        std::memcpy(result.scanLine(y), soft.data() + static_cast<size_t>(y) * W, static_cast<size_t>(W));
    return result;
}

} // namespace Renderer
