// The timeline's scale, pause labels, jumps to pauses and scrubbing.
#include "editor/editor_fakes.h"
#include "views/timeline_view.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "views/style.h"

namespace {

QStringList texts(const TimelineView::Scale& s)
{
    QStringList out;
    for (const auto& label : s.labels) out.append(label.second);
    return out;
}

} // namespace

TEST(Timeline, ScaleTicksAndLabels)
{
    const auto s45 = TimelineView::scale(45);
    EXPECT_EQ(s45.ticks.size(), 46u);
    EXPECT_EQ(texts(s45),
              QStringList({"0:00", "0:05", "0:10", "0:15", "0:20", "0:25", "0:30", "0:35", "0:40", "0:45"}));

    struct Case {
        double duration;
        double tickStep, labelStep;
    };
    for (const Case& c : {Case{60, 1, 5}, {60.5, 1, 10}, {120, 1, 10}, {121, 5, 10}, {600, 5, 10}}) {
        SCOPED_TRACE(c.duration);
        const auto s = TimelineView::scale(c.duration);
        EXPECT_EQ(s.ticks[1], c.tickStep);
        EXPECT_EQ(s.labels[1].first, c.labelStep);
        EXPECT_LE(s.ticks.back(), c.duration);
        EXPECT_GT(s.ticks.back() + c.tickStep, c.duration);
    }
    EXPECT_EQ(TimelineView::scale(600).labels.back().second, "10:00");
    EXPECT_TRUE(TimelineView::scale(0).ticks.empty());

    EXPECT_EQ(TimelineView::durationLabel(6), "6 s");
    EXPECT_EQ(TimelineView::durationLabel(2.5), "3 s");
    EXPECT_EQ(TimelineView::durationLabel(2.49), "2 s");

    // Times do not shift as their digits change.
    const QFontMetricsF digits(Style::digitsFont(10, QFont::Medium));
    EXPECT_EQ(digits.horizontalAdvance("1:11"), digits.horizontalAdvance("0:00"));
}

TEST(Timeline, PressesJumpToPausesOrScrub)
{
    fakes::Rig rig;
    TimelineView timeline(*rig.editor);
    timeline.resize(1032, 64); // a track 1000 points wide: 100 points a second of the 10 s clip
    timeline.press(500);
    EXPECT_FALSE(timeline.scrubbing()); // nothing open
    rig.editor->openClip(fakes::tenSeconds());
    rig.editor->mutate(std::nullopt, [](Project& p) {
        p.pauses.emplace_back(4.0, 3);
        p.pauses.emplace_back(4.04, 3);
        p.pauses.emplace_back(7.0, 3);
    });
    ASSERT_DOUBLE_EQ(timeline.xOf(7.0), 716);

    timeline.press(716 + 5);
    EXPECT_FALSE(timeline.scrubbing());
    EXPECT_DOUBLE_EQ(rig.editor->time(), 7.0);

    // Between two close markers: the first in the pause list.
    timeline.press(414);
    EXPECT_DOUBLE_EQ(rig.editor->time(), 4.0);

    // 8 points away is a scrub; dragging past the end clamps to the last frame.
    rig.editor->togglePreview();
    timeline.press(716 + 8);
    EXPECT_FALSE(rig.editor->playing());
    EXPECT_TRUE(timeline.scrubbing());
    EXPECT_NEAR(rig.editor->time(), 7.08, 1e-9);
    timeline.dragTo(2000);
    EXPECT_NEAR(rig.editor->time(), 9.96, 1e-9);
    timeline.dragTo(316);
    timeline.release();
    EXPECT_FALSE(timeline.scrubbing());
    EXPECT_NEAR(rig.editor->time(), 3.0, 1e-9);
    ASSERT_TRUE(fakes::waitFor([&] { return rig.editor->image().has_value(); }));
    EXPECT_EQ(ClipMaker::indexOf(*rig.editor->image()), 75); // the exact frame

    // The pause at the current frame is opaque lime; the others let the bar through.
    rig.editor->seek(7.0, true);
    const QImage painted = timeline.grab().toImage();
    EXPECT_EQ(painted.pixelColor(2, 2), Style::panel());
    const int mid = int(timeline.bar().center().y());
    EXPECT_EQ(painted.pixelColor(int(timeline.xOf(7.0)) - 4, mid), Style::lime());
    const QColor faded = painted.pixelColor(int(timeline.xOf(4.0)) - 4, mid);
    const QColor lime = Style::lime(), bar = Style::raised();
    EXPECT_NEAR(faded.green(), 0.7 * lime.green() + 0.3 * bar.green(), 2);
    EXPECT_NEAR(faded.red(), 0.7 * lime.red() + 0.3 * bar.red(), 2);
}

TEST(Timeline, EveryTimeLabelIsWholeAtEveryWidthTheWindowGivesIt)
{
    fakes::Rig rig;
    rig.editor->openClip(fakes::clip(5, 750)); // 150 s: labels up to 2:30 at the very end
    ASSERT_DOUBLE_EQ(rig.editor->duration(), 150);
    TimelineView timeline(*rig.editor);
    // From the window at its least size on a small screen to a wide one.
    for (const int width : {690, 810, 1092, 1600}) {
        SCOPED_TRACE(width);
        timeline.resize(width, 64);
        const auto boxes = timeline.labelBoxes();
        ASSERT_EQ(boxes.size(), 16u);
        EXPECT_EQ(boxes.back().second, "2:30");
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const QRectF& box = boxes[i].first;
            EXPECT_TRUE(QRectF(timeline.rect()).contains(box)) << boxes[i].second.toStdString();
            if (i > 0) {
                EXPECT_LT(boxes[i - 1].first.right(), box.left()) << boxes[i].second.toStdString();
            }
        }
        // As painted: no label runs into the right edge under the bar.
        const QImage painted = timeline.grab().toImage();
        const int edge = painted.width() - 1;
        for (int y = int(timeline.bar().bottom()) + 1; y < painted.height(); ++y) {
            ASSERT_EQ(painted.pixelColor(edge, y), Style::panel()) << "row " << y;
        }
    }
}
