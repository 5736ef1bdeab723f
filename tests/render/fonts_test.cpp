/*
 * Checks which typeface Qt really ends up with when the program asks for one by its stored name.
 * Qt silently substitutes another face when a request cannot be met, so the tests look at the
 * resolved raw font and not at the request. They cover the listed faces, names that are not
 * listed, and one unusual character that has to be drawable whichever face is chosen.
 */
#include "platform/graphics/fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {

// The face Qt really uses for a font, not the one asked for.
QRawFont used(const QFont& font) { return QRawFont::fromFont(font); }

TEST(Fonts, EveryStoredNameGetsItsOwnInstalledFace)
{
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(fonts::faces().empty());
    for (const fonts::Face& face : fonts::faces()) {
        const QFont font = fonts::font(face.name);
        const QRawFont raw = used(font);
        ASSERT_TRUE(raw.isValid()) << face.name;
        EXPECT_EQ(raw.familyName(), QString::fromUtf8(face.family)) << face.name;
        EXPECT_EQ(raw.styleName(), QString::fromUtf8(face.style)) << face.name;
        // Asking for the face's own weight keeps Qt from thickening it.
        EXPECT_EQ(QFontInfo(font).weight(), face.weight) << face.name;
        EXPECT_EQ(font.pixelSize(), fonts::referenceSize);
    }
}

TEST(Fonts, UnknownNamesResolveToTheBoldSansNeverARegularOne)
{
    struct Case {
        const char* name;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        {"NoSuchFace-Heavy", "Liberation Sans", "Bold"},
        {"", "Liberation Sans", "Bold"},
        {"Lato", "Lato", "Bold"}, // a family installed here is taken as it is, in bold
    };
    for (const Case& c : cases) {
        // The style is checked along with the family, because a fallback of the right family in a
        // regular weight would also be wrong.
        const QRawFont raw = used(fonts::font(c.name, 40));
        EXPECT_EQ(raw.familyName(), QString::fromUtf8(c.family)) << c.name;
        EXPECT_EQ(raw.styleName(), QString::fromUtf8(c.style)) << c.name;
    }
}

TEST(Fonts, FullWidthPlusHasAGlyphInEveryFace)
{
    const QString text = QString::fromUtf8("＋ Pause");
    for (const fonts::Face& face : fonts::faces()) {
        QTextLayout layout(text, fonts::font(face.name, 24));
        // Glyph runs exist only once a line has been laid out between begin and end.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool drawn = false;
        // The layout may split the text into runs with different fonts, so a glyph supplied by a
        // fallback font counts too.
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.rawFont().supportsCharacter(QChar(0xFF0B))) drawn = true;
        EXPECT_TRUE(drawn) << face.name;
    }
}

} // namespace
