#include "selftest/tracking_clip.h"

#include "model/user_failure.h"
#include "motion/camera_path.h"
#include "platform/media/error.h"
#include "platform/media/writer.h"
#include "platform/threads/side_by_side.h"
#include "selftest/grain.h"
#include "selftest/jpeg_round_trip.h"
#include "selftest/sample_match.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace TrackerTest {

namespace {

constexpr QPointF centre{640, 360}; // picture units: the zoom keeps this point still

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// The blocks, colour at half the resolution and lost detail of a camera's
// compression, which the followers must see through.
constexpr int compressedQuality = 50;

} // namespace

const QColor& red()
{
    static const QColor kit = rgb(0.84, 0.15, 0.24);
    return kit;
}

const QColor& blue()
{
    static const QColor kit = rgb(0.12, 0.36, 0.85);
    return kit;
}

Pt target(double t)
{
    const double u = t - 1;
    return {80 + 5 * u, 30 + 0.8 * std::sin(2 * u)};
}

std::vector<std::pair<Pt, QColor>> people(double t)
{
    const double u = t - 1;
    return {
        {target(t), red()},          {{100 - 5 * u, 30.5}, blue()},
        {{83 + 4.6 * u, 26}, red()}, {{96, 38 - 0.4 * u}, blue()},
        {{98, 24}, blue()},          {{76, 44}, red()},
    };
}

QPointF pan(double t)
{
    if (t < pauseAt) {
        return {0, 0};
    }
    if (t < cutAt) {
        return {40 * (t - pauseAt), 0};
    }
    return {-260, 170};
}

double zoom(double t)
{
    if (t < pauseAt || t >= cutAt) {
        return 1;
    }
    return 1 + 0.2 * std::min(0.25 * (t - pauseAt), 1.0);
}

void paintRunners(QImage& image, double t, QPointF p, const std::vector<std::pair<Pt, QColor>>& runners)
{
    DevTools::paintFrame(image, t, {}, p);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pixels per picture unit: 1.5 on the clip's canvas.
    const double pictureScale = double(image.width()) / DevTools::size.width();
    painter.scale(pictureScale, pictureScale);
    painter.translate(-p);

    struct Figure {
        int index;
        Pt foot;
        QColor kit;
    };
    std::vector<Figure> figures;
    figures.reserve(runners.size());
    int index = 0;
    for (const auto& [foot, kit] : runners) {
        figures.push_back({index++, foot, kit});
    }
    std::stable_sort(figures.begin(), figures.end(),
                     [](const Figure& a, const Figure& b) { return a.foot.y < b.foot.y; });

    const QColor skin = rgb(0.78, 0.6, 0.47);
    const QColor legs = rgb(0.12, 0.12, 0.12);
    for (const Figure& figure : figures) {
        const auto q = DevTools::picture(figure.foot);
        if (!q) {
            continue;
        }
        const double s = DevTools::scale(figure.foot);
        const double w = 0.55 * s;
        const double h = 1.82 * s;
        const double stride = 0.45 * w * std::sin(figure.index + 2 * std::numbers::pi * 1.6 * t);
        const double x = q->x();
        const double y = q->y();

        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
        painter.drawEllipse(QRectF(x - 0.9 * w, y - 0.25 * w, 2 * w, 0.5 * w));

        painter.setPen(QPen(legs, 0.3 * w, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x, y - 0.5 * h), QPointF(x + stride, y - 0.1 * w));
        painter.drawLine(QPointF(x, y - 0.5 * h), QPointF(x - stride, y - 0.1 * w));
        painter.setPen(QPen(skin, 0.2 * w, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x, y - 0.82 * h), QPointF(x - 0.9 * stride, y - 0.52 * h));
        painter.drawLine(QPointF(x, y - 0.82 * h), QPointF(x + 0.9 * stride, y - 0.52 * h));

        painter.setPen(Qt::NoPen);
        painter.fillRect(QRectF(x - 0.5 * w, y - 0.58 * h, w, 0.14 * h), rgb(0.96, 0.96, 0.96));
        painter.fillRect(QRectF(x - 0.5 * w, y - 0.86 * h, w, 0.3 * h), figure.kit);
        painter.setBrush(skin);
        painter.drawEllipse(QRectF(x - 0.27 * w, y - h, 0.54 * w, 0.15 * h));
    }
}

namespace {

// frame(t), painted over a picture of the canvas size that a clip maker reuses.
void paintScene(QImage& image, double t) { paintRunners(image, t, pan(t), people(t)); }

// Clip frame k without its grain: the scene enlarged about the centre by the zoom.
void paintClipFrame(QImage& shown, int k)
{
    const double t = double(k) / fps;
    const double z = zoom(t);
    if (z == 1) {
        // Drawn unscaled, the opaque scene would only be copied over.
        paintScene(shown, t);
        return;
    }
    // Each painting thread keeps its scene picture for every frame it paints.
    thread_local QImage scene;
    if (scene.size() != canvas) {
        scene = QImage(canvas, QImage::Format_ARGB32_Premultiplied);
    }
    paintScene(scene, t);
    // Enlarged, the opaque scene covers every pixel of the frame.
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((1 - z) * 960, (1 - z) * 540, 1920 * z, 1080 * z), scene);
}

} // namespace

QImage frame(double t)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        paintScene(image, t);
    }
    return image;
}

namespace {

// Paints `frames` frames with their grain and hands each to `take` in order.
// Painting a frame costs more than encoding it: a batch of frames is painted
// on every core while the encoder works through the last, on threads that
// stay, so that what a painter keeps serves it again.
void paintInTurn(int frames, const std::function<void(QImage&, int)>& paint,
                 const std::function<void(const QImage&, int)>& take)
{
    const int batch = std::max(2, pool::threads());
    std::vector<QImage> shown(std::size_t(batch), QImage(canvas, QImage::Format_ARGB32_Premultiplied));
    for (int first = 0; first < frames; first += batch) {
        const int count = std::min(batch, frames - first);
        pool::sideBySide(count, [&shown, &paint, first](int i) {
            paint(shown[std::size_t(i)], first + i);
            Grain::add(shown[std::size_t(i)], first + i);
        });
        for (int i = 0; i < count; ++i) {
            take(shown[std::size_t(i)], first + i);
        }
    }
}

} // namespace

void makeClip(const std::filesystem::path& file, double seconds, media::Compression compression)
{
    writeClip(file, int(std::lround(std::min(seconds, length) * fps)), paintClipFrame, compression);
}

void paintClip(int frames, const std::function<void(const QImage&, int)>& take)
{
    paintInTurn(frames, paintClipFrame, take);
}

void writeClip(const std::filesystem::path& file, int frames, const std::function<void(QImage&, int)>& paint,
               media::Compression compression)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored); // the writer reports a target it cannot replace
    try {
        // Compressed as cameras and broadcasters do, with the encoder's own
        // settings at a low rate: the followers must prove themselves through
        // the texture it paints into the grass, which stays with its blocks
        // while the picture moves under them.
        media::VideoWriter writer(file, canvas, fps, 0, compression);
        paintInTurn(frames, paint, [&writer](const QImage& picture, int k) { writer.write(picture, double(k) / fps); });
        writer.finish();
    } catch (const media::Error& error) {
        throw UserFailure("clip failed: " + std::string(error.what()));
    }
}

Motion::GridFrames::Source paintedFrames(int frames, QSize size, const std::function<void(QImage&, int)>& paint)
{
    // One canvas painted over for every frame, and the pictures handed out
    // written over again once their reader has let them go: a new picture
    // of this size for every frame cost more in fresh memory than painting
    // it.
    struct Pictures {
        int next = 0;
        QImage canvas;
        std::vector<QImage> shown;
    };
    const auto pictures = std::make_shared<Pictures>();
    pictures->canvas = QImage(size, QImage::Format_ARGB32_Premultiplied);
    const auto shown = [frames, paint, pictures]() -> std::optional<media::Frame> {
        const int k = pictures->next++;
        if (k >= frames) {
            return std::nullopt;
        }
        paint(pictures->canvas, k);
        auto spare = std::find_if(pictures->shown.begin(), pictures->shown.end(),
                                  [](const QImage& picture) { return picture.isDetached(); });
        if (spare == pictures->shown.end()) {
            spare = pictures->shown.insert(spare, QImage());
        }
        // The grain goes on each row as it is encoded, while the row is in
        // the processor's cache.
        const auto grain = [k](std::uint8_t* row, int width, int y) { Grain::addToRow(row, width, k, y); };
        JpegRoundTrip::compress(pictures->canvas, compressedQuality, *spare, grain);
        return media::Frame{*spare, double(k) / fps};
    };
    media::Info info;
    info.hasVideo = true;
    info.codedSize = info.size = size;
    info.nominalFps = info.fps = fps;
    info.duration = double(frames) / fps;
    return {info, size, shown};
}

Pt truth(double t)
{
    const QPointF q = DevTools::picture(target(t)).value_or(QPointF());
    const QPointF p = pan(t);
    const double z = zoom(t);
    return {((q.x() - p.x()) / DevTools::size.width() - 0.5) * z + 0.5,
            ((q.y() - p.y()) / DevTools::size.height() - 0.5) * z + 0.5};
}

QPointF truthPixel(Pt ground, double t)
{
    const QPointF q = DevTools::picture(ground).value_or(QPointF());
    return zoom(t) * (q - pan(t) - centre) + centre;
}

CameraError cameraError(const std::vector<CameraRow>& rows, int frames)
{
    CameraError error;
    int measured = 0;
    for (int i = 0; i < frames && i < int(rows.size()); ++i) {
        const double t = pauseAt + double(i + 1) / fps;
        const QPointF p = pan(t);
        const double z = zoom(t);
        for (double x : {0.2, 0.5, 0.8}) {
            for (double y : {0.4, 0.65, 0.9}) {
                const Pt expected{((x - p.x() / DevTools::size.width()) - 0.5) * z + 0.5,
                                  ((y - p.y() / DevTools::size.height()) - 0.5) * z + 0.5};
                const Pt moved = CameraPath::apply(rows[std::size_t(i)], Pt{x, y});
                const double e = std::hypot((moved.x - expected.x) * DevTools::size.width(),
                                            (moved.y - expected.y) * DevTools::size.height());
                error.worst = std::max(error.worst, e);
                error.mean += e;
                ++measured;
            }
        }
    }
    error.mean /= std::max(measured, 1);
    return error;
}

} // namespace TrackerTest
