// The clip's sound in an export lies where its time stamps put it: a late
// start and a gap in the middle stay silent, and the sound after them stays
// in step with the picture, across the holds too.
#include "export/export_all.h"
#include "export/exporter.h"

#include "platform/media/audio.h"
#include "platform/media/info.h"
#include "platform/media_test_support.h"
#include "support/gapped_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GappedSound::Window;

TEST(ExportSound, EveryPieceOfSoundPlaysAtItsTimeStamp)
{
    struct Case {
        const char* name;
        GappedSound::Spec spec;
        std::vector<Pause> pauses;
        std::vector<Window> windows; // output seconds
    };
    const GappedSound::Spec late = GappedSound::lateStart(), gap = GappedSound::gapInTheMiddle(),
                            overlap = GappedSound::overlaps();
    const Case cases[] = {
        {"late start", late, {}, {{0.02, 0.44, false}, {0.56, 1.44, true}, {1.56, 1.95, false}}},
        {"gap in the middle",
         gap,
         {},
         {{0.05, 0.47, true}, {0.58, 0.76, false}, {0.86, 1.27, true}, {1.38, 1.95, false}}},
        {"overlap in the middle", overlap, {}, {{0.05, 0.88, true}, {0.97, 1.95, false}}},
        // A 0.5 s hold at 1 s, after the gap: the rest of the tone follows it.
        {"gap, then a hold",
         gap,
         {Pause(1.0, 0.5)},
         {{0.86, 0.97, true}, {1.06, 1.45, false}, {1.55, 1.77, true}, {1.88, 2.4, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder(std::string("ExportSound-") + c.name);
        const auto clip = folder / "clip.mp4";
        GappedSound::make(clip, c.spec);
        Project project(clip.string());
        project.pauses = c.pauses;

        Exporter::exportClip(project, folder / "export.mp4");

        ASSERT_TRUE(media::probe(folder / "export.mp4").hasAudio);
        GappedSound::expectWindows(media::decodeAudio(folder / "export.mp4"), c.windows);
    }
}

// A join lays each file's sound by its time stamps too.
TEST(ExportSound, JoinedFilesKeepTheirSoundAtItsTimeStamps)
{
    const ScratchFolder folder;
    // Two 2 s clips whose tone starts 0.5 s in.
    const GappedSound::Spec late = GappedSound::lateStart();
    GappedSound::make(folder / "a.mp4", late);
    GappedSound::make(folder / "b.mp4", late);

    EXPECT_EQ(Exporter::join({folder / "a.mp4", folder / "b.mp4"}, folder / "joined.mp4"), media::JoinKind::copied);

    GappedSound::expectWindows(
        media::decodeAudio(folder / "joined.mp4"),
        {{0.02, 0.44, false}, {0.56, 1.44, true}, {1.56, 2.44, false}, {2.56, 3.44, true}, {3.56, 3.95, false}});
}

// A recording whose sound switches between stereo and mono exports with its
// sound through every switch, under the whole picture, freeze included.
TEST(ExportSound, SoundThatChangesItsLayoutLastsAsLongAsThePicture)
{
    const ScratchFolder folder;
    const auto clip = folder / "recording.mkv";
    makeChangingSound(clip);
    Project project(clip.string());
    project.pauses = {Pause(1.5, 0.5)};

    Exporter::exportClip(project, folder / "export.mp4");

    const media::Info info = media::probe(folder / "export.mp4");
    ASSERT_TRUE(info.hasAudio);
    EXPECT_NEAR(info.duration, 4.5, 0.1);
    EXPECT_NEAR(info.audioDuration, info.duration, 0.1);
    const media::Pcm sound = media::decodeAudio(folder / "export.mp4", 48000, 1);
    EXPECT_NEAR(sound.duration(), info.duration, 0.1);
}
