// What the controls of the selected drawing do. Sliders and colour wells edit
// with one undo key each, so that a drag is one undo step.
#include "views/panel/inspector.h"

#include "editor/editor.h"
#include "render/finish/board_inset.h"
#include "render/ground/zone.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "views/controls/button.h"
#include "views/controls/colour_button.h"
#include "views/controls/colour_text.h"
#include "views/controls/label_field.h"
#include "views/controls/pop_up.h"
#include "views/controls/scaled_slider.h"
#include "views/controls/text_cut.h"
#include "views/panel/drawing_rules.h"

#include <QCheckBox>
#include <QComboBox>

#include <cmath>

namespace {

// The label text keeps this many characters.
constexpr int textLimit = 40;

} // namespace

void Inspector::rowTapped(const QString& identifier)
{
    editor.setSelected(Uuid::parse(identifier.toStdString()));
    editor.setTool(std::nullopt);
    markRows();
}

void Inspector::upTapped() { editor.moveSelected(-1); }

void Inspector::downTapped() { editor.moveSelected(1); }

void Inspector::deleteTapped() { editor.deleteSelected(); }

void Inspector::textChanged(const QString& text)
{
    const auto& selected = editor.selected();
    if (!selected) {
        return;
    }
    // A text of 45 characters is cut to its first 40, both in the field and in the drawing.
    const QString cut = TextCut::first(text, textLimit);
    if (cut != text) {
        // The field shows what is stored, not characters that were dropped.
        textField->setText(cut);
    }
    const std::string kept = cut.toStdString();
    // The key holds the drawing's id, so typing in one drawing's label is one undo step, and
    // typing in another's starts a new one.
    editor.updateSelected("text-" + selected->string(), [&](Drawing& d) { d.text = kept; });
}

void Inspector::focusText()
{
    // The refresh must come before the focus: refreshSelected leaves the field alone while it has
    // the focus and shows the same drawing, so the other way round an outdated text could stay and
    // be selected.
    refresh();
    textField->setFocus(Qt::OtherFocusReason);
    textField->selectAll();
}

void Inspector::showStoredText()
{
    // Unlike refreshSelected, this replaces the text even while the field has the focus. An equal
    // text is not set again, which leaves the field undisturbed.
    const auto drawing = editor.selectedDrawing();
    if (!drawing) return;
    const QString stored = QString::fromStdString(drawing->text);
    if (textField->text() != stored) textField->setText(stored);
}

void Inspector::colourTapped(const QString& identifier)
{
    // A button without an identifier stands for no colour, so it changes nothing.
    if (identifier.isEmpty()) {
        return;
    }
    editor.recolor(identifier.toStdString(), std::nullopt);
}

void Inspector::customColour()
{
    // Takes the same path as the swatches, but with a key for the well, so that trying out colours
    // in it is one undo step.
    editor.recolor(ColourText::hex(colourWell->colour()), gestureKey("colour", colourWell));
}

void Inspector::colour2Tapped(const QString& identifier)
{
    // An empty identifier is stored too, unlike in colourTapped: the second colour may be empty,
    // and refreshSelected then disables the fourth box button.
    const std::string hex = identifier.toStdString();
    editor.updateSelected(std::nullopt, [&](Drawing& d) { d.color2 = hex; });
}

void Inspector::customColour2()
{
    const std::string hex = ColourText::hex(colour2Well->colour());
    editor.updateSelected(gestureKey("colour2", colour2Well), [&](Drawing& d) { d.color2 = hex; });
}

void Inspector::boxTapped(int tag)
{
    // boxIds is read with the tag as its index, and 0 to 3 are the valid positions.
    if (tag < 0 || tag >= 4) {
        return;
    }
    const std::string id(DrawingRules::boxIds[tag]);
    editor.updateSelected(std::nullopt, [&](Drawing& d) { d.box = id; });
}

void Inspector::boxColour()
{
    const std::string hex = ColourText::hex(boxWell->colour());
    // The same field holds either one of the box ids or a colour. refreshSelected recognises a
    // colour by its leading "#".
    editor.updateSelected(gestureKey("box-colour", boxWell), [&](Drawing& d) { d.box = hex; });
}

void Inspector::inkColour()
{
    const std::string hex = ColourText::hex(inkWell->colour());
    editor.updateSelected(gestureKey("ink-colour", inkWell), [&](Drawing& d) { d.textColor = hex; });
}

void Inspector::inkAutoTapped()
{
    // An empty text colour means automatic; refreshSelected lights the automatic button for it.
    editor.updateSelected(std::nullopt, [](Drawing& d) { d.textColor.clear(); });
}

void Inspector::opacityChanged()
{
    const double v = DrawingRules::twentieths(opacitySlider->value());
    editor.updateSelected(gestureKey("box-opacity", opacitySlider), [v](Drawing& d) { d.boxOpacity = v; });
}

void Inspector::textSizeChanged()
{
    const double v = DrawingRules::twentieths(textSizeSlider->value());
    editor.updateSelected(gestureKey("text-size", textSizeSlider), [v](Drawing& d) { d.textSize = v; });
}

void Inspector::fontChanged()
{
    const std::string font = PopUp::id(fontPopup);
    // The editor is told as well as the drawing, so the choice reaches it even when nothing is
    // selected. lineShapeTapped does the same for straight arrows.
    editor.setLabelFont(font);
    editor.updateSelected(std::nullopt, [&](Drawing& d) { d.font = font; });
}

void Inspector::resetLabelTapped()
{
    editor.updateSelected(std::nullopt, [](Drawing& d) { d.labelOffset = Pt{0, 0}; });
}

void Inspector::sizeChanged()
{
    const double v = sizeSlider->value();
    editor.updateSelected(gestureKey("size", sizeSlider), [v](Drawing& d) { d.size = v; });
}

void Inspector::behindChanged()
{
    const bool on = behindCheck->isChecked();
    editor.updateSelected(std::nullopt, [on](Drawing& d) { d.behind = on; });
}

void Inspector::togetherChanged()
{
    const bool on = togetherCheck->isChecked();
    editor.updateSelected(std::nullopt, [on](Drawing& d) { d.together = on; });
}

void Inspector::arrowChanged()
{
    const bool on = arrowCheck->isChecked();
    editor.updateSelected(std::nullopt, [on](Drawing& d) { d.showArrow = on; });
}

void Inspector::heightChanged()
{
    const double v = heightSlider->value();
    // Converted inside the edit because the result depends on the drawing as well as on the
    // slider. DrawingRules::height supplies the slider's value and range the other way round in
    // refreshSelected.
    editor.updateSelected(gestureKey("height", heightSlider),
                          [v](Drawing& d) { d.height = DrawingRules::storedHeight(d, v); });
}

void Inspector::angleChanged()
{
    const double v = angleSlider->value();
    editor.updateSelected(gestureKey("angle", angleSlider),
                          [v](Drawing& d) { d.angle = DrawingRules::storedAngle(d, v); });
}

void Inspector::lineShapeTapped(bool straight)
{
    editor.setStraightArrows(straight);
    editor.updateSelected(std::nullopt, [straight](Drawing& d) { d.straight = straight; });
}

void Inspector::ringStyleChanged()
{
    const std::string style = PopUp::id(ringPopup);
    editor.updateSelected(std::nullopt, [&](Drawing& d) { d.ringStyle = style; });
}

void Inspector::styleTapped(int tag)
{
    const auto drawing = editor.selectedDrawing();
    // With nothing selected the options of a chain are used, so that there is a list to check the
    // tag against.
    const Kind kind = drawing ? drawing->kind : Kind(Kind::chain);
    const auto options = DrawingRules::styles(kind).options;
    if (tag < 0 || tag >= int(options.size())) {
        return;
    }
    const std::string style(options[std::size_t(tag)].id);
    // A zone needs more than a new style: its points have to be converted to the new shape, which
    // zoneShapeTapped does.
    if (kind == Kind::zone) {
        zoneShapeTapped(style);
        return;
    }
    editor.updateSelected(std::nullopt, [&](Drawing& d) { d.style = style; });
    // Only a moved drawing set to "replay" goes on, because its freeze may be too short for the
    // replay.
    if (kind != Kind::moved || style != "replay") {
        return;
    }
    // Fetched again after the edit, so that the replay is timed for the drawing with its new
    // style.
    const auto moved = editor.selectedDrawing();
    const auto pause = editor.activePause();
    if (!moved || !pause) {
        return;
    }
    const auto scene = Renderer::scene(*pause, editor.frameSize(), broadcast());
    const double run = Renderer::replayTime(scene ? &*scene : nullptr, *moved);
    // The replay, its pulse and three more seconds, rounded up to a whole second. If replay and
    // pulse take 2.4 together, 5.4 becomes 6: a freeze of 4 seconds grows to 6, and one of 8 stays
    // as it is.
    const double needed = std::ceil(run + Renderer::replayPulse + 3);
    if (pause->duration < needed) {
        editor.updatePause(std::nullopt, [needed](Pause& p) { p.duration = needed; });
    }
}

void Inspector::fillTapped(int tag)
{
    const auto& fills = Renderer::fills();
    // The tag is a position in the renderer's table, whose order the buttons must share. The first
    // member of the entry found there is the id that is stored.
    if (tag < 0 || tag >= int(fills.size())) {
        return;
    }
    const std::string fill(fills[std::size_t(tag)].first);
    editor.updateSelected(std::nullopt, [&](Drawing& d) { d.fill = fill; });
}

void Inspector::edgeTapped(int tag)
{
    const auto& edges = Renderer::edges();
    if (tag < 0 || tag >= int(edges.size())) {
        return;
    }
    const std::string id(edges[std::size_t(tag)].first);
    // A solid edge is stored as an empty string. The refresh goes through edgeInEffect instead of
    // comparing the field with the table directly.
    const std::string edge = id == "solid" ? std::string() : id;
    editor.updateSelected(std::nullopt, [&](Drawing& d) { d.edge = edge; });
}

void Inspector::shadeChanged()
{
    const double v = DrawingRules::twentieths(shadeSlider->value());
    editor.updateSelected(gestureKey("fill-opacity", shadeSlider), [v](Drawing& d) { d.fillOpacity = v; });
}

void Inspector::followTapped()
{
    if (const auto& id = editor.selected()) {
        editor.follow(*id);
    }
}

void Inspector::stopFollowTapped()
{
    if (const auto& id = editor.selected()) {
        editor.stopFollowing(*id);
    }
}

void Inspector::followForChanged()
{
    if (!editor.selected()) {
        return;
    }
    const double v = followSlider->value();
    const double fps = editor.fps();
    // The slider's value is not stored as it stands: the conversion also needs the drawing and the
    // frame rate, so it runs inside the edit.
    editor.updateSelected(gestureKey("follow-for", followSlider),
                          [v, fps](Drawing& d) { d.followFor = DrawingRules::storedFollowFor(d, v, fps); });
}

void Inspector::cornerTapped(int tag)
{
    const auto drawing = editor.selectedDrawing();
    if (!drawing || tag < 0 || tag > 3) {
        return;
    }
    // The board has to be parsed first, because its rectangle is needed to find the corners.
    const auto board = BoardInset::parsed(drawing->board);
    if (!board) {
        return;
    }
    const QSizeF size = editor.frameSize();
    const QRectF rect = BoardInset::rect(*drawing, *board, size);
    // The board's size as a share of the frame: 480 pixels in a frame 1920 wide give 0.25.
    const double fw = rect.width() / size.width();
    const double fh = rect.height() / size.height();
    // Margins as shares of the frame's width and height. They differ so that they look alike on a
    // wide picture: at 1920 by 1080 they come to 48 and about 43 pixels.
    constexpr double side = 0.025;
    constexpr double top = 0.04;
    // The tags run top left, top right, bottom left, bottom right. Each point is where the board's
    // own top left corner goes, so the right and lower ones subtract its size: with a width of
    // 0.25 the right-hand x is 1 - 0.25 - 0.025 = 0.725.
    const Pt corners[4] = {{side, top}, {1 - fw - side, top}, {side, 1 - fh - top}, {1 - fw - side, 1 - fh - top}};
    const Pt at = corners[tag];
    editor.updateSelected(std::nullopt, [at](Drawing& d) { d.points = {at}; });
}

void Inspector::beforeChanged()
{
    // Rounded to a whole number, so 3.4 is stored as 3. The slider never stores the -1 that the
    // check box uses unless its own range goes below zero.
    const double v = std::round(beforeSlider->value());
    editor.updateSelected(gestureKey("stay-before", beforeSlider), [v](Drawing& d) { d.stayBefore = v; });
}

void Inspector::afterChanged()
{
    const double v = std::round(afterSlider->value());
    editor.updateSelected(gestureKey("stay-after", afterSlider), [v](Drawing& d) { d.stayAfter = v; });
}

void Inspector::fromStartChanged()
{
    const bool on = fromStart->isChecked();
    // -1 stands for "from the start", and unticking goes back to 0 rather than to an earlier
    // length. refreshSelected takes a negative value as ticked and disables the slider.
    editor.updateSelected(std::nullopt, [on](Drawing& d) { d.stayBefore = on ? -1 : 0; });
}

void Inspector::toEndChanged()
{
    const bool on = toEnd->isChecked();
    // The same rule at the other end: -1 means "to the end", and 0 is what unticking leaves.
    editor.updateSelected(std::nullopt, [on](Drawing& d) { d.stayAfter = on ? -1 : 0; });
}

void Inspector::playChanged()
{
    const bool on = playCheck->isChecked();
    editor.updateSelected(std::nullopt, [on](Drawing& d) { d.boardPlay = on; });
}
