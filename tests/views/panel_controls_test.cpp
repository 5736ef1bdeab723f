// Every control of the side panel, operated with the mouse and the keyboard as
// a coach does, changes the one thing its title names in the document, and the
// panel then shows what was stored.
#include "panel_fixture.h"

#include "support/operate.h"
#include "views/controls/button.h"
#include "views/controls/colour_button.h"
#include "views/controls/label_field.h"
#include "views/controls/scaled_slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>

#include <functional>

#include <gtest/gtest.h>

using panel::Panel;
using Tab = Inspector::Tab;

namespace {

// The panel at full height in a shown window, on the tab given.
void showTab(Panel& p, Tab tab)
{
    // The window and the panel get the same generous height, so that the rows have room to be laid
    // out and can be reached by the mouse. The tab is chosen before events settle, so the
    // positions the tests click on are those of that tab.
    p.window->resize(290, 2400);
    p.inspector->setGeometry(0, 0, 290, 2400);
    p.window->show();
    p.inspector->show(tab);
    operate::settle();
}

// The button of a row titled `title`; it fails the test when there is none.
Button* titled(const std::vector<Button*>& buttons, const QString& title)
{
    for (Button* button : buttons) {
        if (button->text() == title) return button;
    }
    // ADD_FAILURE() records the failure but does not stop the test, so a button still has to be
    // returned. The first one serves, which means the list given must not be empty.
    ADD_FAILURE() << "no button titled " << title.toStdString();
    return buttons.front();
}

// The rows a list shows now, in order (rows of an earlier refresh may wait
// to be deleted).
std::vector<Button*> rowsOf(QWidget* list)
{
    std::vector<Button*> rows;
    // The rows are read from the layout and not with findChildren(), because a row waiting to be
    // deleted can still be a child of the list. Layout items that hold no widget, or a widget of
    // another class, fail the cast and are passed over.
    for (int i = 0; i < list->layout()->count(); ++i) {
        if (auto* row = qobject_cast<Button*>(list->layout()->itemAt(i)->widget())) rows.push_back(row);
    }
    return rows;
}

// The swatch of a row that shows `colour`.
Button* showing(QWidget* row, const char* colour)
{
    // Buttons without a swatch are passed over before the swatch is read. The colours are compared
    // as QColor values, so the spelling of the hex digits does not matter. As in titled(), a miss
    // is recorded as a failure and the first button is returned, so the row needs at least one.
    for (Button* button : row->findChildren<Button*>()) {
        if (button->swatch() && *button->swatch() == QColor(colour)) return button;
    }
    ADD_FAILURE() << "no swatch shows " << colour;
    return row->findChildren<Button*>().front();
}

// Drags a slider's knob to the place of `value` on its groove.
void slideTo(ScaledSlider* slider, double value)
{
    // Turns a value in the slider's own units into a fraction of its groove: on a slider from 0 to
    // 20, the value 5 lies at 0.25. The drag ends on a whole pixel, so the stored value can be
    // slightly off, and the cases compare it with a tolerance.
    operate::slide(slider, (value - slider->minimum()) / (slider->maximum() - slider->minimum()));
}

// Builds a drawing with its points on a slanting line: (0.3, 0.5), (0.4, 0.55), (0.5, 0.6) and so
// on, as fractions of the picture. `with` runs last and can override anything set before it. The
// colour #ffe14d is relied on by the cases that check that the main colour stayed as it was.
Drawing make(Kind kind, std::size_t points, const std::function<void(Drawing&)>& with = {})
{
    Drawing d(kind, "#ffe14d", {});
    for (std::size_t i = 0; i < points; ++i) d.points.push_back({0.3 + 0.1 * double(i), 0.5 + 0.05 * double(i)});
    if (with) with(d);
    return d;
}

// The rows of the Drawings tab show the stored values of the selected drawing.
void showsDrawing(const Inspector& in, const Drawing& d)
{
    // Controls that do not apply to the drawing's kind are hidden, and what they show is not
    // compared. isHidden() tells whether the widget itself was hidden, whereas isVisible() would
    // also be false when just a parent is not shown.
    const auto hidden = [](const QWidget* view) { return view->isHidden(); };
    if (!hidden(in.behindCheck)) {
        EXPECT_EQ(in.behindCheck->isChecked(), d.behind);
    }
    if (!hidden(in.togetherCheck)) {
        EXPECT_EQ(in.togetherCheck->isChecked(), d.together);
    }
    if (!hidden(in.arrowCheck)) {
        EXPECT_EQ(in.arrowCheck->isChecked(), d.showArrow);
    }
    if (!hidden(in.playCheck)) {
        EXPECT_EQ(in.playCheck->isChecked(), d.boardPlay);
    }
    if (d.kind == Kind::inset) {
        // A negative stay means that the board reaches to that end of the clip. The checkbox must
        // be ticked for exactly those values, so -1 ticks it while 0 and 3 do not.
        EXPECT_EQ(in.fromStart->isChecked(), d.stayBefore < 0);
        EXPECT_EQ(in.toEnd->isChecked(), d.stayAfter < 0);
    }
    if (!hidden(in.lineRow)) {
        // The two buttons are one choice between opposites, so exactly one of them is lit.
        EXPECT_EQ(in.straightButton->state(), d.straight);
        EXPECT_EQ(in.drawnButton->state(), !d.straight);
    }
    if (!hidden(in.boxRow)) {
        for (Button* box : in.boxButtons) {
            const QString title = box->text();
            // Maps a button's title to the value stored for it: "Auto" to the empty string,
            // "Second" to "secondary", and the others to their title in lower case, such as "Dark"
            // to "dark". A box colour picked freely, such as "#123456", equals none of these, so
            // all the box buttons must then be unlit.
            const std::string id = title == "Auto" ? ""
                : title == "Second"                ? "secondary"
                                                   : title.toLower().toStdString();
            EXPECT_EQ(box->state(), d.box == id) << title.toStdString();
        }
        EXPECT_EQ(in.inkAuto->state(), d.textColor.empty());
    }
    if (!hidden(in.swatches)) {
        // QColor::name() gives "#rrggbb" in lower case, so a stored colour lights its swatch only
        // when it is written that way. After a free choice such as "#204060", a swatch of any
        // other colour must be off. A button without a swatch is left out.
        for (Button* swatch : in.swatches->findChildren<Button*>()) {
            if (swatch->swatch()) {
                EXPECT_EQ(swatch->state(), swatch->swatch()->name().toStdString() == d.color);
            }
        }
    }
    if (!hidden(in.ringRow)) {
        // The popup's data is compared, not its visible text, because the two differ: "Look
        // default" stands for an empty ring style.
        EXPECT_EQ(in.ringPopup->currentData().toString().toStdString(), d.ringStyle);
    }
}

// A small board with a title and three empty steps, so that an inset has a board to show and steps
// to play through.
const char* const board = R"({"title":"Press","steps":[{},{},{}]})";

} // namespace

// The drawing under test is the second of its freeze, picked by a click on
// its row in the list, so every row for a later drawing shows.
TEST(PanelControls, EachControlOfTheSelectedDrawingStoresWhatItsTitleSays)
{
    using namespace operate;
    struct Case {
        const char* what;
        // The subject starts with a value other than the one its case expects. A case that sets
        // the default again, such as "Box: Auto", first gives the drawing "dark"; otherwise the
        // check would pass without the control having done anything.
        Drawing subject;
        std::function<void(Inspector&)> act;
        std::function<void(const Drawing&, const Inspector&)> check;
    };
    // An inset needs a board, so it is filled in first and `more` is applied after it. Both
    // lambdas hold references, which is enough because make() calls them before it returns.
    const auto inset = [](const std::function<void(Drawing&)>& more = {}) {
        return make(Kind::inset, 1, [&](Drawing& d) {
            d.board = board;
            if (more) more(d);
        });
    };
    // The same rounding as the panel's labels: 0.5 reads "50%" and 1.5 reads "150%".
    const auto percent = [](double v) { return QString::number(std::round(v * 100)) + "%"; };
    const Case cases[] = {
        {"the label typed", make(Kind::ring, 1),
         [](Inspector& in) {
             // The field needs the keyboard before keys are sent to it. Four letters are typed,
             // yet the loop below expects one new undo step, so typing in the field has to be
             // gathered into a single step.
             in.textField->setFocus();
             QTest::keyClicks(in.textField, "Nine");
         },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.text, "Nine"); }},
        {"Font: the next one", make(Kind::text, 1), [](Inspector& in) { chooseNext(beside<QComboBox>(&in, "Font")); },
         [](const Drawing& d, const Inspector& in) {
             // No font is named here. What was stored is compared with the data of the entry the
             // popup now shows, so the case does not depend on which font comes next in the list.
             EXPECT_FALSE(d.font.empty());
             EXPECT_EQ(QString::fromStdString(d.font), in.fontPopup->currentData().toString());
             EXPECT_EQ(in.editor.labelFont(), d.font); // the next label takes it too
         }},
        {"Text size", make(Kind::text, 1), [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Text size"), 2); },
         [&](const Drawing& d, const Inspector& in) {
             // The drag may store anything from 1.949 to 2.051. The label is therefore checked
             // against the number that was stored, not against a fixed "200%".
             EXPECT_NEAR(d.textSize, 2, 0.051);
             EXPECT_EQ(in.textSizeLabel->text(), percent(d.textSize));
         }},
        {"Box: Dark", make(Kind::ring, 1), [](Inspector& in) { click(beside<Button>(&in, "Box", "Dark")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.box, "dark"); }},
        {"Box: Primary", make(Kind::ring, 1), [](Inspector& in) { click(beside<Button>(&in, "Box", "Primary")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.box, "primary"); }},
        {"Box: Second", make(Kind::ring, 1, [](Drawing& d) { d.color2 = "#ffffff"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Box", "Second")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.box, "secondary"); }},
        {"Box: Auto", make(Kind::ring, 1, [](Drawing& d) { d.box = "dark"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Box", "Auto")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.box, ""); }},
        {"Box: any colour", make(Kind::ring, 1),
         [](Inspector& in) { pickColour(beside<ColourButton>(&in, "Any colour"), QColor(0x12, 0x34, 0x56)); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.box, "#123456"); }},
        {"Text colour: Auto", make(Kind::ring, 1, [](Drawing& d) { d.textColor = "#123456"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Text colour", "Auto")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.textColor, ""); }},
        {"Text colour: any", make(Kind::ring, 1),
         [](Inspector& in) { pickColour(beside<ColourButton>(&in, "Text colour"), QColor(0x65, 0x43, 0x21)); },
         [](const Drawing& d, const Inspector&) {
             // The two colour wells sit in the same tab but write to different fields. The
             // drawing's own colour must still be the one make() gave it.
             EXPECT_EQ(d.textColor, "#654321");
             EXPECT_EQ(d.color, "#ffe14d");
         }},
        {"Box opacity", make(Kind::ring, 1),
         [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Box opacity"), 0.5); },
         [&](const Drawing& d, const Inspector& in) {
             // The box behind the label and the shading of a zone have separate opacities. This
             // case checks that the shading stays at 1, and the "Shading" case checks the reverse.
             EXPECT_NEAR(d.boxOpacity, 0.5, 0.051);
             EXPECT_DOUBLE_EQ(d.fillOpacity, 1);
             EXPECT_EQ(in.opacityLabel->text(), percent(d.boxOpacity));
         }},
        {"Reset tag position",
         make(Kind::ring, 1,
              [](Drawing& d) {
                  // The tag is moved away from its place first, so that there is something to
                  // reset; the check then wants exactly (0, 0).
                  d.labelOffset = {0.05, -0.02};
              }),
         [](Inspector& in) { click(named<Button>(&in, "Reset tag position")); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_EQ(d.labelOffset, (Pt{0, 0}));
         }},
        {"Ring: Dashed", make(Kind::ring, 1), [](Inspector& in) { choose(beside<QComboBox>(&in, "Ring"), "Dashed"); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.ringStyle, "dashed"); }},
        {"Ring: Look default", make(Kind::spotlight, 1, [](Drawing& d) { d.ringStyle = "disc"; }),
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Ring"), "Look default"); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.ringStyle, ""); }},
        {"Size", make(Kind::ring, 1), [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Size"), 2); },
         [](const Drawing& d, const Inspector&) {
             // "Size" and "Text size" are separate scales, and changing the first must leave the
             // second at 1.
             EXPECT_NEAR(d.size, 2, 0.03);
             EXPECT_DOUBLE_EQ(d.textSize, 1);
         }},
        {"Line: Straight", make(Kind::arrow, 3), [](Inspector& in) { click(beside<Button>(&in, "Line", "Straight")); },
         [](const Drawing& d, const Inspector& in) {
             EXPECT_TRUE(d.straight);
             EXPECT_TRUE(in.editor.straightArrows()); // and the next arrow
         }},
        {"Line: As drawn", make(Kind::run, 3, [](Drawing& d) { d.straight = true; }),
         [](Inspector& in) { click(beside<Button>(&in, "Line", "As drawn")); },
         [](const Drawing& d, const Inspector&) { EXPECT_FALSE(d.straight); }},
        {"Shape: Oval", make(Kind::zone, 2), [](Inspector& in) { click(beside<Button>(&in, "Shape", "Oval")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.style, "oval"); }},
        {"Look: Line", make(Kind::chain, 3), [](Inspector& in) { click(beside<Button>(&in, "Look", "Line")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.style, "line"); }},
        {"Look: Area", make(Kind::chain, 3), [](Inspector& in) { click(beside<Button>(&in, "Look", "Area")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.style, "area"); }},
        {"Look: Glow", make(Kind::highlight, 1, [](Drawing& d) { d.style = "dim"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Look", "Glow")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.style, "glow"); }},
        {"Look: 3D", make(Kind::pitchText, 1, [](Drawing& d) { d.style = "flat"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Look", "3D")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.style, "standing"); }},
        {"Look: Ghost", make(Kind::moved, 2, [](Drawing& d) { d.style = "move"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Look", "Ghost")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.style, "ghost"); }},
        {"Fill: Stripes", make(Kind::zone, 2), [](Inspector& in) { click(beside<Button>(&in, "Fill", "Stripes")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.fill, "stripes"); }},
        {"Fill: None", make(Kind::zone, 2), [](Inspector& in) { click(beside<Button>(&in, "Fill", "None")); },
         [](const Drawing& d, const Inspector&) {
             // Removing the fill leaves the edge alone, so a zone can be drawn as an outline.
             EXPECT_EQ(d.fill, "none");
             EXPECT_EQ(d.edge, "");
         }},
        {"Fill: Solid", make(Kind::zone, 2), [](Inspector& in) { click(beside<Button>(&in, "Fill", "Solid")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.fill, "solid"); }},
        {"Shading", make(Kind::zone, 2), [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Shading"), 1.5); },
         [&](const Drawing& d, const Inspector& in) {
             EXPECT_NEAR(d.fillOpacity, 1.5, 0.051);
             EXPECT_DOUBLE_EQ(d.boxOpacity, 1);
             EXPECT_EQ(in.shadeLabel->text(), percent(d.fillOpacity));
         }},
        {"Edge: Dashed", make(Kind::zone, 2), [](Inspector& in) { click(beside<Button>(&in, "Edge", "Dashed")); },
         [](const Drawing& d, const Inspector&) {
             // The edge and the fill store "solid" differently. A solid edge is the empty string,
             // as the "Edge: Solid" case shows, while a solid fill is stored as "solid" and an
             // empty fill is the untouched default.
             EXPECT_EQ(d.edge, "dashed");
             EXPECT_EQ(d.fill, "");
         }},
        {"Edge: None", make(Kind::zone, 2), [](Inspector& in) { click(beside<Button>(&in, "Edge", "None")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.edge, "none"); }},
        {"Edge: Solid", make(Kind::zone, 2, [](Drawing& d) { d.edge = "dashed"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Edge", "Solid")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.edge, ""); }},
        {"Turn", make(Kind::zone, 2), [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Turn"), 45); },
         [](const Drawing& d, const Inspector& in) {
             EXPECT_NEAR(d.angle, 45, 3.1);
             EXPECT_EQ(in.angleLabel->text(), QString::number(d.angle) + "°");
         }},
        {"Direction", make(Kind::pitchText, 1),
         [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Direction"), -90); },
         [](const Drawing& d, const Inspector&) {
             // The direction moves in steps of 5, so -95, -90 and -85 pass, whereas -88 leaves a
             // remainder of -3 and fails.
             EXPECT_NEAR(d.angle, -90, 5);
             EXPECT_DOUBLE_EQ(std::fmod(d.angle, 5), 0);
         }},
        {"Height of an arrow", make(Kind::arrow, 2),
         [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Height"), 10); },
         [](const Drawing& d, const Inspector& in) {
             EXPECT_NEAR(d.height, 10, 1);
             EXPECT_EQ(in.heightLabel->text(), QString::number(d.height) + " m");
         }},
        {"Height of a wall", make(Kind::chain, 3), [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Wall"), 4); },
         [](const Drawing& d, const Inspector& in) {
             // An arrow and a wall share the field `height` and the same label, but the text
             // differs. A wall is shown with one decimal, so 4 reads "4.0 m", while an arrow's 10
             // reads "10 m".
             EXPECT_NEAR(d.height, 4, 0.5);
             EXPECT_EQ(in.heightLabel->text(), QString::asprintf("%.1f m", d.height));
         }},
        {"a colour swatch", make(Kind::ring, 1), [](Inspector& in) { click(showing(in.swatches, "#3fa9ff")); },
         [](const Drawing& d, const Inspector&) {
             // Picking a main colour must not fill in a second one, and the second-colour cases
             // below check that the main colour stays.
             EXPECT_EQ(d.color, "#3fa9ff");
             EXPECT_EQ(d.color2, "");
         }},
        {"any colour", make(Kind::ring, 1), [](Inspector& in) { pickColour(in.colourWell, QColor(0x20, 0x40, 0x60)); },
         [](const Drawing& d, const Inspector& in) {
             EXPECT_EQ(d.color, "#204060");
             EXPECT_EQ(in.editor.color(), "#204060"); // and the next drawing
         }},
        {"Second colour: a swatch", make(Kind::ring, 1), [](Inspector& in) { click(showing(in.swatches2, "#ff4d4d")); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_EQ(d.color2, "#ff4d4d");
             EXPECT_EQ(d.color, "#ffe14d");
         }},
        {"Second colour: None", make(Kind::zone, 2, [](Drawing& d) { d.color2 = "#ffffff"; }),
         [](Inspector& in) { click(beside<Button>(&in, "Second colour", "None")); },
         [](const Drawing& d, const Inspector&) { EXPECT_EQ(d.color2, ""); }},
        {"Second colour: any", make(Kind::ring, 1),
         [](Inspector& in) { pickColour(beside<ColourButton>(&in, "Second colour"), QColor(0xab, 0xcd, 0xef)); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_EQ(d.color2, "#abcdef");
             EXPECT_EQ(d.color, "#ffe14d");
         }},
        {"Corner ↖", inset(), [](Inspector& in) { click(beside<Button>(&in, "Corner", "↖")); },
         [](const Drawing& d, const Inspector&) {
             // The inset starts at (0.3, 0.5), the first point make() gives. The limits of the
             // four corner cases are set so that both coordinates have to change: x from 0.3 to
             // below 0.1 or above 0.5, and y from 0.5 to below 0.1 or above 0.5. A button that
             // moved it along one axis alone would fail.
             ASSERT_EQ(d.points.size(), 1u);
             EXPECT_LT(d.points[0].x, 0.1);
             EXPECT_LT(d.points[0].y, 0.1);
         }},
        {"Corner ↗", inset(), [](Inspector& in) { click(beside<Button>(&in, "Corner", "↗")); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_GT(d.points.at(0).x, 0.5);
             EXPECT_LT(d.points.at(0).y, 0.1);
         }},
        {"Corner ↙", inset(), [](Inspector& in) { click(beside<Button>(&in, "Corner", "↙")); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_LT(d.points.at(0).x, 0.1);
             EXPECT_GT(d.points.at(0).y, 0.5);
         }},
        {"Corner ↘", inset(), [](Inspector& in) { click(beside<Button>(&in, "Corner", "↘")); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_GT(d.points.at(0).x, 0.5);
             EXPECT_GT(d.points.at(0).y, 0.5);
         }},
        {"Play through its steps", inset(),
         [](Inspector& in) { click(named<QCheckBox>(&in, "Play through its steps")); },
         [](const Drawing& d, const Inspector&) { EXPECT_TRUE(d.boardPlay); }},
        {"Before", inset(), [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Before"), 5); },
         [](const Drawing& d, const Inspector& in) {
             // The two sides are independent: setting one must leave the other at 0, which its
             // label shows as "Off". The number shown is the one stored, since the drag can land
             // up to 1 second from 5.
             EXPECT_NEAR(d.stayBefore, 5, 1);
             EXPECT_DOUBLE_EQ(d.stayAfter, 0);
             EXPECT_EQ(in.beforeLabel->text(), QString::number(d.stayBefore) + " s");
             EXPECT_EQ(in.afterLabel->text(), "Off");
         }},
        {"After", inset(), [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "After"), 8); },
         [](const Drawing& d, const Inspector& in) {
             EXPECT_NEAR(d.stayAfter, 8, 1);
             EXPECT_DOUBLE_EQ(d.stayBefore, 0);
             EXPECT_EQ(in.afterLabel->text(), QString::number(d.stayAfter) + " s");
             EXPECT_EQ(in.beforeLabel->text(), "Off");
         }},
        {"From the start of the clip", inset(),
         [](Inspector& in) { click(named<QCheckBox>(&in, "From the start of the clip")); },
         [](const Drawing& d, const Inspector& in) {
             // -1 stands for the start of the clip. A length has no meaning then, so the "Before"
             // slider is disabled, while the slider for the other side must stay usable.
             EXPECT_DOUBLE_EQ(d.stayBefore, -1);
             EXPECT_DOUBLE_EQ(d.stayAfter, 0);
             EXPECT_EQ(in.beforeLabel->text(), "From start");
             EXPECT_FALSE(in.beforeSlider->isEnabled());
             EXPECT_TRUE(in.afterSlider->isEnabled());
         }},
        {"Until the end of the clip", inset([](Drawing& d) { d.stayBefore = 3; }),
         [](Inspector& in) { click(named<QCheckBox>(&in, "Until the end of the clip")); },
         [](const Drawing& d, const Inspector& in) {
             // The inset starts with 3 seconds before the freeze, to show that ticking the box for
             // the end keeps a length already set on the other side.
             EXPECT_DOUBLE_EQ(d.stayAfter, -1);
             EXPECT_DOUBLE_EQ(d.stayBefore, 3);
             EXPECT_EQ(in.afterLabel->text(), "To the end");
             EXPECT_FALSE(in.afterSlider->isEnabled());
         }},
        {"Path arrow from where they were", make(Kind::moved, 2),
         [](Inspector& in) { click(named<QCheckBox>(&in, "Path arrow from where they were")); },
         [](const Drawing& d, const Inspector&) {
             // The path arrow is on in a new drawing, so one click turns it off. `behind` also
             // starts on and `together` starts off, which is why the click gives false in this
             // case and the next, but true in the one after.
             EXPECT_FALSE(d.showArrow);
             EXPECT_FALSE(d.together);
         }},
        {"Players in front of it", make(Kind::zone, 2),
         [](Inspector& in) { click(named<QCheckBox>(&in, "Players in front of it")); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_FALSE(d.behind);
             EXPECT_TRUE(d.showArrow);
         }},
        {"Appears with the one before", make(Kind::arrow, 2),
         [](Inspector& in) { click(named<QCheckBox>(&in, "Appears with the one before")); },
         [](const Drawing& d, const Inspector&) {
             EXPECT_TRUE(d.together);
             EXPECT_TRUE(d.behind);
         }},
    };
    // One panel serves all the cases. Each round puts both drawings back, so a change made by one
    // case does not reach the next.
    Panel p;
    const Drawing first = make(Kind::ring, 1);
    p.openWithPause();
    showTab(p, Tab::drawings);
    Inspector& in = *p.inspector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection is cleared before the drawings are replaced, so the editor does not keep
        // pointing at the previous case's subject, and the click below has to make the selection
        // itself.
        p.editor->setSelected(std::nullopt);
        // Both drawings are put in as copies that keep their ids, so the subject can be recognised
        // later by c.subject.id.
        p.editor->mutate(std::nullopt, [&](Project& project) { project.pauses.at(0).drawings = {first, c.subject}; });
        settle();
        // The subject's row in the list, clicked.
        const std::vector<Button*> rows = rowsOf(in.list);
        // rows[1] is read next, so the test stops here if the list has not been rebuilt to two
        // rows.
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_TRUE(rows[1]->text().startsWith("2."));
        click(rows[1]);
        ASSERT_EQ(p.editor->selected(), c.subject.id);
        EXPECT_FALSE(rows[0]->state());
        EXPECT_TRUE(rows[1]->state()); // only the clicked row is lit
        // Counted after the set-up and the click on the row, so that the difference at the end
        // belongs to the control alone.
        const std::size_t steps = p.undoSteps();
        c.act(in);
        const Drawing& d = p.drawing(1);
        // The drawing is read again after the act. If the control had replaced or reordered the
        // drawings, the checks would be looking at the wrong one, so the case stops.
        ASSERT_EQ(d.id, c.subject.id);
        c.check(d, in);
        showsDrawing(in, d);
        EXPECT_EQ(p.drawing(0), first); // the other drawing is untouched
        // Exactly one step: a whole slider drag or a typed word must be undone at once, and a
        // control that stored nothing would leave the count unchanged.
        EXPECT_EQ(p.undoSteps(), steps + 1);
    }
}

// The Clip, Freeze and Pitch tabs on one open clip: each case sets what it
// starts from, operates one control and reads the document.
TEST(PanelControls, EachControlOfTheClipFreezeAndPitchTabsStoresWhatItsTitleSays)
{
    using namespace operate;
    Panel p;
    p.openWithPause();
    // A copy of the freeze as it was opened. The helpers below build from it again and again, so
    // it must not be a reference into a document that the cases change.
    const Pause pause = p.pause();
    const auto logo = p.folder / "crest.png";
    QImage crest(16, 16, QImage::Format_ARGB32);
    // The logo is a real picture on disk, so that the project has an existing file to refer to
    // when the logo cases run.
    crest.fill(Qt::blue);
    ASSERT_TRUE(crest.save(QString::fromStdString(logo.string())));
    // Returns an action to be run later, when its case comes up, not now while the table is built.
    // `change` is therefore captured by value, because the lambda passed in is gone by then.
    const auto set = [&](const std::function<void(Project&)>& change) {
        return [&p, change] { p.editor->mutate(std::nullopt, change); };
    };
    const auto setPause = [&](const std::function<void(Pause&)>& change) {
        // Replaces all the freezes with one fresh copy of the original, so a case that deleted the
        // freeze or changed its pitch leaves no trace in the next one that uses this helper.
        // Settings of the project itself are not restored.
        return set([&pause, change](Project& project) {
            Pause fresh = pause;
            change(fresh);
            project.pauses = {fresh};
        });
    };
    const auto plain = setPause([](Pause&) {});
    struct Case {
        const char* what;
        Tab tab;
        // Prepares the starting point. The cases share one editor, and a new freeze does not
        // switch off its modes, so some cases also turn off a mode that an earlier one left on.
        std::function<void()> from;
        std::function<void(Inspector&)> act;
        std::function<void(const Project&, const Editor&, const Inspector&)> check;
    };
    const Case cases[] = {
        {"Look: Classic", Tab::clip, set([](Project& pr) { pr.look = "broadcast"; }),
         [](Inspector& in) { click(named<Button>(&in, "Classic")); },
         [](const Project& pr, const Editor&, const Inspector&) { EXPECT_EQ(pr.look, "classic"); }},
        {"Look: Broadcast", Tab::clip, set([](Project& pr) { pr.look = "classic"; }),
         [](Inspector& in) { click(named<Button>(&in, "Broadcast")); },
         [](const Project& pr, const Editor&, const Inspector&) { EXPECT_EQ(pr.look, "broadcast"); }},
        {"Keep the clip's sound", Tab::clip, set([](Project& pr) { pr.keepSound = true; }),
         [](Inspector& in) { click(named<QCheckBox>(&in, "Keep the clip's sound")); },
         [](const Project& pr, const Editor&, const Inspector&) {
             // The sound starts on, so one click turns it off. `slowIn` belongs to the other
             // checkbox of the tab and must still be off.
             EXPECT_FALSE(pr.keepSound);
             EXPECT_FALSE(pr.slowIn);
         }},
        {"Background: Blur", Tab::clip, set([](Project& pr) { pr.freezeBackground = "none"; }),
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Background"), "Blur"); },
         [](const Project& pr, const Editor&, const Inspector&) {
             EXPECT_EQ(pr.freezeBackground, "blur");
             EXPECT_EQ(pr.freezeIn, "none");
         }},
        {"Background: Darken", Tab::clip, set([](Project& pr) { pr.freezeBackground = "none"; }),
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Background"), "Darken"); },
         [](const Project& pr, const Editor&, const Inspector&) { EXPECT_EQ(pr.freezeBackground, "darken"); }},
        {"Freeze in: Flash", Tab::clip, set([](Project& pr) { pr.freezeIn = "none"; }),
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Freeze in"), "Flash"); },
         [](const Project& pr, const Editor&, const Inspector&) {
             EXPECT_EQ(pr.freezeIn, "flash");
             // "darken" was left by the case before this one, because set() changes only the
             // fields it names. This check therefore depends on the order of the table.
             EXPECT_EQ(pr.freezeBackground, "darken");
         }},
        {"Freeze in: Logo wipe", Tab::clip, set([](Project& pr) { pr.freezeIn = "none"; }),
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Freeze in"), "Logo wipe"); },
         [](const Project& pr, const Editor&, const Inspector&) { EXPECT_EQ(pr.freezeIn, "wipe"); }},
        {"Slow down into each freeze", Tab::clip, set([](Project& pr) { pr.slowIn = false; }),
         [](Inspector& in) { click(named<QCheckBox>(&in, "Slow down into each freeze")); },
         [](const Project& pr, const Editor&, const Inspector&) {
             EXPECT_TRUE(pr.slowIn);
             // The sound is still off from the "Keep the clip's sound" case, so moving or removing
             // that case changes what is expected here.
             EXPECT_FALSE(pr.keepSound);
         }},
        {"Logo: Bottom left", Tab::clip, set([logo](Project& pr) {
             // A corner needs a logo to place, so the file made above is set together with a
             // corner other than the one chosen. The "Logo: Off" case relies on this file still
             // being set: switching the logo off changes the corner and keeps the file.
             pr.logo = logo.string();
             pr.logoCorner = "tr";
         }),
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Logo"), "Bottom left"); },
         [](const Project& pr, const Editor&, const Inspector&) { EXPECT_EQ(pr.logoCorner, "bl"); }},
        {"Logo: Off", Tab::clip, set([](Project& pr) { pr.logoCorner = "br"; }),
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Logo"), "Off"); },
         [](const Project& pr, const Editor&, const Inspector&) {
             EXPECT_EQ(pr.logoCorner, "off");
             EXPECT_FALSE(pr.logo.empty());
         }},
        {"Freeze for", Tab::freeze, plain, [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Freeze for"), 10); },
         [](const Project& pr, const Editor&, const Inspector& in) {
             // The zoom must stay at 1 here, and the next case wants the duration to stay at 4, so
             // the two sliders cannot have been swapped.
             EXPECT_NEAR(pr.pauses.at(0).duration, 10, 1);
             EXPECT_DOUBLE_EQ(pr.pauses.at(0).zoom, 1);
             EXPECT_EQ(in.durationLabel->text(), QString::number(pr.pauses.at(0).duration) + " s");
         }},
        {"Zoom", Tab::freeze, plain, [](Inspector& in) { slideTo(beside<ScaledSlider>(&in, "Zoom"), 2); },
         [](const Project& pr, const Editor&, const Inspector& in) {
             EXPECT_NEAR(pr.pauses.at(0).zoom, 2, 0.11);
             EXPECT_DOUBLE_EQ(pr.pauses.at(0).duration, 4);
             EXPECT_EQ(in.zoomLabel->text(), QString::asprintf("×%.1f", pr.pauses.at(0).zoom));
         }},
        {"Zoom: Choose spot", Tab::freeze, plain, [](Inspector& in) { click(named<Button>(&in, "Choose spot")); },
         [](const Project&, const Editor& e, const Inspector& in) {
             // Choosing a spot is a mode of the editor and not a value in the document, so the
             // check asks the editor and the button's lit state.
             EXPECT_TRUE(e.pickingZoom());
             EXPECT_TRUE(in.zoomSpot->state());
         }},
        {"Flip to tactics view", Tab::freeze,
         [&] {
             // The previous case left the picking mode on. It is switched off before the fresh
             // freeze goes in, so the tactics checkbox is tested outside that mode.
             p.editor->setPickingZoom(false);
             plain();
         },
         [](Inspector& in) { click(named<QCheckBox>(&in, "Flip to tactics view")); },
         [](const Project& pr, const Editor&, const Inspector&) { EXPECT_TRUE(pr.pauses.at(0).tactics); }},
        {"Tactics: Show it", Tab::freeze, setPause([](Pause& pa) { pa.tactics = true; }),
         [](Inspector& in) { click(named<Button>(&in, "Show it")); },
         [](const Project&, const Editor& e, const Inspector&) { EXPECT_TRUE(e.showTactics()); }},
        {"Stay on pitch: 2 s", Tab::freeze,
         [&] {
             p.editor->setShowTactics(false);
             plain();
         },
         [](Inspector& in) { choose(beside<QComboBox>(&in, "Stay on pitch"), "2 s"); },
         [](const Project& pr, const Editor& e, const Inspector&) {
             // The choice itself is stored at once, while the following of the camera may go on.
             // The case waits for it to end, so that it does not run on into the next case, which
             // replaces the freeze.
             EXPECT_DOUBLE_EQ(pr.pauses.at(0).stickFor, 2);
             EXPECT_TRUE(fakes::waitFor([&] { return !e.followingCamera(); }));
         }},
        {"Delete pause", Tab::freeze, plain, [](Inspector& in) { click(named<Button>(&in, "Delete pause")); },
         [](const Project& pr, const Editor&, const Inspector&) { EXPECT_TRUE(pr.pauses.empty()); }},
        {"Rugby pitch", Tab::pitch, plain, [](Inspector& in) { choose(in.sportPopup, "Rugby pitch"); },
         [](const Project& pr, const Editor& e, const Inspector&) {
             // Choosing another sport replaces the whole calibration with the standard one for
             // that sport and turns on lining up. A later case has to switch that mode off again
             // before it can test the button for it.
             EXPECT_EQ(pr.pauses.at(0).calibration, Calibration::standard(Sport::rugby));
             EXPECT_TRUE(e.calibrating());
         }},
        {"Football pitch", Tab::pitch,
         setPause([](Pause& pa) { pa.calibration = Calibration::standard(Sport::rugby); }),
         [](Inspector& in) { choose(in.sportPopup, "Football pitch"); },
         [](const Project& pr, const Editor&, const Inspector&) {
             EXPECT_EQ(pr.pauses.at(0).calibration, Calibration::standard(Sport::football));
         }},
        {"Line up with the pitch", Tab::pitch,
         [&] {
             p.editor->setCalibrating(false);
             plain();
         },
         [](Inspector& in) { click(named<Button>(&in, "Line up with the pitch")); },
         [](const Project&, const Editor& e, const Inspector& in) {
             EXPECT_TRUE(e.calibrating());
             EXPECT_TRUE(in.calibrateButton->state());
         }},
        {"Clear all points", Tab::pitch, plain, [](Inspector& in) { click(named<Button>(&in, "Clear all points")); },
         [](const Project& pr, const Editor&, const Inspector&) {
             EXPECT_TRUE(pr.pauses.at(0).calibration.marks.empty());
         }},
        {"Remove point", Tab::pitch,
         [&] {
             // The fresh freeze goes in first, and then one of its points is made the active one.
             // The original must have at least one mark, since the first is taken without a check.
             plain();
             p.editor->setActiveLandmark(pause.calibration.marks.begin()->first);
         },
         [](Inspector& in) { click(named<Button>(&in, "Remove point")); },
         [&](const Project& pr, const Editor& e, const Inspector&) {
             // The expected result is the original calibration without its first mark. Comparing
             // whole calibrations also shows that the sport and the remaining points were left
             // alone.
             Calibration left = pause.calibration;
             left.marks.erase(left.marks.begin());
             EXPECT_EQ(pr.pauses.at(0).calibration, left);
             EXPECT_FALSE(e.activeLandmark());
         }},
        {"Same as previous pause", Tab::pitch,
         [&] {
             // Puts a rugby freeze at 1.0 before the original one at 2.0. The two calibrations
             // differ, so a successful copy can be told from a button that did nothing.
             p.editor->mutate(std::nullopt, [&](Project& project) {
                 Pause before(1.0, 4.0);
                 before.calibration = Calibration::standard(Sport::rugby);
                 project.pauses = {before, pause};
             });
         },
         [](Inspector& in) { click(named<Button>(&in, "Same as previous pause")); },
         [](const Project& pr, const Editor&, const Inspector&) {
             ASSERT_EQ(pr.pauses.size(), 2u);
             EXPECT_EQ(pr.pauses[1].calibration, Calibration::standard(Sport::rugby));
             // The calibration is copied, but the freeze keeps its own time.
             EXPECT_DOUBLE_EQ(pr.pauses[1].time, 2.0);
         }},
    };
    showTab(p, Tab::clip);
    Inspector& in = *p.inspector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.from();
        // The freeze under test is at 2.0, so seeking there makes it the active one, which the
        // Freeze and Pitch tabs work on. This follows c.from(), because that may have replaced the
        // freezes.
        p.editor->seek(2.0, true);
        fakes::settle();
        in.show(c.tab);
        settle();
        // Taken last before the act, so that the changes made by c.from() are not counted.
        const std::size_t steps = p.undoSteps();
        c.act(in);
        const Project& now = *p.editor->project();
        c.check(now, *p.editor, in);
        // At most one step, not exactly one as for the drawings: "Choose spot", "Show it" and
        // "Line up with the pitch" switch a mode of the editor, which need not add a step.
        EXPECT_LE(p.undoSteps(), steps + 1);
        // The controls show the document as it now is.
        EXPECT_EQ(in.soundCheck->isChecked(), now.keepSound);
        // These comparisons run after each case, whichever control it used, so a control that also
        // disturbed another one's display is caught here.
        EXPECT_EQ(in.slowCheck->isChecked(), now.slowIn);
        EXPECT_EQ(titled(in.lookButtons, "Classic")->state(), now.look == "classic");
        EXPECT_EQ(titled(in.lookButtons, "Broadcast")->state(), now.look == "broadcast");
        EXPECT_EQ(in.backgroundPopup->currentData().toString().toStdString(), now.freezeBackground);
        EXPECT_EQ(in.freezeInPopup->currentData().toString().toStdString(), now.freezeIn);
        EXPECT_EQ(in.logoCornerPopup->currentData().toString().toStdString(), now.logoCorner);
        // There may be no active freeze, as after "Delete pause", and then there is nothing for
        // these controls to show.
        if (const Pause* shown = p.editor->activePause()) {
            EXPECT_EQ(in.tacticsCheck->isChecked(), shown->tactics);
            const std::string_view sport = shown->calibration.sport.title();
            // A string_view need not end in a zero byte, so its length is passed along. The
            // popup's entry is the sport's title followed by " pitch".
            EXPECT_EQ(in.sportPopup->currentText(),
                      QString::fromUtf8(sport.data(), qsizetype(sport.size())) + " pitch");
        }
    }
}

// The clip rows pick the clip to work on, and the arrows move it.
TEST(PanelControls, ClipRowsAndArrowsPickAndMoveTheClip)
{
    using namespace operate;
    Panel p;
    // Two clips are the fewest that can change places. Their file names have to differ, since the
    // order is read from the names.
    p.editor->openClips({fakes::tenSeconds(), fakes::clip(25, 50)});
    fakes::settle();
    showTab(p, Tab::clip);
    Inspector& in = *p.inspector;
    // Reads the order from the document and not from the rows, so the test shows that the clips
    // themselves were moved.
    const auto names = [&] {
        std::vector<std::string> shown;
        for (const Project& clip : p.editor->clips()) shown.push_back(clip.clipURL().filename().string());
        return shown;
    };
    const std::vector<std::string> before = names();
    ASSERT_EQ(rowsOf(in.clipRows).size(), 2u);
    // The rows are looked up at the moment of the click, because a refresh can replace them, and a
    // pointer kept from earlier might then be stale.
    click(rowsOf(in.clipRows)[1]);
    fakes::settle();
    EXPECT_EQ(p.editor->current(), 1);
    // Moving the second clip up swaps the two, and the current index goes from 1 to 0: the
    // selection follows the clip, not the position. The down arrow then moves that same clip back,
    // which restores the order and the index 1.
    click(named<Button>(&in, "↑"));
    EXPECT_EQ(names(), (std::vector<std::string>{before[1], before[0]}));
    EXPECT_EQ(p.editor->current(), 0);
    click(named<Button>(&in, "↓"));
    EXPECT_EQ(names(), before);
    EXPECT_EQ(p.editor->current(), 1);
}
