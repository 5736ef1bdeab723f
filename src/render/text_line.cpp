/*
 * Turns one line of text into an outline path with its baseline at y = 0, plus its width, by
 * laying it out once at the reference size and scaling the result to the asked pixel size.
 */
#include "render/text_line.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include "platform/fonts.h"

namespace Renderer {

TextLine textLine(const QString& text, std::string_view face, double pixelSize, double spacing)
{
    TextLine line;
    if (text.isEmpty() || !(pixelSize > 0))
        return line;
    // Qt sizes fonts in whole pixels: lay out at the reference size and scale.
    const double k = pixelSize / fonts::referenceSize;
    QFont font = fonts::font(face);
    // Spacing arrives in final pixels and is divided by k, because the scaling below multiplies it
    // again: with k = 0.5, a spacing of 2 is set as 4.
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing / k);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    layout.endLayout();
    if (!l.isValid())
        return line;
    const double baseline = l.y() + l.ascent();
    QPainterPath path;
    // Winding fill keeps places where neighbouring glyphs overlap solid; odd-even would cut holes
    // there.
    path.setFillRule(Qt::WindingFill);
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const auto glyphs = run.glyphIndexes();
        const auto positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
            if (!glyph.isEmpty())
                path.addPath(glyph.translated(positions[i].x(), positions[i].y() - baseline));
        }
    }
    line.path = QTransform::fromScale(k, k).map(path);
    line.path.setFillRule(Qt::WindingFill);
    line.width = l.naturalTextWidth() * k;
    return line;
}

}
