// What the side panel reads for clips, freezes, line-ups and the drawing list,
// and the small text and colour conversions it shares.
#include "model/calibration.h"
#include "model/pitch_model.h"
#include "views/controls/colour_text.h"
#include "views/controls/text_cut.h"
#include "views/panel/panel_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

using namespace PanelRules;

TEST(PanelRules, StayOnPitchMenuShowsTheEqualOrNearestEntry)
{
    const struct {
        double stickFor;
        int index;
    } cases[] = {
        {0, 0},
        {2, 1},
        {4, 2},
        {6, 3},
        {-1, 4},
        // Values the menu does not offer show the nearest entry, never "Off"
        // for a freeze that does stay on the pitch.
        {3, 1},
        {5.5, 3},
        {100, 3},
        {0.5, 1},
        {-2.5, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stickIndex(c.stickFor), c.index) << c.stickFor;
    }
}

TEST(PanelRules, SliderLabelsRoundHalvesAwayFromZero)
{
    EXPECT_EQ(seconds(2.5), "3 s");
    EXPECT_EQ(seconds(6), "6 s");
    EXPECT_EQ(percent(0.455), "46%");
    EXPECT_EQ(percent(1), "100%");
    EXPECT_EQ(zoom(1.01), "Off");
    EXPECT_EQ(zoom(1.02), "×1.0");
    EXPECT_EQ(zoom(2.34), "×2.3");
}

TEST(PanelRules, ClipRowsCutLongNamesOnCharacters)
{
    Project clip("/films/abcdefghijklmnopqrstuv.mp4"); // 22 characters
    EXPECT_EQ(clipTitle(0, clip), "1.  abcdefghijklmnopqrstuv · 0 freezes");
    clip.clipPath = "/films/abcdefghijklmnopqrstuvw.mp4"; // 23
    clip.pauses.emplace_back(1.0);
    EXPECT_EQ(clipTitle(2, clip), "3.  abcdefghijklmnopqrstu… · 1 freeze");
    // Twenty-three characters, each a letter with a combining accent: the cut
    // keeps whole characters.
    QString accented;
    for (int i = 0; i < 23; ++i) {
        accented += QStringLiteral("e\u0301");
    }
    clip.clipPath = "/films/" + accented.toStdString() + ".mov";
    const QString title = clipTitle(0, clip);
    EXPECT_TRUE(title.contains(accented.left(42) + QStringLiteral("…"))) << title.toStdString();
}

TEST(PanelRules, ClipKeyChangesWithPausesAndCurrentOnly)
{
    Project a("/a.mp4");
    Project b("/b.mp4");
    const std::vector<const Project*> clips{&a, &b};
    const std::string key = clipKey(clips, 0);
    a.look = "classic";
    EXPECT_EQ(clipKey(clips, 0), key);
    EXPECT_NE(clipKey(clips, 1), key);
    b.pauses.emplace_back(2.0);
    EXPECT_NE(clipKey(clips, 0), key);
}

TEST(PanelRules, StickHintTellsProgressFollowedTimeOrWhatItDoes)
{
    Pause pause(1.0);
    EXPECT_EQ(stickHint(pause, 0.426, 30), "Following the camera… 42%");
    EXPECT_TRUE(stickHint(pause, std::nullopt, 30).startsWith("Keep zones"));
    pause.stickFor = 4;
    pause.camera.edit().resize(45);
    EXPECT_TRUE(stickHint(pause, std::nullopt, 30).endsWith("Camera followed for 1.5 s."));
}

TEST(PanelRules, MapStatusCountsReadyAndTooClose)
{
    Pause pause(1.0); // the standard line-up: four marks that fit
    EXPECT_EQ(mapStatus(pause, std::nullopt).text, "✓ Lined up with 4 points");
    EXPECT_TRUE(mapStatus(pause, std::nullopt).lit);

    Pause three = pause;
    three.calibration.marks.erase(three.calibration.marks.begin());
    EXPECT_EQ(mapStatus(three, std::nullopt).text, "3 of 4 points placed");
    EXPECT_FALSE(mapStatus(three, std::nullopt).lit);

    const std::string id = pause.calibration.marks.begin()->first;
    const MapStatus placing = mapStatus(three, id);
    EXPECT_TRUE(placing.text.endsWith(": click it in the picture."));
    EXPECT_TRUE(placing.lit);
}

// Marks as a coach places them: a few pixels off the landmarks, or in a way
// no picture of a pitch can show. The status says lined up only where the
// marks give a map, and says how to mend the rest in a sentence.
TEST(PanelRules, MapStatusForMarksAsCoachesPlaceThem)
{
    const Calibration standard = Calibration::standard();
    const auto h = standard.homographies(1920, 1080);
    ASSERT_TRUE(h);
    // Where the standard line-up shows a landmark, moved by (dx, dy) pixels.
    const auto placed = [&](const char* id, double dx, double dy) {
        const Pt p = *h->toImage.apply(PitchModel::landmark(Sport::football, id)->p);
        return Pt{(p.x + dx) / 1920, (p.y + dy) / 1080};
    };
    const std::map<std::string, Pt> four{{"box-r-gf", placed("box-r-gf", 3, -2)},
                                         {"box-r-gn", placed("box-r-gn", -2, 3)},
                                         {"box-r-en", placed("box-r-en", 2, 2)},
                                         {"box-r-ef", placed("box-r-ef", -3, -1)}};
    auto five = four;
    five["spot-r"] = placed("spot-r", 1, -3);
    auto onAnother = four;
    onAnother["box-r-gn"] = four.at("box-r-gf");
    auto swapped = four;
    std::swap(swapped["box-r-gf"], swapped["box-r-gn"]);
    const std::map<std::string, Pt> inLine{
        {"box-r-gf", {0.2, 0.5}}, {"box-r-gn", {0.4, 0.5}}, {"box-r-en", {0.6, 0.5}}, {"box-r-ef", {0.8, 0.5}}};
    const QString tooClose = "These points are too close to a line. Add one off to the side.";
    const struct {
        const char* name;
        const std::map<std::string, Pt>& marks;
        QString status;
    } cases[] = {
        {"four a few pixels off", four, "✓ Lined up with 4 points"},
        {"five a few pixels off", five, "✓ Lined up with 5 points"},
        {"four along one line", inLine, tooClose},
        {"one placed on another", onAnother, tooClose},
        {"the goal-line marks swapped", swapped, tooClose},
    };
    for (const auto& c : cases) {
        Pause pause(1.0);
        pause.calibration = Calibration(Sport::football, c.marks);
        const MapStatus status = mapStatus(pause, std::nullopt);
        EXPECT_EQ(status.text, c.status) << c.name;
        EXPECT_EQ(status.lit, c.status != tooClose) << c.name;
    }
}

TEST(PanelRules, PreviousPauseIsTheLatestEarlierOne)
{
    Project p("/a.mp4");
    p.pauses = {Pause(1.0), Pause(5.0), Pause(3.0), Pause(3.0)};
    EXPECT_EQ(previousPause(p, p.pauses[1])->id, p.pauses[2].id);
    EXPECT_FALSE(previousPause(p, p.pauses[0]));
}

TEST(PanelRules, DrawingListNumbersStepsAndJoinsTogetherOnes)
{
    Pause pause(1.0);
    pause.drawings = {Drawing(Kind::ring, "#ffffff", {}), Drawing(Kind::arrow, "#ffffff", {}),
                      Drawing(Kind::zone, "#ffffff", {}), Drawing(Kind::text, "#ffffff", {}, "Press")};
    pause.drawings[0].together = true; // the first still starts step 1
    pause.drawings[1].together = true;
    pause.drawings[3].together = true;
    const std::vector<QString> expected{"1.  Ring", "   + Arrow", "2.  Zone", "   + Label · Press"};
    EXPECT_EQ(listTitles(pause), expected);

    const std::string key = listKey(&pause, std::nullopt);
    Pause recoloured = pause;
    recoloured.drawings[2].color = "#ff4d4d";
    recoloured.drawings[2].size = 2;
    EXPECT_EQ(listKey(&recoloured, std::nullopt), key);
    EXPECT_NE(listKey(&pause, pause.drawings[0].id), key);
    Pause retitled = pause;
    retitled.drawings[0].text = "A";
    EXPECT_NE(listKey(&retitled, std::nullopt), key);
    // An empty pause shows a note, no pause shows nothing.
    const Pause empty(2.0, 3.0);
    EXPECT_NE(listKey(&empty, std::nullopt), listKey(nullptr, std::nullopt));
}

TEST(ColourText, HexRoundsComponentsHalvesAwayFromZero)
{
    EXPECT_EQ(ColourText::hex(QColor::fromRgbF(1, 0, 0)), "#ff0000");
    EXPECT_EQ(ColourText::hex(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), "#808080");
    EXPECT_EQ(ColourText::hex(ColourText::colour("#3fa9ff")), "#3fa9ff");
    EXPECT_EQ(ColourText::hex(ColourText::colour("nonsense")), "#ffe14d");
}

TEST(TextCut, CountsAndCutsWholeCharacters)
{
    const QString flag = QStringLiteral("\U0001F1F3\U0001F1F4"); // one flag, four UTF-16 units
    EXPECT_EQ(TextCut::length(flag + "ab"), 3);
    EXPECT_EQ(TextCut::first(flag + "ab", 1), flag);
    EXPECT_EQ(TextCut::first("abc", 5), "abc");
    EXPECT_EQ(TextCut::first("", 3), "");
}
