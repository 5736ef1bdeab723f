// The preview player over a real clip, and the system pasteboard between two editors.
#include "editor/editor.h"
#include "editor_fakes.h"
#include "platform/desktop/preview_sound.h"
#include "platform/files/stored_settings.h"
#include "platform/media/player.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Drives one player through seek, half-speed play, pause and the clip's end. The steps share the
// player and its clock, so each starts from the time the one before it left.
TEST(VideoPlayer, SeeksPlaysAndPauses)
{
    media::VideoPlayer player(std::make_unique<media::PreviewSound>());
    player.setSource(fakes::tenSeconds(), {});
    // Setting a source shows nothing by itself; the first picture comes with a seek.
    EXPECT_TRUE(player.frame().isNull());

    // A seek interrupted by another still completes, and the later one shows.
    int completed = 0;
    // Both callbacks raise the same counter, so waiting for 2 proves the overtaken seek reported
    // back too.
    player.seek(6.0, [&] { ++completed; });
    player.seek(1.0, [&] { ++completed; });
    ASSERT_TRUE(fakes::waitFor([&] { return completed == 2; }));
    // The clip runs at 25 frames a second, so 1.0 s is picture 25; the overtaken seek to 6.0 would
    // have shown 150.
    EXPECT_EQ(ClipMaker::indexOf(player.frame()), 25);
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.0);

    std::vector<double> ticks;
    const int token = player.addObserver([&](double t) { ticks.push_back(t); });
    // Setting a rate on a standing player starts it; no play() is needed.
    player.setRate(0.5);
    EXPECT_EQ(player.rate(), 0.5);
    // Ticks alone could come from a clock running over a frozen picture, so the wait also asks for
    // a later picture.
    ASSERT_TRUE(fakes::waitFor([&] { return ticks.size() >= 6 && ClipMaker::indexOf(player.frame()) > 25; }));
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    EXPECT_GT(ticks.back(), 1.0);

    player.pause();
    EXPECT_EQ(player.rate(), 0);
    const double stopped = player.currentTime();
    // The count is taken after the pause and the observer removed before play(), so a tick added
    // while the clock runs on would mean the removal failed.
    const std::size_t seen = ticks.size();
    player.removeObserver(token);
    player.play();
    fakes::waitFor([&] { return player.currentTime() > stopped + 0.1; });
    EXPECT_EQ(ticks.size(), seen);

    // Near the end the clock stops at the clip's duration.
    player.pause();
    completed = 0;
    // 9.96 s is 249 / 25, the last of the clip's 250 pictures, which leaves 0.04 s to play.
    player.seek(9.96, [&] { ++completed; });
    ASSERT_TRUE(fakes::waitFor([&] { return completed == 1; }));
    EXPECT_EQ(ClipMaker::indexOf(player.frame()), 249);
    player.play();
    ASSERT_TRUE(fakes::waitFor([&] { return player.currentTime() >= 10.0 - 1e-9; }));
    EXPECT_LE(player.currentTime(), 10.0 + 1e-9);
}

TEST(SystemPasteboard, CarriesADrawingFromOneEditorToAnother)
{
    StoredSettings::setTesting(true);
    Editor from;
    Editor to;
    from.openClip(fakes::tenSeconds());
    to.openClip(fakes::tenSeconds());
    from.ensurePause();
    const Drawing ring(Kind::ring, "#ffffff", {{0.3, 0.7}}, "4");
    from.add(ring);
    ASSERT_TRUE(from.copySelected());
    // Beside the drawing itself the clipboard holds plain text, the kind's name and the label.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Ring: 4");

    to.seek(2, true);
    ASSERT_TRUE(to.canPaste());
    ASSERT_TRUE(to.paste());
    // Pasting leaves the new drawing selected, which is how the test gets hold of it.
    const auto pasted = to.selectedDrawing();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->points, ring.points);
    EXPECT_EQ(pasted->text, "4");
    // The copy gets an id of its own, so it stays distinct from the drawing it came from.
    EXPECT_NE(pasted->id, ring.id);
}

TEST(VideoPlayer, PreviewHoldsAndRunsToTheEnd)
{
    StoredSettings::setTesting(true);
    Editor editor;
    // 20 frames at 25 a second last 0.8 s, so the last picture starts at 0.76.
    editor.openClip(fakes::clip(25, 20));
    editor.mutate(std::nullopt, [](Project& p) { p.pauses.emplace_back(0.4, 0.2); });
    std::vector<double> clocks;
    // The preview clock has a value during a hold and none otherwise, so this collects just the
    // times within the pause.
    editor.onChange = [&](const EditorChange&) {
        if (editor.previewClock()) {
            clocks.push_back(*editor.previewClock());
        }
    };
    editor.startPreview();
    ASSERT_TRUE(fakes::waitFor([&] { return !clocks.empty(); }));
    // While the hold's clock runs, the editor's own time stands at the pause.
    EXPECT_DOUBLE_EQ(editor.time(), 0.4);
    ASSERT_TRUE(fakes::waitFor([&] { return !editor.playing(); }));
    EXPECT_TRUE(std::is_sorted(clocks.begin(), clocks.end()));
    // The clock counts from the start of the hold and stays below its 0.2 s length.
    EXPECT_LT(clocks.back(), 0.2);
    EXPECT_NEAR(editor.time(), 0.76, 1e-9); // one frame before the end
    EXPECT_FALSE(editor.previewClock());
}

TEST(VideoPlayer, StandsStillAtItsStopAndShowsAFrameItDecodedAtOnce)
{
    media::VideoPlayer player;
    player.setSource(fakes::tenSeconds(), {});
    // 1.52 s is picture 38 (1.52 × 25), about half a second of play after the seek to 1.0.
    player.setStop(1.52);
    int completed = 0;
    player.seek(1.0, [&] { ++completed; });
    ASSERT_TRUE(fakes::waitFor([&] { return completed == 1; }));
    player.play();
    ASSERT_TRUE(fakes::waitFor([&] { return ClipMaker::indexOf(player.frame()) == 38; }));
    // However late it is looked at, the clock and the picture wait at the stop.
    const QDeadlineTimer later(300);
    fakes::waitFor([&] { return later.hasExpired(); });
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.52);
    EXPECT_EQ(ClipMaker::indexOf(player.frame()), 38);

    // The next frame was decoded ahead: a seek to it shows it before returning.
    player.pause();
    player.seek(1.56, [&] { ++completed; });
    // Checked before any waiting, so the picture must have changed inside seek() itself; the
    // callback may still come later.
    EXPECT_EQ(ClipMaker::indexOf(player.frame()), 39);
    ASSERT_TRUE(fakes::waitFor([&] { return completed == 2; }));
    EXPECT_EQ(ClipMaker::indexOf(player.frame()), 39);
}

namespace {

// Sound whose output takes `leap` seconds of it the moment it starts, as an
// output that rendered far ahead did, and plays on in step after that.
class LeapingSound final : public media::SoundClock {
public:
    explicit LeapingSound(double leap) : leap_(leap) { }
    void setSource(const std::filesystem::path&) override { }
    void prepare(double, std::optional<double>) override { }
    // Keeps the starting point and the moment of starting; position() works everything out from
    // these.
    void start(double t, double speed, std::optional<double>) override
    {
        from_ = t;
        speed_ = speed;
        began_ = std::chrono::steady_clock::now();
    }
    void setSpeed(double speed) override { speed_ = speed; }
    void stop() override { began_.reset(); }
    // Start, plus the leap, plus the real time passed at the current speed: started at 1.0 with a
    // leap of 4, it says 5.5 after half a second. No value means the sound isn't running.
    std::optional<double> position() const override
    {
        if (!began_) return std::nullopt;
        return from_ + leap_
            + std::chrono::duration<double>(std::chrono::steady_clock::now() - *began_).count() * speed_;
    }

private:
    double leap_, from_ = 0, speed_ = 1;
    // Doubles as the running flag: empty before start() and after stop().
    std::optional<std::chrono::steady_clock::time_point> began_;
};

} // namespace

TEST(VideoPlayer, ThePictureNeverRunsFasterThanTheClipWhateverTheSoundDoes)
{
    media::VideoPlayer player(std::make_unique<LeapingSound>(4.0));
    player.setSource(fakes::tenSeconds(), {});
    int completed = 0;
    player.seek(1.0, [&] { ++completed; });
    ASSERT_TRUE(fakes::waitFor([&] { return completed == 1; }));
    // Taken before play(), so the measured time is never shorter than the time played and the
    // limit below can't be too tight for that reason.
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::pair<double, double>> ticks; // seconds since the start, clip time
    const int token = player.addObserver([&](double t) {
        ticks.emplace_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), t);
    });
    player.play();
    fakes::waitFor([&] { return !ticks.empty() && ticks.back().first > 0.5; });
    player.removeObserver(token);
    player.pause();
    ASSERT_FALSE(ticks.empty());
    // Allows 15% and 0.02 s over real time: half a second in, the clock may reach 1.595, while the
    // sound already claims 5.5.
    for (const auto& [since, t] : ticks) EXPECT_LE(t, 1.0 + since * 1.15 + 0.02) << since;
    // The limit alone would pass for a clock that never moved.
    EXPECT_GT(ticks.back().second, 1.4) << "it moves on";
}
