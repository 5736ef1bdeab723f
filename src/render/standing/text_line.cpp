#include "render/standing/text_line.h"

#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include "platform/graphics/fonts.h"

namespace Renderer {
namespace {

// Qt keeps letter spacing in 1/64 pixel steps; the cache keys on the same steps.
constexpr double spacingSteps = 64;
// Boxes of text are laid out at every repaint; their layouts at the reference
// size are kept. Typing a label makes one per keystroke, so a full cache
// starts again rather than growing without end.
constexpr std::size_t layoutCacheSize = 1024;

TextLine layOut(const QString& text, std::string_view face, double spacing)
{
    TextLine line;
    QFont font = fonts::font(face);
    if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    layout.endLayout();
    if (!l.isValid()) return line;
    const double baseline = l.y() + l.ascent();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const auto glyphs = run.glyphIndexes();
        const auto positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
            if (!glyph.isEmpty()) path.addPath(glyph.translated(positions[i].x(), positions[i].y() - baseline));
        }
    }
    line.path = path;
    line.width = l.naturalTextWidth();
    return line;
}

struct LayoutCache {
    std::mutex lock;
    std::unordered_map<std::string, TextLine> lines;
};

LayoutCache& layoutCache()
{
    static LayoutCache cache;
    return cache;
}

// The line at the reference size, laid out once per face, spacing and text.
TextLine reference(const QString& text, std::string_view face, double spacing)
{
    const long steps = std::lround(spacing * spacingSteps);
    std::string key(face);
    key += '\0';
    key += std::to_string(steps);
    key += '\0';
    key += text.toStdString();
    LayoutCache& cache = layoutCache();
    // Held across the layout, so one line is never laid out twice at once.
    std::lock_guard guard(cache.lock);
    if (const auto it = cache.lines.find(key); it != cache.lines.end()) return it->second;
    TextLine line = layOut(text, face, double(steps) / spacingSteps);
    if (cache.lines.size() >= layoutCacheSize) cache.lines.clear();
    cache.lines.emplace(std::move(key), line);
    return line;
}

} // namespace

TextLine textLine(const QString& text, std::string_view face, double pixelSize, double spacing)
{
    if (text.isEmpty() || !(pixelSize > 0)) return {};
    // Qt sizes fonts in whole pixels: lay out at the reference size and scale.
    const double k = pixelSize / fonts::referenceSize;
    TextLine line = reference(text, face, spacing / k);
    if (k != 1) {
        line.path = QTransform::fromScale(k, k).map(line.path);
        line.path.setFillRule(Qt::WindingFill);
        line.width *= k;
    } else {
        line.path = unshared(line.path);
    }
    return line;
}

QPainterPath unshared(const QPainterPath& path)
{
    QPainterPath copy;
    copy.setFillRule(path.fillRule());
    copy.addPath(path);
    return copy;
}

} // namespace Renderer
