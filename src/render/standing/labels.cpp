/*
 * Measures and paints the boxes that carry text over the picture, and loads the logos in them.
 * boxLook settles the colours, boxMetrics turns text, font size and look into sizes, and paintBox
 * draws from those sizes without measuring again. The look passed to boxMetrics and to paintBox
 * must be the same one, since the stripe count from the first indexes the stripe list of the
 * second. Logos go through a cache shared by the whole process and guarded by a mutex, with the
 * most recently used kept in front.
 */
#include "render/standing/labels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <unordered_map>

#include <QBuffer>
#include <QImageReader>

#include "model/colour.h"
#include "platform/graphics/context.h"
#include "render/finish/finish.h"
#include "render/players/picture_crop.h"
#include "render/standing/label_box.h"
#include "render/standing/text_line.h"

namespace Renderer {
namespace {

constexpr double darkBoxAlpha = 0.93;
constexpr double inkThreshold = 0.45;
constexpr double darkInkGrey = 0.06;

QColor colour(std::string_view hex, double alpha = 1)
{
    const Rgba c = Colour::hex(hex, alpha);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// The unsigned char parameter matters: tolower is undefined for negative values, which plain char
// can hold for bytes above 127.
std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Logos are only ever drawn small: decoding is capped at this side, and a
// file claiming a larger picture than any frame is refused outright.
constexpr int maxLogoSide = 2048;
// A coach uses a handful of logos; trying many in one sitting must not keep
// every decoded picture alive.
constexpr size_t logoCacheSize = 16;

struct LogoCache {
    std::mutex lock;
    std::list<std::pair<std::string, QImage>> entries; // most recently used first
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive together.
LogoCache& logoCache()
{
    static LogoCache cache;
    return cache;
}

std::optional<QImage> decodeLogo(const std::string& path)
{
    // The bytes are read by path as stored: a name that is not valid UTF-8
    // would not survive a trip through QString.
    std::error_code error;
    const std::filesystem::path file(path);
    // Directories and other special files are turned away here, before their size is asked for.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const std::uintmax_t length = std::filesystem::file_size(file, error);
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (error || length > Finish::maxLogoBytes) return std::nullopt;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    std::ifstream in(file, std::ios::binary);
    // A file that shrank after its size was taken gives a short read and counts as unreadable.
    if (!in.read(bytes.data(), bytes.size())) return std::nullopt;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // Asks for the size ahead of decoding, so that a large picture can be refused or scaled while
    // it is read. A 4096 by 1024 logo, if within maxPictureSide, is decoded at 2048 by 512.
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > maxPictureSide || size.height() > maxPictureSide || size.isEmpty()) return std::nullopt;
        if (size.width() > maxLogoSide || size.height() > maxLogoSide)
            reader.setScaledSize(size.scaled(maxLogoSide, maxLogoSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The weights add up to 1, so white gives 1 and black 0. Alpha plays no part; boxLook multiplies
// by the opacity itself.
double luminance(std::string_view c)
{
    const Rgba rgba = Colour::hex(c, 1);
    return 0.2126 * rgba.red + 0.7152 * rgba.green + 0.0722 * rgba.blue;
}

BoxLook boxLook(std::string_view color, std::string_view color2, std::string_view box, bool broadcast,
                std::string_view ink, double opacity)
{
    std::string id(box);
    // An empty id takes the default of the look. An id that matches none of the cases below leaves
    // boxColour unset and gets the dark fill.
    if (id.empty()) id = broadcast ? "dark" : "primary";
    std::optional<std::string> boxColour;
    if (!id.empty() && id[0] == '#')
        boxColour = id;
    else if (id == "primary")
        boxColour = std::string(color);
    else if (id == "secondary")
        boxColour = std::string(color2.empty() ? color : color2);

    const double a = std::clamp(opacity, 0.05, 1.0);
    BoxLook look;
    look.fill = boxColour ? colour(*boxColour, a) : QColor::fromRgbF(0.05f, 0.09f, 0.13f, float(darkBoxAlpha * a));
    QColor automatic = Qt::white;
    // Opacity counts because the picture shows through a faint box: white at full opacity gives 1
    // and dark ink, but at 0.4 it gives 0.4, under the threshold, and the ink stays white. The
    // dark box has no boxColour and so gets white ink.
    if (boxColour && luminance(*boxColour) * a > inkThreshold)
        automatic = QColor::fromRgbF(float(darkInkGrey), float(darkInkGrey), float(darkInkGrey));
    look.ink = ink.empty() ? automatic : colour(ink);

    if (broadcast) {
        std::vector<std::string> candidates;
        if (id == "primary") {
            if (!color2.empty()) candidates.emplace_back(color2);
        } else if (id == "secondary") {
            candidates.emplace_back(color);
        } else {
            candidates.emplace_back(color);
            if (!color2.empty()) candidates.emplace_back(color2);
        }
        // A stripe in the box's own colour would not show, so it is dropped; lower-casing makes
        // #FFAA00 equal #ffaa00. Candidates are compared with the box but not with each other.
        for (const std::string& c : candidates)
            if (!boxColour || lower(c) != lower(*boxColour)) look.stripes.push_back(c);
    }
    return look;
}

QRectF boxRect(const BoxMetrics& m, QPointF center)
{
    return QRectF(center.x() - m.width / 2, center.y() - m.height / 2, m.width, m.height);
}

// All sizes scale with the font. A broadcast tag at font 20 with two stripes, no logo and text 100
// wide is 32 high and 12.8 + 24 + 100 = 136.8 wide. The logo's space depends on the path being
// set, not on the file being readable.
BoxMetrics boxMetrics(const std::string& text, double f, const BoxLook& look, const std::string& face,
                      const std::string& logo, bool broadcast)
{
    BoxMetrics m;
    if (broadcast) {
        m.line =
            textLine(QString::fromStdString(text).toUpper(), face.empty() ? broadcastFace : face, 1.05 * f, 0.04 * f);
        m.height = 1.6 * f;
        m.stripe = 0.32 * f;
        m.stripes = static_cast<int>(look.stripes.size());
        m.margin = 0.6 * f;
        m.baseline = 0.37 * f;
    } else {
        m.line = textLine(QString::fromStdString(text), face.empty() ? classicFace : face, f);
        m.height = 1.55 * f;
        m.margin = 0.55 * f;
        m.baseline = 0.36 * f;
    }
    const bool hasText = !text.empty();
    m.logo = logo.empty() ? 0 : 0.78 * m.height;
    // The gap is counted when there is something on both sides of it, so a box with just a logo
    // keeps equal margins.
    m.gap = !logo.empty() && hasText ? 0.4 * f : 0;
    m.logoGap = 0.4 * f;
    m.width = m.stripes * m.stripe + 2 * m.margin + m.logo + m.gap + m.line.width;
    return m;
}

namespace {

void paintBox(gfx::Context& ctx, const BoxMetrics& m, QPointF center, double f, const BoxLook& look,
              const std::string& logo, bool broadcast)
{
    const QRectF box = boxRect(m, center);
    QPainterPath shape;
    const double radius = broadcast ? 0.18 * f : m.height / 2;
    shape.addRoundedRect(box, radius, radius);

    // The shadow is confined to this save and restore; stripes, logo and text painted afterwards
    // would otherwise cast their own.
    ctx.save();
    if (broadcast)
        ctx.setShadow(QPointF(0, 0.12 * f), 0.5 * f, QColor::fromRgbF(0, 0, 0, 0.55f));
    else
        ctx.setShadow(QPointF(0, 0.08 * f), 0.35 * f, QColor::fromRgbF(0, 0, 0, 0.5f));
    ctx.setFillColor(look.fill);
    ctx.fillPath(shape);
    ctx.restore();

    // Each stripe is filled as its own piece of the box's shape rather than
    // through a clip path, which the raster painter makes far dearer (about a
    // quarter of a broadcast tag's time) and leaves without antialiasing.
    if (m.stripes > 0) {
        ctx.save();
        for (int i = 0; i < m.stripes; ++i) {
            QPainterPath stripe;
            stripe.addRect(QRectF(box.left() + i * m.stripe, box.top(), m.stripe, box.height()));
            ctx.setFillColor(colour(look.stripes[static_cast<size_t>(i)]));
            ctx.fillPath(shape.intersected(stripe));
        }
        ctx.restore();
    }

    // Walks the same parts in the same order as the width sum in boxMetrics. Changing one without
    // the other would push the text off its margins.
    const double left = box.left() + m.stripes * m.stripe + m.margin;
    double textX = left;
    if (!logo.empty()) {
        const QRectF square(left, center.y() - m.logo / 2, m.logo, m.logo);
        drawLogo(ctx, logo, square);
        textX = square.right() + m.logoGap;
    }
    if (!m.line.path.isEmpty()) {
        ctx.save();
        ctx.setFillColor(look.ink);
        // The text path is placed by its baseline, which lies below the box centre because y grows
        // downwards.
        ctx.fillPath(m.line.path.translated(textX, center.y() + m.baseline));
        ctx.restore();
    }
}

} // namespace

void pill(gfx::Context& ctx, const std::string& text, QPointF center, double font, const BoxLook& look,
          const std::string& face, const std::string& logo)
{
    paintBox(ctx, boxMetrics(text, font, look, face, logo, false), center, font, look, logo, false);
}

void pill(gfx::Context& ctx, const std::string& text, QPointF center, double font, std::string_view color)
{
    pill(ctx, text, center, font, boxLook(color, "", "primary", false), classicFace);
}

void tag(gfx::Context& ctx, const std::string& text, QPointF center, double font, const BoxLook& look,
         const std::string& face, const std::string& logo)
{
    paintBox(ctx, boxMetrics(text, font, look, face, logo, true), center, font, look, logo, true);
}

std::optional<QImage> logoImage(const std::string& path)
{
    if (path.empty()) return std::nullopt;
    LogoCache& cache = logoCache();
    // Held across decoding, so one logo is never decoded twice at once.
    std::lock_guard guard(cache.lock);
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
        if (it->first == path) {
            // Moves the entry to the front without copying it. Splicing keeps list iterators
            // valid, so reading through it afterwards is sound.
            cache.entries.splice(cache.entries.begin(), cache.entries, it);
            return it->second;
        }
    auto image = decodeLogo(path);
    if (!image) return std::nullopt; // not cached: a file that appears later is read then
    cache.entries.emplace_front(path, *image);
    // The back holds the entry unused for longest. Images handed out earlier stay valid, since
    // QImage shares its pixels by reference count.
    if (cache.entries.size() > logoCacheSize) cache.entries.pop_back();
    return image;
}

void drawLogo(gfx::Context& ctx, const std::string& path, QRectF rect)
{
    const auto image = logoImage(path);
    if (!image || image->isNull()) return;
    // The smaller ratio keeps the proportions and fits both sides: a 200 by 100 logo in a 50 pixel
    // square is drawn 50 by 25, centred.
    const double k = std::min(rect.width() / image->width(), rect.height() / image->height());
    const QSizeF drawn(image->width() * k, image->height() * k);
    const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    ctx.save();
    ctx.setInterpolation(gfx::Interpolation::high);
    ctx.drawImage(*image, target);
    ctx.restore();
}

const std::vector<FontChoice>& fonts()
{
    // The empty name in the first row makes boxMetrics pick the face of the current look.
    static const std::vector<FontChoice> table = {
        {"", "Look default"},
        {"AvenirNextCondensed-Heavy", "Avenir Next Condensed"},
        {"HelveticaNeue-Bold", "Helvetica Neue"},
        {"Futura-CondensedExtraBold", "Futura Condensed"},
        {"DINCondensed-Bold", "DIN Condensed"},
        {"Impact", "Impact"},
        {"GillSans-Bold", "Gill Sans"},
        {"Avenir-Heavy", "Avenir"},
        {"Arial-BoldMT", "Arial"},
        {"AmericanTypewriter-Bold", "American Typewriter"},
        {"MarkerFelt-Wide", "Marker Felt"},
    };
    return table;
}

} // namespace Renderer
