// Which settings rows the Drawings tab shows for each kind, and what they read.
#include "views/panel/drawing_rules.h"

#include <gtest/gtest.h>

using namespace DrawingRules;

namespace {

// Builds a drawing whose points all coincide, because the rules tested here look at how many
// points there are and not where they lie. Callers pass a count where it decides the result, as
// for chains and moved players.
Drawing make(Kind kind, std::size_t points = 2)
{
    return Drawing(kind, "#ffe14d", std::vector<Pt>(points, Pt{0.5, 0.5}));
}

} // namespace

// Compares whole Rows values, so a row that appears without being named fails just as a missing
// one does. Several kinds come in pairs that differ in one property, which shows what switches a
// row on or off.
TEST(DrawingRules, RowsPerKind)
{
    // Rows named per kind; every row not named is hidden.
    struct Case {
        Drawing d;
        // Passed on as the second argument of rows(). The link, arrow and pen cases pass false and
        // expect the together row; the inset also passes false and does not get it.
        bool first;
        Rows shown;
    };
    // Takes pointers to the bool members of Rows and switches each on in a default Rows, so a case
    // lists only the rows it expects.
    auto rowsOf = [](std::initializer_list<bool Rows::*> on) {
        Rows r;
        for (auto member : on) {
            r.*member = true;
        }
        return r;
    };
    Drawing chain3 = make(Kind::chain, 3);
    Drawing areaChain = make(Kind::chain, 3);
    // Becoming an area swaps the height row for fill and shade; the other rows match those of the
    // plain chain.
    areaChain.style = "area";
    Drawing noFillZone = make(Kind::zone);
    // Without a fill there is nothing to shade, so only the shade row goes. The fill row stays, or
    // the fill could not be turned on again.
    noFillZone.fill = "none";
    Drawing standingCounter = make(Kind::counter);
    // A counter gains the style row only in this style; the default counter in the table lacks it.
    standingCounter.style = "stand";
    Drawing movedRing = make(Kind::ring);
    // A label moved off its default place is what brings up the reset row.
    movedRing.labelOffset = {0.1, 0};
    // The two moved cases differ only in point count: with 5 points the line row shows, with 2 it
    // does not.
    const Case cases[] = {
        {make(Kind::text), true,
         rowsOf({&Rows::textSize, &Rows::box, &Rows::ink, &Rows::logo, &Rows::opacity, &Rows::swatches, &Rows::colour2,
                 &Rows::font})},
        {make(Kind::link), false, rowsOf({&Rows::size, &Rows::swatches, &Rows::behind, &Rows::together})},
        {make(Kind::inset, 1), false, rowsOf({&Rows::size, &Rows::opacity, &Rows::corner, &Rows::stay})},
        {make(Kind::zone), true,
         rowsOf({&Rows::size, &Rows::swatches, &Rows::colour2, &Rows::behind, &Rows::fill, &Rows::shade, &Rows::edge,
                 &Rows::style, &Rows::angle})},
        {noFillZone, true,
         rowsOf({&Rows::size, &Rows::swatches, &Rows::colour2, &Rows::behind, &Rows::fill, &Rows::edge, &Rows::style,
                 &Rows::angle})},
        {chain3, true,
         rowsOf({&Rows::size, &Rows::swatches, &Rows::ring, &Rows::colour2, &Rows::behind, &Rows::height, &Rows::style,
                 &Rows::follow})},
        {areaChain, true,
         rowsOf({&Rows::size, &Rows::swatches, &Rows::ring, &Rows::colour2, &Rows::behind, &Rows::fill, &Rows::shade,
                 &Rows::style, &Rows::follow})},
        {make(Kind::arrow), false,
         rowsOf({&Rows::size, &Rows::swatches, &Rows::behind, &Rows::height, &Rows::line, &Rows::together})},
        {make(Kind::moved, 5), true,
         rowsOf({&Rows::textSize, &Rows::box, &Rows::ink, &Rows::logo, &Rows::opacity, &Rows::swatches, &Rows::colour2,
                 &Rows::font, &Rows::line, &Rows::style, &Rows::arrow})},
        {make(Kind::moved, 2), true,
         rowsOf({&Rows::textSize, &Rows::box, &Rows::ink, &Rows::logo, &Rows::opacity, &Rows::swatches, &Rows::colour2,
                 &Rows::font, &Rows::style, &Rows::arrow})},
        {make(Kind::counter), true,
         rowsOf({&Rows::size, &Rows::textSize, &Rows::box, &Rows::ink, &Rows::logo, &Rows::opacity, &Rows::swatches,
                 &Rows::colour2, &Rows::font, &Rows::behind})},
        {standingCounter, true,
         rowsOf({&Rows::size, &Rows::textSize, &Rows::box, &Rows::ink, &Rows::logo, &Rows::opacity, &Rows::swatches,
                 &Rows::colour2, &Rows::font, &Rows::behind, &Rows::style})},
        {movedRing, true,
         rowsOf({&Rows::size, &Rows::textSize, &Rows::box, &Rows::ink, &Rows::logo, &Rows::opacity, &Rows::swatches,
                 &Rows::ring, &Rows::colour2, &Rows::resetLabel, &Rows::font, &Rows::behind, &Rows::follow})},
        {make(Kind::pitchText), true,
         rowsOf(
             {&Rows::size, &Rows::swatches, &Rows::colour2, &Rows::font, &Rows::behind, &Rows::style, &Rows::angle})},
        {make(Kind::pen), false, rowsOf({&Rows::size, &Rows::swatches, &Rows::behind, &Rows::together})},
    };
    for (const Case& c : cases) {
        // Kind and style are printed on failure because several cases share a kind; the two moved
        // cases share both and differ only in their points.
        EXPECT_EQ(rows(c.d, c.first), c.shown) << c.d.kind.rawValue() << " " << c.d.style;
    }
}

TEST(DrawingRules, BoardStepsDecideThePlayRow)
{
    Drawing inset = make(Kind::inset, 1);
    inset.board = R"({"steps":[{},{},{}]})";
    // The play row needs more than one step: three steps show it, a single step does not.
    EXPECT_TRUE(rows(inset, true).play);
    inset.board = R"({"steps":[{}]})";
    EXPECT_FALSE(rows(inset, true).play);
    // Text that cannot be parsed as a board counts as having no steps, so the row is hidden
    // without an error.
    inset.board = "not a board";
    EXPECT_FALSE(rows(inset, true).play);
}

TEST(DrawingRules, StyleButtonsPerKind)
{
    Drawing zone = make(Kind::zone);
    EXPECT_EQ(styles(Kind::zone).caption, "Shape");
    EXPECT_EQ(currentStyle(zone), "box"); // the default "wall" shows as a box
    zone.style = "oval";
    EXPECT_EQ(currentStyle(zone), "oval");
    EXPECT_EQ(styles(Kind::highlight).options.size(), 2u);
    EXPECT_EQ(styles(Kind::highlight).options[0].title, "Glow + darken");
    // Options are read by position here, so reordering the buttons breaks this check even if their
    // ids stay the same.
    EXPECT_EQ(styles(Kind::moved).options[2].id, "replay");
    // The two chains differ only in length: the third button needs at least three points.
    EXPECT_FALSE(thirdStyleEnabled(make(Kind::chain, 2)));
    EXPECT_TRUE(thirdStyleEnabled(make(Kind::chain, 3)));
}

TEST(DrawingRules, FillEdgeHeightAndAngleValues)
{
    Drawing zone = make(Kind::zone);
    EXPECT_EQ(fillInEffect(zone, true), "glow");
    // The flag matters only while the zone has no fill of its own: it then reads as glow with true
    // and solid with false. A stored fill such as stripes is returned as it is.
    EXPECT_EQ(fillInEffect(zone, false), "solid");
    EXPECT_EQ(edgeInEffect(zone), "solid");
    zone.fill = "stripes";
    EXPECT_EQ(fillInEffect(zone, true), "stripes");

    Drawing wall = make(Kind::chain, 3);
    // No height was set on this chain, so the 2 m is the value shown by default.
    EXPECT_EQ(height(wall), (Height{"Wall", 6, 2, "2.0 m"}));
    Drawing arrow = make(Kind::arrow);
    arrow.height = 0.04;
    // A height of 0.04 is close enough to zero to be worded as lying on the grass instead of as a
    // number.
    EXPECT_EQ(height(arrow).label, "On the grass");
    arrow.height = 7.5;
    // Only the label is rounded, 7.5 to "8 m"; the value keeps its fraction. The wall above shows
    // one decimal, the arrow none.
    EXPECT_EQ(height(arrow), (Height{"Height", 20, 7.5, "8 m"}));

    EXPECT_EQ(angle(zone).caption, "Turn");
    EXPECT_FALSE(angle(zone).toolTip.isEmpty());
    Drawing text = make(Kind::pitchText);
    text.angle = -12.5;
    EXPECT_EQ(angle(text).caption, "Direction");
    // Halves round away from zero, so -12.5 reads -13 and not -12.
    EXPECT_EQ(angle(text).label, "-13°");

    // A negative time means no limit was set and returns the caller's own wording. Times near
    // zero, such as 0.03, read "Off", and others are rounded to whole seconds, 4.4 to 4.
    EXPECT_EQ(stayLabel(-1, "From start"), "From start");
    EXPECT_EQ(stayLabel(0.03, "To the end"), "Off");
    EXPECT_EQ(stayLabel(4.4, "To the end"), "4 s");
    EXPECT_EQ(placeholder(Kind::inset), "Title (blank uses the board's name)");
    EXPECT_EQ(placeholder(Kind::link), "Label (blank shows the distance)");
    EXPECT_EQ(placeholder(Kind::ring), "Label (optional)");
}

TEST(DrawingRules, FollowGroupReadsTrackingState)
{
    Drawing ring = make(Kind::ring, 1);
    // The second argument is the progress of a running search, empty when none runs, and the third
    // is the frame rate that turns track points into seconds.
    Follow f = follow(ring, std::nullopt, 30);
    EXPECT_EQ(f.button, "Follow this player");
    EXPECT_FALSE(f.tracked);
    EXPECT_EQ(follow(make(Kind::chain, 3), std::nullopt, 30).button, "Follow these players");

    ring.tracks = {std::vector<Pt>(45, Pt{0.5, 0.5})};
    f = follow(ring, std::nullopt, 30);
    EXPECT_EQ(f.button, "Follow again");
    EXPECT_TRUE(f.tracked);
    EXPECT_DOUBLE_EQ(f.minimum, 0.5);
    EXPECT_DOUBLE_EQ(f.maximum, 1.5);
    // 45 points at 30 per second last 1.5 s. With no shorter time stored, the slider stands at the
    // full length.
    EXPECT_DOUBLE_EQ(f.value, 1.5);
    EXPECT_EQ(f.label, "1.5 of 1.5 s");
    ring.tracks = {std::vector<Pt>(9, Pt{0.5, 0.5})};
    f = follow(ring, std::nullopt, 30);
    // 9 points last only 0.3 s, below the usual minimum of 0.5, so the minimum drops to 0.3. The
    // maximum of 0.6 is longer than the track, which keeps the slider's range from shrinking to
    // nothing.
    EXPECT_DOUBLE_EQ(f.minimum, 0.3);
    EXPECT_DOUBLE_EQ(f.maximum, 0.6);

    f = follow(ring, 0.25, 30);
    EXPECT_EQ(f.button, "Following… 25%");
    EXPECT_FALSE(f.buttonEnabled);
    // The ring still holds its 9 points from before, yet a running search makes it read as not
    // tracked.
    EXPECT_FALSE(f.tracked);
}

TEST(DrawingRules, StoredSliderValuesAreRoundedToEachStep)
{
    const Drawing chain = make(Kind::chain, 3);
    const Drawing arrow = make(Kind::arrow);
    const Drawing zone = make(Kind::zone);
    // Walls are stored in half metres, 1.3 / 0.5 = 2.6 giving 3 steps or 1.5, and arrows in whole
    // metres, 1.3 giving 1.
    EXPECT_DOUBLE_EQ(storedHeight(chain, 1.3), 1.5);
    EXPECT_DOUBLE_EQ(storedHeight(arrow, 1.3), 1);
    EXPECT_DOUBLE_EQ(storedAngle(zone, 37), 37);
    // A zone turns by single degrees, the arrow by fives: 37 / 5 = 7.4 gives 7 steps or 35, and
    // 37.5 / 5 = 7.5 rounds up to 8 steps or 40.
    EXPECT_DOUBLE_EQ(storedAngle(arrow, 37), 35);
    EXPECT_DOUBLE_EQ(storedAngle(arrow, 37.5), 40);
    // Steps of 0.05: 0.52 * 20 = 10.4 gives 10 steps or 0.5, and 0.53 * 20 = 10.6 gives 11 steps
    // or 0.55.
    EXPECT_DOUBLE_EQ(twentieths(0.52), 0.5);
    EXPECT_DOUBLE_EQ(twentieths(0.53), 0.55);

    Drawing followed = make(Kind::ring, 1);
    followed.tracks = {std::vector<Pt>(150, Pt{0.5, 0.5})}; // 5 s at 30 fps
    // Only 0.04 s short of the full 5 s, so 0 is stored in place of a length; 4.9 is far enough
    // from the end to be stored as itself.
    EXPECT_DOUBLE_EQ(storedFollowFor(followed, 4.96, 30), 0);
    EXPECT_DOUBLE_EQ(storedFollowFor(followed, 4.9, 30), 4.9);
}
