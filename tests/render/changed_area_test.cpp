/*
 * Checks how Renderer::changedArea compares two requests for a picture. When only the drawings
 * differ it returns a rectangle to repaint, and an empty one when nothing differs; any other
 * difference tested gives nullopt, meaning no partial repaint is possible. Requests hold pointers
 * to the frames, mask and projects, so those locals must outlive every comparison.
 */
#include <QImage>

#include "ground_fixture.h"
#include "model/project.h"
#include "render/changes.h"

namespace {

using namespace groundfixture;

// A ring dragged across the grass repaints where it was and where it is;
// two pictures asked for in any other way apart have no area to repaint, as
// the change then reaches past the drawings.
TEST(ChangedArea, OnlyPicturesAskedAlikeButForTheirDrawingsRepaintInPart)
{
    const auto scene = standard();
    Pause before(0);
    before.drawings.emplace_back(Kind::ring, "#ff0000", std::vector<Pt>{at(scene, {95, 15})});
    Pause after = before;
    after.drawings[0].points[0] = at(scene, {80, 30});
    // Both frames are made by the same call, yet swapping one for the other must still rule out a
    // partial repaint.
    const QImage frame = plain(), otherFrame = plain();
    QImage mask(960, 540, QImage::Format_Grayscale8);
    mask.fill(255);
    const Project project("clip.mp4");
    Project darkened = project;
    darkened.freezeBackground = "darken";
    const Renderer::Request was{.frame = &frame, .size = hd, .pause = before, .project = &project, .frozen = true};

    const std::optional<QRect> dragged =
        Renderer::changedArea(was, {.frame = &frame, .size = hd, .pause = after, .project = &project, .frozen = true});
    ASSERT_TRUE(dragged);
    EXPECT_TRUE(dragged->contains(pixelOf(scene, {95, 15})));
    EXPECT_TRUE(dragged->contains(pixelOf(scene, {80, 30})));
    // A spot away from both ring positions must stay outside, or an area covering the whole
    // picture would pass as well.
    EXPECT_FALSE(dragged->contains(pixelOf(scene, {30, 60})));
    EXPECT_EQ(Renderer::changedArea(was, was), QRect());

    struct Case {
        const char* name;
        Renderer::Request now;
    };
    // Each row repeats the dragged request with one field changed or left at its default, so a
    // failure names the field that was ignored. Designated initialisers must follow the order in
    // which Request declares its members.
    const Case cases[] = {
        {"another frame", {.frame = &otherFrame, .size = hd, .pause = after, .project = &project, .frozen = true}},
        {"another size",
         {.frame = &frame, .size = QSizeF(1280, 720), .pause = after, .project = &project, .frozen = true}},
        {"a mask", {.frame = &frame, .size = hd, .pause = after, .mask = &mask, .project = &project, .frozen = true}},
        {"a clock", {.frame = &frame, .size = hd, .pause = after, .clock = 1.0, .project = &project, .frozen = true}},
        {"the other look",
         {.frame = &frame, .size = hd, .pause = after, .broadcast = true, .project = &project, .frozen = true}},
        {"another freeze background",
         {.frame = &frame, .size = hd, .pause = after, .project = &darkened, .frozen = true}},
        {"no clip", {.frame = &frame, .size = hd, .pause = after, .frozen = true}},
        {"a frame of the running clip", {.frame = &frame, .size = hd, .pause = after, .project = &project}},
        {"the tactics board shown",
         {.frame = &frame, .size = hd, .pause = after, .project = &project, .frozen = true, .tacticsView = true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Renderer::changedArea(was, c.now), std::nullopt) << c.name;
        // A field may be set in the old request and missing from the new one, so the comparison
        // has to work both ways.
        EXPECT_EQ(Renderer::changedArea(c.now, was), std::nullopt) << c.name << ", the other way round";
    }
}

} // namespace
