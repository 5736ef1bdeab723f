/*
 * Composes the look of a freeze and looks after the logo. background weighs its effect with
 * strength, lays a blurred or darkened picture over the frame and then pastes the players at
 * focusFeet back on top, cut out by their silhouettes. Blurs and cut-outs are kept in two small
 * shared caches, each guarded by its own mutex, so that repainting a held frame skips that work.
 * transition runs the flash or the wipe in the opening moments, bug draws the corner logo, and
 * keepLogo checks a chosen image and stores a copy.
 */
#include "render/finish/finish.h"

#include "model/plain_text.h"
#include "model/settings.h"
#include "model/user_failure.h"
#include "model/uuid.h"
#include "platform/files/xdg_folders.h"
#include "platform/graphics/context.h"
#include "render/players/silhouette.h"
#include "render/scene.h"
#include "render/standing/labels.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

namespace Finish {

namespace {

// Fade of the freeze background: in over the first 0.5 s, out over the last 0.4 s.
constexpr double fadeInRate = 2;
constexpr double fadeOut = 0.4;
constexpr double skipStrength = 0.001;
constexpr double blurSigma = 0.006; // of the picture height
constexpr double darkenAlpha = 0.36;
constexpr double flashAlpha = 0.85;

// Logo wipe geometry, of the picture width (W) or height (H).
constexpr double wipeBand = 0.62;    // W
constexpr double wipeSlant = 0.35;   // H
constexpr double wipeShadow = 0.02;  // H
constexpr double wipeLogo = 0.34;    // H
constexpr double stripeLeft = 0.05;  // W
constexpr double stripeRight = 0.03; // W
constexpr const char* bandColour = "#111418";

// Corner logo, of the picture height.
constexpr double bugHeight = 0.085;
constexpr double bugMargin = 0.035;

// The canvas and an export may hold different freeze frames at once; a few
// entries keep them from evicting each other on every frame.
constexpr std::size_t cacheEntries = 4;

// Identified by QImage::cacheKey, which changes when the pixels are modified, together with the
// sigma, since the same frame may be shown at different picture heights.
struct BlurEntry {
    qint64 frame = 0;
    double sigma = 0;
    QImage image;
};

struct CutOut {
    QRectF rect;
    QImage image;
};

struct CutEntry {
    std::string key;
    std::vector<CutOut> cuts;
};

std::mutex blurLock;
std::deque<BlurEntry> blurCache; // most recent first

std::mutex cutLock;
std::deque<CutEntry> cutCache; // most recent first

// New entries go in front, and a fifth pushes the oldest off the back. A hit does not reorder the
// cache. The caller must hold the matching mutex.
template <typename Entry> void remember(std::deque<Entry>& cache, Entry entry)
{
    cache.push_front(std::move(entry));
    if (cache.size() > cacheEntries) {
        cache.pop_back();
    }
}

QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, float(std::clamp(alpha, 0.0, 1.0))); }

// Used as a divisor for aspect ratios, so a height of 0 becomes 1 instead of dividing by zero.
double imageHeight(double height) { return height < 2 ? 1 : height; }

std::optional<QImage> blurred(const QImage& frame, double sigma)
{
    // Written as !(sigma > 0) so that NaN is refused as well as zero and negatives.
    if (frame.isNull() || !(sigma > 0) || !std::isfinite(sigma)) {
        return std::nullopt;
    }
    // Four 8-bit channels match CV_8UC4 below, and premultiplied alpha keeps the colour of
    // transparent pixels from bleeding into their neighbours.
    const QImage source = frame.format() == QImage::Format_ARGB32_Premultiplied
        ? frame
        : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        return std::nullopt;
    }
    // Both matrices wrap the images' memory without copying, so the images must outlive them;
    // bytesPerLine is passed because rows may be padded. The constructor wants a mutable pointer,
    // but the blur just reads from this one.
    const cv::Mat in(source.height(), source.width(), CV_8UC4, const_cast<uchar*>(source.constBits()),
                     static_cast<std::size_t>(source.bytesPerLine()));
    // Size and type already match what GaussianBlur produces, so it writes straight into result.
    // The zero kernel size makes it derive the kernel from sigma.
    cv::Mat out(result.height(), result.width(), CV_8UC4, result.bits(),
                static_cast<std::size_t>(result.bytesPerLine()));
    // Edge pixels extend outwards, so the border does not darken.
    cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    return result;
}

// The frame blurred with the sigma of the picture, computed once per frame picture.
std::optional<QImage> blurredFrame(const QImage& frame, QSizeF size)
{
    const double sigma = blurSigma * size.height();
    // The lock is held while blurring, so two threads that want the same frame do the work once,
    // at the price of one waiting.
    const std::lock_guard lock(blurLock);
    for (const BlurEntry& entry : blurCache) {
        if (entry.frame == frame.cacheKey() && entry.sigma == sigma) {
            return entry.image;
        }
    }
    std::optional<QImage> image = blurred(frame, sigma);
    if (image) {
        remember(blurCache, BlurEntry{frame.cacheKey(), sigma, *image});
    }
    return image;
}

// The frame's own pixels inside the player's silhouette, transparent elsewhere.
std::optional<QImage> cutOut(const QImage& frame, QSizeF size, const Renderer::Silhouette& shape)
{
    const QRectF& r = shape.rect;
    std::optional<QImage> cut = gfx::bitmap(r.size());
    if (!cut || shape.mask.size() != cut->size()) {
        return std::nullopt;
    }
    // The silhouette's rectangle is in picture pixels, but the frame may have its own resolution:
    // a 3840-wide frame in a 1920-wide picture gives fx = 2.
    const double fx = frame.width() / size.width();
    const double fy = frame.height() / size.height();
    QPainter painter(&*cut);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), r.size()), frame,
                      QRectF(r.x() * fx, r.y() * fy, r.width() * fx, r.height() * fy));
    // The mask's grey bytes used as coverage.
    const QImage coverage(shape.mask.constBits(), shape.mask.width(), shape.mask.height(), shape.mask.bytesPerLine(),
                          QImage::Format_Alpha8);
    // DestinationIn multiplies what is already drawn by the coverage's alpha, so the frame has to
    // be drawn first.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, coverage);
    painter.end();
    return cut;
}

std::vector<CutOut> cuts(const QImage& frame, QSizeF size, const std::vector<Pt>& feet, const Renderer::Scene* scene)
{
    std::vector<CutOut> result;
    for (const Pt& f : feet) {
        const QPointF foot(f.x * size.width(), f.y * size.height());
        // Without a usable ground point the scale is estimated from how low the feet are in the
        // picture: f.y = 0.5 at height 1080 gives 0.033 * 1080 = 35.64.
        double scale = (0.03 * f.y + 0.018) * size.height();
        if (scene != nullptr) {
            if (const auto g = scene->ground(f)) {
                scale = scene->scale(*g);
            }
        }
        const auto shape = Renderer::playerShape(frame, foot, scale, size);
        if (!shape) {
            continue;
        }
        if (auto image = cutOut(frame, size, *shape)) {
            result.push_back({shape->rect, std::move(*image)});
        }
    }
    return result;
}

// Cut-outs depend on the frame picture, the picture size, the feet and the
// camera (which sizes the player search), so all of them are in the key.
std::string cutKey(const QImage& frame, QSizeF size, const std::vector<Pt>& feet, const Renderer::Scene* scene)
{
    std::string key = std::to_string(frame.cacheKey());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "@%.17gx%.17g|", size.width(), size.height());
    key += buffer;
    for (std::size_t i = 0; i < feet.size(); ++i) {
        // Four decimals are about 0.2 pixels in a 1920-wide picture, so smaller shifts of the feet
        // can reuse the same cut-outs. The size and camera use 17 digits, which tell any two
        // doubles apart.
        std::snprintf(buffer, sizeof buffer, "%s%.4f,%.4f", i == 0 ? "" : ";", feet[i].x, feet[i].y);
        key += buffer;
    }
    if (scene != nullptr) {
        key += "|";
        for (const double m : scene->H.m) {
            std::snprintf(buffer, sizeof buffer, "%.17g,", m);
            key += buffer;
        }
    }
    return key;
}

// An empty result is remembered too, so a frame in which no player is found is not searched again
// on each repaint.
std::vector<CutOut> focusedCuts(const QImage& frame, QSizeF size, const Pause& pause, const Renderer::Scene* scene)
{
    const std::vector<Pt> feet = focusFeet(pause);
    const std::string key = cutKey(frame, size, feet, scene);
    const std::lock_guard lock(cutLock);
    for (const CutEntry& entry : cutCache) {
        if (entry.key == key) {
            return entry.cuts;
        }
    }
    std::vector<CutOut> made = cuts(frame, size, feet, scene);
    remember(cutCache, CutEntry{key, made});
    return made;
}

// A four-corner band leaning right towards the top: x0 at the top edge, x1 at the bottom.
QPainterPath slanted(double left, double width, double slant, double height)
{
    // The top edge moves right by slant and the bottom edge left by the same amount, so at half
    // height the band starts exactly at left.
    QPainterPath path(QPointF(left + slant, 0));
    path.lineTo(left + slant + width, 0);
    path.lineTo(left - slant + width, height);
    path.lineTo(left - slant, height);
    path.closeSubpath();
    return path;
}

std::string lowerExtension(const std::filesystem::path& source)
{
    std::string ext = source.extension().string();
    if (!ext.empty() && ext.front() == '.') {
        ext.erase(0, 1);
    }
    if (ext.empty()) {
        return "png";
    }
    return QString::fromStdString(ext).toLower().toStdString();
}

} // namespace

double strength(const Pause& pause, std::optional<double> clock)
{
    if (!clock) {
        return 1;
    }
    // The two ramps are multiplied. In a 4 s pause at 3.8 s, in is 1 and out is 0.5, giving 0.5; a
    // 0.6 s pause peaks at 0.3 s with 0.6 * 0.75 = 0.45 and never reaches full strength.
    const double in = std::clamp(fadeInRate * *clock, 0.0, 1.0);
    const double out = std::clamp((pause.duration - *clock) / fadeOut, 0.0, 1.0);
    const double s = in * out;
    // A NaN clock survives the clamps; it is turned into 0, which means no effect.
    return std::isnan(s) ? 0 : s;
}

// A ring or spotlight marks one player with its first point, whereas each point of a chain or
// highlight counts. Points repeated across drawings are kept.
std::vector<Pt> focusFeet(const Pause& pause)
{
    std::vector<Pt> feet;
    for (const Drawing& drawing : pause.drawings) {
        switch (drawing.kind) {
        case Kind::ring:
        case Kind::spotlight:
            if (!drawing.points.empty()) {
                feet.push_back(drawing.points.front());
            }
            break;
        case Kind::chain:
        case Kind::highlight:
            feet.insert(feet.end(), drawing.points.begin(), drawing.points.end());
            break;
        default:
            break;
        }
    }
    return feet;
}

bool paintsBackground(std::string_view mode) { return !mode.empty() && mode != "none"; }

void background(gfx::Context& ctx, const QImage& frame, QSizeF size, const Pause& pause, std::string_view mode,
                std::optional<double> clock, const Renderer::Scene* scene)
{
    if (!paintsBackground(mode)) {
        return;
    }
    const double s = strength(pause, clock);
    // Leaves before any blurring or player search when the effect would be invisible.
    if (clock && s <= skipStrength) {
        return;
    }
    const QRectF picture(QPointF(0, 0), size);
    ctx.save();
    ctx.setInterpolation(gfx::Interpolation::high);
    if (mode == "blur" || mode == "both") {
        if (const auto image = blurredFrame(frame, size)) {
            ctx.save();
            ctx.setAlpha(s);
            ctx.drawImage(*image, picture);
            ctx.restore();
        }
    }
    if (mode == "darken" || mode == "both") {
        ctx.setFillColor(black(darkenAlpha * s));
        ctx.fillRect(picture);
    }
    // The focused players are the frame's own pixels, sharp and undarkened.
    for (const CutOut& cut : focusedCuts(frame, size, pause, scene)) {
        ctx.drawImage(cut.image, cut.rect);
    }
    ctx.restore();
}

void transition(gfx::Context& ctx, QSizeF size, const Project& project, double clock, std::string_view accent)
{
    if (project.freezeIn == "flash" && clock < flashTime) {
        // Squaring makes the flash drop quickly at first: alpha is 0.85 at the start and 0.25 *
        // 0.85 = 0.2125 halfway through.
        const double fade = 1 - clock / flashTime;
        ctx.save();
        ctx.setFillColor(QColor::fromRgbF(1, 1, 1, float(std::clamp(fade * fade * flashAlpha, 0.0, 1.0))));
        ctx.fillRect(QRectF(QPointF(0, 0), size));
        ctx.restore();
    } else if (project.freezeIn == "wipe" && clock < wipeTime) {
        wipe(ctx, size, project.logo, accent, clock / wipeTime);
    }
}

void wipe(gfx::Context& ctx, QSizeF size, std::string_view logo, std::string_view accent, double t)
{
    const double W = size.width();
    const double H = size.height();
    const double e = wipeBand * W;
    const double f = wipeSlant * H;
    // Eases in and out: t = 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875, so the band is
    // fastest at mid-screen.
    const double q = t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    // The centre runs from -e - f to W + e + f, which puts the band, its slant and the side
    // stripes outside the picture at both ends. With W = 1920 the rightmost corner starts at about
    // -538.
    const double cx = -e - f + (2 * e + 2 * f + W) * q;

    ctx.save();
    ctx.setShadow(QPointF(0, 0), wipeShadow * H, black(0.5));
    const QColor stripe = Renderer::color(accent);
    ctx.setFillColor(stripe);
    ctx.fillPath(slanted(cx - e / 2 - stripeLeft * W, stripeLeft * W, f, H));
    ctx.setFillColor(Renderer::color(bandColour));
    ctx.fillPath(slanted(cx - e / 2, e, f, H));
    ctx.setFillColor(stripe);
    ctx.fillPath(slanted(cx + e / 2, stripeRight * W, f, H));
    ctx.clearShadow();

    if (!logo.empty()) {
        if (const auto image = Renderer::logoImage(std::string(logo))) {
            const double h = wipeLogo * H;
            const double w = image->width() * h / imageHeight(image->height());
            ctx.setInterpolation(gfx::Interpolation::high);
            ctx.drawImage(*image, QRectF(cx - w / 2, H / 2 - h / 2, w, h));
        }
    }
    ctx.restore();
}

std::optional<QRectF> bugRect(QSizeF size, QSizeF image, std::string_view corner)
{
    if (corner == "off") {
        return std::nullopt;
    }
    const double W = size.width();
    const double H = size.height();
    const double l = bugHeight * H;
    const double m = bugMargin * H;
    const double o = image.width() * l / imageHeight(image.height());
    // The corner id is read by letter: a first t means top, a last l means left, and anything else
    // means bottom or right. For tr in a 1920 x 1080 picture with a 400 x 200 logo, the result is
    // 183.6 x 91.8 at 1698.6, 37.8.
    const bool left = !corner.empty() && corner.back() == 'l';
    const bool top = !corner.empty() && corner.front() == 't';
    return QRectF(left ? m : W - m - o, top ? m : H - m - l, o, l);
}

void bug(gfx::Context& ctx, QSizeF size, const Project* project)
{
    if (project == nullptr || project->logoCorner == "off" || project->logo.empty()) {
        return;
    }
    const auto image = Renderer::logoImage(project->logo);
    if (!image) {
        return;
    }
    const auto place = bugRect(size, QSizeF(image->size()), project->logoCorner);
    if (!place) {
        return;
    }
    const double l = place->height();
    ctx.save();
    ctx.setAlpha(0.9);
    ctx.setShadow(QPointF(0, 0.03 * l), 0.12 * l, black(0.6));
    ctx.setInterpolation(gfx::Interpolation::high);
    ctx.drawImage(*image, *place);
    ctx.restore();
}

std::filesystem::path keepLogo(const std::filesystem::path& source)
{
    namespace fs = std::filesystem;
    const std::string name = PlainText::shownName(source.filename());

    // Read the chosen file once, bounded, and keep exactly the bytes that decoded.
    std::error_code error;
    if (!fs::is_regular_file(source, error)) {
        throw UserFailure("Couldn't read the logo \"" + name + "\" ("
                          + (error ? error.message() : std::string("it is not a file")) + ").");
    }
    const std::uintmax_t bytes = fs::file_size(source, error);
    if (error) {
        throw UserFailure("Couldn't read the logo \"" + name + "\" (" + error.message() + ").");
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (bytes > maxLogoBytes) {
        throw UserFailure("The logo \"" + name + "\" is too large to use as a logo.");
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw UserFailure("Couldn't read the logo \"" + name + "\" (" + std::strerror(errno) + ").");
    }
    QByteArray data(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    // Reading exactly the measured size and then expecting the end catches a file that shrank or
    // grew since it was measured.
    if (!in.read(data.data(), data.size()) || in.peek() != std::ifstream::traits_type::eof()) {
        throw UserFailure("Couldn't read the logo \"" + name + "\" (the file changed while it was read).");
    }

    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The size is asked for before decoding, so an image with too many pixels is refused without
    // unpacking it; one whose size cannot be told is refused too. The product below is widened to
    // 64 bits because 50000 x 50000 overflows a 32-bit int.
    const QSize pixels = reader.size();
    const bool sensible = pixels.isValid() && pixels.width() > 0 && pixels.height() > 0
        && static_cast<std::int64_t>(pixels.width()) * pixels.height() <= maxLogoPixels;
    // The decoded image is thrown away; decoding shows that the picture data can be read, not just
    // the header.
    if (!sensible || reader.read().isNull()) {
        throw UserFailure("The file \"" + name + "\" is not an image that can be used as a logo.");
    }

    const fs::path folder = XdgFolders::appData() / "Logos";
    fs::create_directories(folder, error);
    if (error) {
        throw UserFailure("Couldn't create the folder for logos (" + error.message() + ").");
    }
    // The new name is one path component made here, so the copy stays in the folder.
    fs::path target = folder / (Uuid::make().string() + "." + lowerExtension(source));
    // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves no
    // partial logo under the target name. It gets the bytes checked above, not a second read of
    // the source.
    QSaveFile out(QString::fromStdString(target.string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        throw UserFailure("Couldn't copy the logo into the data folder (" + out.errorString().toStdString() + ").");
    }
    return target;
}

} // namespace Finish
