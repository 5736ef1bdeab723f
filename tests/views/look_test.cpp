// The shared look: palette, text builders, self-drawn buttons, fills and
// symbols, checked on the pixels they paint.
#include "views/controls/alert.h"
#include "views/controls/button.h"
#include "views/controls/fill.h"
#include "views/controls/icons.h"
#include "views/controls/open_panel.h"
#include "views/style.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The button painted over the window colour, as it sits in a bar.
QImage painted(Button& button)
{
    // The button is sized to its own hint and the bar to the button, so the grabbed picture holds
    // the button and nothing else, and a point in the button is the same point in the picture at a
    // device pixel ratio of 1. The bar supplies the opaque colour that the button's translucent
    // parts blend with.
    Fill bar(Style::window());
    button.setParent(&bar);
    button.resize(button.sizeHint());
    bar.resize(button.size());
    // The fixed, non-premultiplied format lets two pictures be compared with == and lets
    // pixelColor() return plain channel values.
    QImage image = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A QWidget deletes its children when it is destroyed. The button belongs to the caller, often
    // on the stack, so it has to leave the bar before the bar goes out of scope.
    button.setParent(nullptr);
    return image;
}

// Blends a translucent colour onto one taken as opaque, channel by channel: top * a + below * (1 -
// a). White at 0.07 over a channel of 0.1 gives 0.07 + 0.093 = 0.163. The alpha of `below` is not
// read and the result is opaque, so calls can be nested to stack several layers.
QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + below.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + below.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + below.blueF() * (1 - a)));
}

// Compares the 8-bit channels one at a time and leaves alpha out. The tolerance is inclusive: with
// the default of 2, a red of 100 matches 102 but not 103. That covers the rounding between
// blending in floating point and painting in whole channel values.
bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The tests use the count both ways: above some number to show that a colour was painted, and
// equal to 0 to show that it is absent. A tolerance of 0 demands the exact colour.
int pixelsNear(const QImage& image, const QColor& colour, int tolerance = 2)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) ++n;
    return n;
}

// A point of the capsule clear of its title and rounded ends.
QColor backgroundOf(const QImage& image) { return image.pixelColor(image.width() / 2, 3); }

} // namespace

// The top byte of the number is ignored, so 0xFFC8F03A and 0xC8F03A give the same lime. Opacity
// comes from the second argument instead. QColor keeps alpha in 16 bits, so 0.5 comes back as
// about 0.500008, hence the small tolerance.
TEST(Style, RgbReadsTheLowTwentyFourBits)
{
    EXPECT_EQ(Style::rgb(0xC8F03A), Style::lime());
    EXPECT_EQ(Style::rgb(0xFFC8F03A), Style::lime());
    EXPECT_NEAR(Style::rgb(0x123456, 0.5).alphaF(), 0.5, 1e-4);
    EXPECT_NEAR(Style::line().alphaF(), 0.08, 1e-4);
    // QColor::rgb() reports an opaque value with ff in its top byte, whatever the real alpha is.
    // The mask leaves the three colour channels, which must be pure white.
    EXPECT_EQ(Style::line().rgb() & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Style, TextBuilders)
{
    // The builders return widgets without a parent, so the test has to own them; the unique_ptr
    // deletes each label at the end of the test.
    std::unique_ptr<QLabel> plain(Style::label(QStringLiteral("Clip")));
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), Style::muted());
    EXPECT_EQ(plain->font().weight(), QFont::Normal);
    EXPECT_EQ(plain->font(), Style::font(12));
    EXPECT_EQ(plain->textInteractionFlags(), Qt::NoTextInteraction);

    std::unique_ptr<QLabel> heading(Style::heading(QStringLiteral("Freezes")));
    EXPECT_EQ(heading->text(), QStringLiteral("FREEZES"));
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), Style::faint());
    EXPECT_EQ(heading->font().weight(), QFont::Bold);
    EXPECT_NEAR(heading->font().letterSpacing(), 0.8, 0.01);
    EXPECT_EQ(std::unique_ptr<QLabel>(Style::heading(QString()))->text(), QString());

    const QString sentence =
        QStringLiteral("Click the players' feet one after another; double-click the last one to finish the chain.");
    // The sentence is too long for one line of 250 pixels. A label that did not wrap would fail
    // the width check, and one that wrapped but kept a single line's height would fail the height
    // check. The 1 taken off two line heights allows for rounding to whole pixels.
    std::unique_ptr<QLabel> wrapping(Style::wrapping(sentence));
    wrapping->adjustSize();
    EXPECT_LE(wrapping->width(), 250);
    EXPECT_GT(wrapping->height(), 2 * QFontMetricsF(wrapping->font()).height() - 1);

    std::unique_ptr<QWidget> empty(Style::row({}));
    EXPECT_EQ(empty->layout()->count(), 0);
    // Widgets in a widget's layout are its children, so deleting the row also deletes the two
    // labels made here, and they need no owner of their own.
    std::unique_ptr<QWidget> pair(Style::row({Style::label("a"), Style::label("b")}, 5));
    EXPECT_EQ(pair->layout()->count(), 2);
    EXPECT_EQ(pair->layout()->spacing(), 5);
}

// The table fixes which property wins. A toggle that is on looks lime with an ink title even when
// its kind is danger, while a danger button at rest differs from a normal one by its title alone.
// Disabling fades the background and the title by separate amounts.
TEST(Button, LooksFollowKindStateAndEnabled)
{
    struct Case {
        const char* what;
        Button::Kind kind;
        bool toggle, on, enabled;
        QColor background; // painted over the window colour
        QColor title;
    };
    const QColor rest = over(QColor::fromRgbF(1, 1, 1, 0.07f), Style::window());
    // The expected colours are worked out in the order the layers are painted. For the disabled
    // primary button, lime at 0.4 is first laid over the window; the ink title at 0.35 is then
    // laid over that result, not over the window or over full lime.
    const Case cases[] = {
        {"primary", Button::Kind::primary, false, false, true, Style::lime(), Style::ink()},
        {"toggle on", Button::Kind::normal, true, true, true, Style::lime(), Style::ink()},
        {"toggle off", Button::Kind::normal, true, false, true, rest, Style::text()},
        {"danger", Button::Kind::danger, false, false, true, rest, Style::danger()},
        {"danger toggle on", Button::Kind::danger, true, true, true, Style::lime(), Style::ink()},
        {"disabled primary", Button::Kind::primary, false, false, false,
         over(QColor::fromRgbF(Style::lime().redF(), Style::lime().greenF(), Style::lime().blueF(), 0.4f),
              Style::window()),
         over(QColor::fromRgbF(Style::ink().redF(), Style::ink().greenF(), Style::ink().blueF(), 0.35f),
              over(QColor::fromRgbF(Style::lime().redF(), Style::lime().greenF(), Style::lime().blueF(), 0.4f),
                   Style::window()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Button b(QStringLiteral("Export video…"), c.kind);
        b.setToggle(c.toggle);
        b.setState(c.on);
        b.setEnabled(c.enabled);
        const QImage image = painted(b);
        EXPECT_TRUE(near(backgroundOf(image), c.background)) << backgroundOf(image).name().toStdString();
        // Glyph edges are smoothed into the background, so just the cores of the strokes come near
        // the title colour. That is why the tolerance is wider than for the background and why
        // about ten pixels are enough.
        EXPECT_GT(pixelsNear(image, c.title, 6), 10);
        if (c.title != Style::danger()) {
            EXPECT_EQ(pixelsNear(image, Style::danger(), 6), 0);
        }
    }

    // Both buttons have the same title and therefore the same size, so the pictures can be
    // compared pixel for pixel. A primary button and a normal toggle that is on must not differ in
    // anything.
    Button primary(QStringLiteral("Go"), Button::Kind::primary);
    Button toggle(QStringLiteral("Go"));
    toggle.setToggle(true);
    toggle.setState(true);
    EXPECT_EQ(painted(primary), painted(toggle));
}

// The first click comes before setToggle(true) and must leave the state off; after it, two clicks
// turn the state on and off again. NoFocus on a plain button means that clicking it does not take
// the keyboard from the widget being typed in.
TEST(Button, ClicksFlipOnlyToggles)
{
    Button b(QStringLiteral("Line up pitch"));
    b.click();
    EXPECT_FALSE(b.state());
    b.setToggle(true);
    b.click();
    EXPECT_TRUE(b.state());
    b.click();
    EXPECT_FALSE(b.state());
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
}

TEST(Button, SizesFollowKindAndTitle)
{
    Button icon(QString(), Button::Kind::icon);
    EXPECT_EQ(icon.sizeHint(), QSize(36, 34));
    EXPECT_EQ(icon.minimumHeight(), 34);

    Button untitled{QString()};
    EXPECT_EQ(untitled.sizeHint(), QSize(26, 30));

    Button b(QStringLiteral("Add"));
    // The width is read before the title changes, because sizeHint() follows the current title.
    // The later comparison shows that the hint is not kept from the first title.
    const int shortWidth = b.sizeHint().width();
    b.setText(QStringLiteral("Add clips to the project"));
    // The expected width is measured with the font the title is drawn in. The fractional advance
    // is rounded up before the padding is added, so a title 150.2 wide counts as 151 and its last
    // letter is not cut.
    const QFontMetricsF metrics(Style::font(Button::titleSize, QFont::DemiBold));
    EXPECT_EQ(b.sizeHint().width(),
              static_cast<int>(std::ceil(metrics.horizontalAdvance(b.text()))) + Button::titlePadding);
    EXPECT_GT(b.sizeHint().width(), shortWidth);
}

TEST(Button, IconWithoutSymbolShowsOnlyItsEmptyTitle)
{
    Button b(QString(), Button::Kind::icon);
    b.setSymbol(QStringLiteral("no.such.symbol"));
    // An icon button at rest has no capsule behind its symbol. With an unknown symbol and an empty
    // title, each pixel must therefore be exactly the window colour, hence the tolerance of 0.
    const QImage image = painted(b);
    EXPECT_EQ(pixelsNear(image, Style::window(), 0), image.width() * image.height());

    b.setSymbol(QStringLiteral("play.fill"));
    EXPECT_GT(pixelsNear(painted(b), Style::text(), 8), 20);
}

TEST(Button, SwatchShowsDiscAndRingWhenOn)
{
    // A swatch replaces the title in both kinds: no pixel may come near the text colour although a
    // title is set. More than 200 pixels of the swatch colour means a filled disc of radius 8 or
    // more, since 3.14 * 8 * 8 is about 201, and not a thin outline.
    for (auto kind : {Button::Kind::icon, Button::Kind::normal}) {
        Button b(QStringLiteral("never drawn"), kind);
        b.setSwatch(QColor(0xff, 0x4d, 0x4d));
        QImage image = painted(b);
        EXPECT_GT(pixelsNear(image, QColor(0xff, 0x4d, 0x4d)), 200);
        EXPECT_EQ(pixelsNear(image, Style::lime(), 30), 0);
        EXPECT_EQ(pixelsNear(image, Style::text(), 8), 0);
        b.setState(true);
        image = painted(b);
        // The ring is sampled 13 pixels to the right of the centre. In a button of 36 by 34 the
        // centre is (18, 17), so the pixel read is (31, 17). The ring is thin and smoothed there,
        // which is why the match allows 40 per channel.
        const QPointF centre = QRectF(b.rect()).center();
        const QColor ring = image.pixelColor(int(centre.x() + 13), int(centre.y()));
        EXPECT_TRUE(near(ring, Style::lime(), 40)) << ring.name().toStdString();
    }
}

TEST(Button, SettingWhatItShowsAsksForNoRepaint)
{
    // The window sets every control after each edit, mostly to what it shows
    // already; only a change may cost a repaint.
    struct Setter {
        const char* what;
        // `same` runs twice: once before the button is shown, to set its starting look, and once
        // more when paints are being counted, where it must cost nothing. `changed` has to differ
        // visibly from that look, or the final check could not pass.
        std::function<void(Button&)> same, changed;
    };
    const Setter setters[] = {
        {"state", [](Button& b) { b.setState(false); }, [](Button& b) { b.setState(true); }},
        {"toggle state",
         [](Button& b) {
             b.setToggle(true);
             b.setState(false);
         },
         [](Button& b) { b.setState(true); }},
        {"symbol", [](Button& b) { b.setSymbol(QStringLiteral("play.fill")); },
         [](Button& b) { b.setSymbol(QStringLiteral("pause.fill")); }},
        {"swatch", [](Button& b) { b.setSwatch(QColor(Qt::red)); }, [](Button& b) { b.setSwatch(QColor(Qt::blue)); }},
    };
    // Counts paint events on their way to the button. Returning false lets the event go on, so the
    // button still paints itself.
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    };
    for (const Setter& setter : setters) {
        SCOPED_TRACE(setter.what);
        Button b(QStringLiteral("Play"), Button::Kind::icon);
        setter.same(b);
        b.show();
        Counter counter;
        b.installEventFilter(&counter);
        // The native window appears and is exposed some time after show(), so windowHandle() may
        // be null at first and is tested before use. processEvents() returns early when nothing is
        // pending, which makes 500 rounds of up to 20 ms a limit and not a fixed wait.
        for (int i = 0; i < 500 && !(b.windowHandle() && b.windowHandle()->isExposed() && counter.paints > 0); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GT(counter.paints, 0);
        // Whatever showing it still had to paint is painted now.
        b.repaint();
        QApplication::processEvents();
        // The baseline is taken after the forced repaint. Repaints asked for with update() are
        // posted, not painted at once, so events are processed before each later count; without
        // that, an unwanted repaint would go unnoticed.
        const int shown = counter.paints;
        setter.same(b);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, shown);
        setter.changed(b);
        QApplication::processEvents();
        EXPECT_GT(counter.paints, shown);
    }
}

TEST(Icons, EveryWindowSymbolPaintsInsideItsSquareAtOneAndTwoTimes)
{
    const QStringList window = {"cursorarrow",
                                "circle",
                                "flashlight.on.fill",
                                "arrow.up.right",
                                "figure.run",
                                "square.dashed",
                                "point.3.connected.trianglepath.dotted",
                                "person.fill.viewfinder",
                                "figure.walk.motion",
                                "line.diagonal",
                                "textformat",
                                "character.textbox",
                                "pencil.tip",
                                "play.fill",
                                "pause.fill",
                                "backward.frame.fill",
                                "forward.frame.fill"};
    for (const QString& name : window) {
        SCOPED_TRACE(name.toStdString());
        // paint() draws nothing for an unknown name, so a missing symbol is reported here by name
        // before its empty picture fails the ink count.
        ASSERT_TRUE(Icons::exists(name));
        for (int ratio : {1, 2}) {
            const int side = 24;
            // The picture has side * ratio device pixels, but after setDevicePixelRatio() the
            // painter works in logical units. The centre (12, 12) therefore serves both sizes,
            // while the loops below go over device pixels.
            QImage image(side * ratio, side * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            Icons::paint(p, name, QPointF(side / 2.0, side / 2.0), Button::symbolSize, Qt::white);
            p.end();
            int ink = 0, outside = 0;
            // The blank border around the symbol's square, in device pixels. If the square were 18
            // wide, the margin would be (24 - 18) / 2 = 3 at one time and 6 at two times.
            const double margin = (side - Icons::side(Button::symbolSize)) / 2 * ratio;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) < 128) continue;
                    ++ink;
                    // One pixel of overhang is allowed on each side. With a margin of 3 in a
                    // picture 24 wide, the square covers pixels 3 to 20, and 2 and 21 still pass.
                    // Pixels less than half opaque were skipped above, so faint smoothing does not
                    // count.
                    if (x < margin - 1 || y < margin - 1 || x > image.width() - margin || y > image.height() - margin)
                        ++outside;
                }
            // Ink grows with the area, so the minimum is scaled by the ratio squared: 12 pixels at
            // one time, 48 at two times.
            EXPECT_GT(ink, 12 * ratio * ratio);
            EXPECT_EQ(outside, 0);
        }
    }
}

// A name no symbol has (a misspelt one) leaves the picture as it was.
TEST(Icons, AnUnknownNamePaintsNothing)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // QImage copies share their data until one of them is written to. Painting on `image` detaches
    // it, so `before` keeps the blank picture.
    const QImage before = image;
    QPainter p(&image);
    ASSERT_FALSE(Icons::exists("no.such.symbol"));
    Icons::paint(p, "no.such.symbol", QPointF(12, 12), Button::symbolSize, Qt::white);
    p.end();
    EXPECT_EQ(image, before);
}

// The zone and chain tools' symbols draw their lines broken, as the drawings
// they make are: along a straight part of each line, ink and gaps take turns.
TEST(Icons, DashedAndDottedSymbolsShowGapsAlongTheirLines)
{
    struct Case {
        const char* name;
        double y, x0, x1; // a straight part of the line, in artwork units
    };
    const Case cases[] = {
        {"square.dashed", 3, 5.4, 14.6},
        {"point.3.connected.trianglepath.dotted", 15.6, 6.5, 13.5},
    };
    constexpr int side = 200;
    constexpr double pixelsPerUnit = side / 20.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The size is chosen so that the symbol's square fills the whole picture, which relies on
        // Icons::side() growing in proportion to the size. One artwork unit is then 200 / 20 = 10
        // pixels, and square.dashed is scanned along y = 30 from x = 54 to x = 146.
        Icons::paint(p, c.name, QPointF(side / 2.0, side / 2.0), side / Icons::side(1), Qt::white);
        p.end();
        const int y = int(c.y * pixelsPerUnit);
        int ink = 0, gaps = 0;
        bool inked = false;
        for (int x = int(c.x0 * pixelsPerUnit); x <= int(c.x1 * pixelsPerUnit); ++x) {
            const bool on = qAlpha(image.pixel(x, y)) >= 128;
            ink += on;
            // A gap is counted where ink ends, so blank pixels before the first ink do not count.
            // The run on, on, off, off, on gives ink 3 and gaps 1, while an unbroken line gives 0
            // gaps and fails.
            if (inked && !on) ++gaps;
            inked = on;
        }
        EXPECT_GT(ink, 0) << "no line there";
        EXPECT_GE(gaps, 1);
    }
}

// An area of 5 by 3 has 15 pixels, and all of them must match exactly, both before and after the
// colour is changed on the same widget.
TEST(Fill, PaintsItsWholeAreaAndFollowsItsColour)
{
    Fill fill(Style::panel());
    fill.resize(5, 3);
    EXPECT_EQ(pixelsNear(fill.grab().toImage(), Style::panel(), 0), 15);
    fill.setColor(Style::raised());
    EXPECT_EQ(pixelsNear(fill.grab().toImage(), Style::raised(), 0), 15);
}

TEST(Alert, ShowsItsWholeExplanation)
{
    const struct {
        const char* message;
        const char* informative;
        QStringList buttons;
    } cases[] = {
        {"Export all 3 clips",
         "Each clip with its freezes and drawings, in the order of the Clips list.",
         {"One Video Each…", "Cancel", "Join Into One Video…", "Only This Clip…"}},
        {"Take this clip out of the project?",
         "Its freezes and drawings go with it. The video file itself isn't touched.",
         {"Remove", "Cancel"}},
        {"Add a tactics board",
         "No boards from Brenvik Board on this computer yet. Choose a board file sent from another computer, or save "
         "a board in Brenvik Board first.",
         {"Add", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Alert alert(nullptr, QString::fromUtf8(c.message), QString::fromUtf8(c.informative), c.buttons);
        alert.show();
        // Layout requests are posted events, and laying out an outer widget can post more for the
        // widgets inside it. Several passes let the sizes settle before they are measured.
        for (int level = 0; level < 10; ++level) {
            QApplication::processEvents();
        }
        for (QLabel* label : alert.findChildren<QLabel*>()) {
            const QRectF room = label->contentsRect();
            // The text is measured under the label's own rules. A label that does not wrap is
            // measured on one line, so text too long for it shows up as too wide instead of being
            // wrapped by the measurement. The 0.5 below absorbs fractional metrics against
            // whole-pixel widgets.
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRectF needed = QFontMetricsF(label->font(), label).boundingRect(room, flags, label->text());
            EXPECT_LE(needed.height(), room.height() + 0.5) << label->text().toStdString();
            EXPECT_LE(needed.width(), room.width() + 0.5) << label->text().toStdString();
            EXPECT_TRUE(alert.rect().contains(label->geometry()));
        }
    }
}

TEST(Alert, IsDrawnInTheDarkLookUnderAShortTitleAndReturnPressesTheFirstButton)
{
    const QString message = QStringLiteral("Choose where to save the clips (a USB stick or shared folder)");
    Alert alert(nullptr, message, QStringLiteral("Your pauses and drawings will be lost if you don't save them."),
                {"Save", "Cancel", "Don't Save"});
    // The sentence is inside; the title bar only names the program.
    EXPECT_EQ(alert.windowTitle(), QGuiApplication::applicationDisplayName());
    // Every button is one of the program's own, the first in the accent.
    const QList<QAbstractButton*> buttons = alert.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (QAbstractButton* button : buttons) {
        auto* own = qobject_cast<Button*>(button);
        ASSERT_NE(own, nullptr) << button->metaObject()->className();
        EXPECT_EQ(own->kind(), own->text() == "Save" ? Button::Kind::primary : Button::Kind::normal);
    }
    // -2 stands for "nothing reported yet". It cannot be mistaken for a button's index or for -1,
    // which the alert reports for Escape.
    int pressed = -2;
    alert.present([&pressed](int index) { pressed = index; });
    QTest::keyClick(&alert, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);
}

TEST(Alert, TheKeyboardReachesEveryButton)
{
    const QStringList buttons{"Save", "Cancel", "Don't Save"};
    const struct {
        const char* keys;
        std::vector<QKeyCombination> typed;
        int pressed;
    } cases[] = {
        {"Return", {Qt::Key_Return}, 0},
        {"Space starts on the default", {Qt::Key_Space}, 0},
        {"Escape", {Qt::Key_Escape}, -1},
        {"Tab to the left end, Space", {Qt::Key_Tab, Qt::Key_Space}, 2},
        {"Tab twice, Space", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, 1},
        {"Tab round to the default, Space", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, 0},
        {"Shift+Tab, Space", {Qt::ShiftModifier | Qt::Key_Tab, Qt::Key_Space}, 1},
        {"Tab, Return presses the default", {Qt::Key_Tab, Qt::Key_Return}, 0},
        {"Tab, Escape", {Qt::Key_Tab, Qt::Key_Escape}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto* alert =
            new Alert(nullptr, QStringLiteral("Save changes to this project?"),
                      QStringLiteral("Your pauses and drawings will be lost if you don't save them."), buttons);
        // Empty until the callback runs, so an alert that never ended differs from one that ended
        // with -1, and the comparison below fails for it.
        std::optional<int> pressed;
        alert->present([&pressed](int index) { pressed = index; });
        // Until the alert is the active window there may be no focus widget to type into. The
        // focus is then looked up again for each key, because Tab moves it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(alert));
        for (const QKeyCombination key : c.typed) {
            // Delivered as typed: to whatever has the keyboard.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            ASSERT_TRUE(focus == alert || alert->isAncestorOf(focus));
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        }
        EXPECT_EQ(pressed, c.pressed);
        // The alert deletes itself once it has ended.
        const QPointer<Alert> gone = alert;
        EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }));
    }
}

TEST(Alert, TheButtonWithTheKeyboardShowsIt)
{
    Alert alert(nullptr, QStringLiteral("Take this clip out of the project?"), QStringLiteral("Its freezes go too."),
                {"Remove", "Cancel"});
    alert.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));
    const auto faces = [&] {
        std::vector<QImage> shown;
        for (Button* button : alert.findChildren<Button*>()) shown.push_back(button->grab().toImage());
        return shown;
    };
    const std::vector<QImage> before = faces();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const std::vector<QImage> after = faces();
    // Guards the indices used below. With two buttons, one Tab takes the keyboard from the first
    // to the other, so neither picture may stay the same.
    ASSERT_EQ(after.size(), 2u);
    // Both change: one gains the ring, the other loses it.
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
}

TEST(OpenPanel, ShowsItsInstructionsInThePanel)
{
    const QString message =
        QStringLiteral("Choose a board saved by Brenvik Board (a .json file, e.g. sent from another "
                       "computer)");
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Cancelling reports an empty string. Starting from a different text shows that the callback
    // really ran, and that `chosen` was not simply empty all along.
    QString chosen = QStringLiteral("not yet");
    OpenPanel::show(&window, message, OpenPanel::boards(), [&chosen](const QString& file) { chosen = file; });
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    for (int level = 0; level < 10; ++level) {
        QApplication::processEvents();
    }
    QLabel* shown = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        // The dialog has labels of its own, so the instructions are found by their text, and a
        // hidden label with that text does not count.
        if (label->text() == message && label->isVisible()) shown = label;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(panel->windowTitle(), QGuiApplication::applicationDisplayName());
    const QRectF room = shown->contentsRect();
    const QRectF needed =
        QFontMetricsF(shown->font(), shown).boundingRect(room, int(shown->alignment()) | Qt::TextWordWrap, message);
    EXPECT_LE(needed.height(), room.height() + 0.5);
    // The label may sit several widgets deep, where its geometry is relative to its direct parent.
    // Its corner is mapped to the panel first, so that both rectangles use the same coordinates.
    EXPECT_TRUE(panel->rect().contains(QRect(shown->mapTo(panel, QPoint(0, 0)), shown->size())));
    panel->reject();
    QApplication::processEvents();
    EXPECT_EQ(chosen, QString());
}
