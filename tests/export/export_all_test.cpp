/*
 * Exports, joins and sends small generated clips, then reads the results back from disk. Each
 * picture of a clip carries its index and a clip may carry a tone, so the tests can tell which
 * picture or sound ended up where. A test takes a scratch folder of its own, writes clips into it,
 * runs the exporter and checks durations, pictures, loudness or the whole folder listing, in which
 * a forgotten working file shows up as an extra entry. Refusals are compared by their exact
 * sentence, and stops are requested from inside the progress callback. Some tests point
 * environment variables elsewhere and unset them at the end, since those belong to the whole
 * process.
 */
#include "export/export_all.h"
#include "export/package.h"
#include "export/work_files.h"

#include "model/user_failure.h"
#include "model/uuid.h"
#include "platform/files/hidden_files.h"
#include "platform/media/audio.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "support/clip_maker.h"
#include "support/modes_kept.h"
#include "support/processes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QColor>
#include <QImage>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The rate of the generated clips, by which frame counts become seconds: 10 frames are 0.4 s.
constexpr double fps = 25;

fs::path scratch()
{
    // The folder is named after the running test, so tests don't meet in one another's files.
    // Outside a running test there is no current test info, and this would dereference null.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return support::freshFolder("export-all", std::string(test->test_suite_name()) + "." + test->name());
}

// Returns the path it was given, so a clip can be made right where its path is needed. A tone of 0
// makes a clip without sound.
fs::path clip(const fs::path& file, int frames, double toneHz = 0, QSize size = {64, 48}, int rotation = 0)
{
    ClipMaker::make(file, {size, fps, frames, toneHz, rotation});
    return file;
}

// Mean loudness (root mean square of every channel) between two times.
double loudness(const media::Pcm& pcm, double from, double to)
{
    // Time is rounded to a whole sample position before multiplying by the channels, so the range
    // starts on the first channel: 0.05 s of stereo at 44100 starts at 2205 × 2 = 4410.
    const long a = std::lround(from * pcm.rate) * pcm.channels;
    // The end is held to the samples there are. A range wholly past the end is empty and gives 0,
    // so missing sound reads the same as silence.
    const long b = std::min<long>(std::lround(to * pcm.rate) * pcm.channels, long(pcm.samples.size()));
    double sum = 0;
    for (long i = a; i < b; ++i) sum += double(pcm.samples[std::size_t(i)]) * pcm.samples[std::size_t(i)];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

// The index every picture shows in its `area`, in order.
std::vector<int> indices(const fs::path& file, QRect area = {})
{
    std::vector<int> seen;
    media::FrameReader reader(file);
    // Reads until the reader has no more pictures; a null area means the whole picture.
    while (auto frame = reader.next())
        seen.push_back(ClipMaker::indexOf(area.isNull() ? frame->image : frame->image.copy(area)));
    return seen;
}

// Returns the user's sentence, or "no failure" when the call succeeds, so a comparison shows what
// came instead. Exceptions of other kinds pass through and fail the test.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const UserFailure& failure) {
        return failure.what();
    }
    return "no failure";
}

// Bare names of one folder level, hidden files included. They are sorted because a directory is
// listed in no particular order.
std::vector<fs::path> entries(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(Join, FilesOfOneEncodingAreCopiedWithEachSoundInPlace)
{
    const fs::path folder = scratch();
    // Sound, no sound, sound: the silent file's stretch stays silent.
    const auto files =
        std::vector{clip(folder / "a.mp4", 10, 440), clip(folder / "b.mp4", 15), clip(folder / "c.mp4", 10, 880)};
    std::vector<double> reports;
    EXPECT_EQ(Exporter::join(files, folder / "joined.mp4", [&](double f) { reports.push_back(f); }),
              media::JoinKind::copied);

    // The indices start again at 0 with each file: 0 to 9, 0 to 14, 0 to 9. A dropped, doubled or
    // misplaced picture at a seam breaks the sequence.
    std::vector<int> want;
    for (int n : {10, 15, 10})
        for (int k = 0; k < n; ++k) want.push_back(k);
    EXPECT_EQ(indices(folder / "joined.mp4"), want);
    const media::Info info = media::probe(folder / "joined.mp4");
    EXPECT_NEAR(info.duration, 35 / fps, 0.05);
    ASSERT_TRUE(info.hasAudio);
    const media::Pcm sound = media::decodeAudio(folder / "joined.mp4");
    // The files cover 0 to 0.4, 0.4 to 1.0 and 1.0 to 1.4 s. Each window stays 0.05 s inside its
    // file, away from the seams.
    EXPECT_GT(loudness(sound, 0.05, 0.35), 0.2);
    EXPECT_LT(loudness(sound, 0.45, 0.95), 0.01);
    EXPECT_GT(loudness(sound, 1.05, 1.35), 0.2);
    // Were the silent stretch left out, the track would last only the two tones' 0.8 s, and the
    // second tone would play over the wrong pictures.
    EXPECT_GT(info.audioDuration, 1.3);

    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // The last report is exactly 1, not merely close to it.
    EXPECT_EQ(reports.back(), 1.0);
    // The four are the three clips and the joined video.
    EXPECT_EQ(entries(folder).size(), 4u) << "no working file left beside the target";
}

TEST(Join, OtherSizesAreFittedIntoTheFirstOneKeepingTheirShape)
{
    const fs::path folder = scratch();
    // Narrower, then wider than the first file, then a turned one that must
    // show upright.
    const auto files =
        std::vector{clip(folder / "first.mp4", 5), clip(folder / "narrow.mp4", 5, 0, {32, 48}),
                    clip(folder / "wide.mp4", 5, 0, {128, 48}), clip(folder / "turned.mp4", 5, 0, {64, 48}, 90)};
    // Files of different sizes can't share one encoding, so this join has to encode again.
    EXPECT_EQ(Exporter::join(files, folder / "mixed.mp4"), media::JoinKind::encoded);

    const media::Info info = media::probe(folder / "mixed.mp4");
    EXPECT_EQ(info.size, QSize(64, 48));
    EXPECT_NEAR(info.duration, 20 / fps, 0.05);
    EXPECT_FALSE(info.hasAudio);

    media::FrameReader reader(folder / "mixed.mp4");
    std::vector<QImage> pictures;
    std::vector<double> times;
    while (auto frame = reader.next()) {
        pictures.push_back(frame->image);
        times.push_back(frame->time);
    }
    // Four files of 0.2 s make 0.8 s at the joined rate. Asserted, because the checks below index
    // into the pictures by time.
    ASSERT_EQ(pictures.size(), std::size_t(std::lround(20 / fps * media::joinedRate)));
    EXPECT_NEAR(times[1] - times[0], 1 / media::joinedRate, 1e-3);
    // Finds the picture at a time in the joined video. Each file fills 0.2 s, so 0.1, 0.3, 0.5 and
    // 0.7 are the middles of the four; 0.1 s into a file is 2.5 frames, which shows index 2 each
    // time.
    const auto at = [&](double t) -> const QImage& {
        return pictures[std::size_t(std::lround(t * media::joinedRate))];
    };
    // Accepts nearly black, since lossy coding needn't give back an exact zero.
    const auto dark = [](const QImage& picture, int x, int y) { return QColor(picture.pixel(x, y)).value() < 24; };

    EXPECT_EQ(ClipMaker::indexOf(at(0.1)), 2);
    // 32 by 48 stands in the middle, with bars left and right.
    EXPECT_EQ(ClipMaker::indexOf(at(0.3).copy(16, 0, 32, 48)), 2);
    // The bars are (64 - 32) / 2 = 16 wide, covering x from 0 to 15 and from 48 to 63; 4 and 59
    // lie well inside them.
    EXPECT_TRUE(dark(at(0.3), 4, 24));
    EXPECT_TRUE(dark(at(0.3), 59, 24));
    // 128 by 48 shrinks to 64 by 24, with bars above and below.
    EXPECT_EQ(ClipMaker::indexOf(at(0.5).copy(0, 12, 64, 24)), 2);
    // Here the bars are (48 - 24) / 2 = 12 high, covering y from 0 to 11 and from 36 to 47.
    EXPECT_TRUE(dark(at(0.5), 32, 3));
    EXPECT_TRUE(dark(at(0.5), 32, 44));
    // The turned file shows upright at full size.
    EXPECT_EQ(ClipMaker::indexOf(at(0.7)), 2);
}

TEST(Join, RefusalsLeaveTheTargetAsItWas)
{
    const fs::path folder = scratch();
    const fs::path a = clip(folder / "a.mp4", 5);
    // A tenth of a second of sound in one channel, with no picture track.
    media::writeAudio(media::Pcm{44100, 1, std::vector<float>(4410, 0.1f)}, folder / "Sound only.m4a");
    {
        std::ofstream(folder / "target.mp4") << "earlier";
    }
    // An input without a picture, no inputs at all, and a target that is itself an input. In the
    // last case the target holds plain text, so getting this sentence shows that the clash is
    // reported ahead of the file being unreadable.
    const struct {
        std::vector<fs::path> files;
        std::string sentence;
    } cases[] = {
        {{a, folder / "Sound only.m4a"}, "Sound only.m4a has no picture."},
        {{}, "Couldn't join the clips into one video."},
        {{a, folder / "target.mp4"},
         "The joined video can't replace one of the videos it is made from; choose another file."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { Exporter::join(c.files, folder / "target.mp4"); }), c.sentence);
        // Read again after each refusal, so a case that touched the target is named by its own
        // sentence.
        std::ifstream in(folder / "target.mp4");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier") << c.sentence;
    }
    // The two inputs and the target; a refusal leaves no working file either.
    EXPECT_EQ(entries(folder).size(), 3u);
}

TEST(Join, StopsWithinAFrameAndLeavesNothing)
{
    const fs::path folder = scratch();
    // The second size decides the route: equal sizes are copied, different ones encoded. Both
    // routes have their own loop to stop, so both are tried.
    for (const QSize second : {QSize(64, 48), QSize(32, 48)}) { // copied, then encoded again
        const auto files = std::vector{clip(folder / "a.mp4", 10, 440), clip(folder / "b.mp4", 10, 0, second)};
        std::stop_source stop;
        int reportsAfterStop = 0;
        EXPECT_THROW(Exporter::join(
                         files, folder / "joined.mp4",
                         [&](double f) {
                             // Counts before asking, so the report that requests the stop isn't
                             // counted itself; one more report after it would make the count 1.
                             reportsAfterStop += stop.stop_requested();
                             if (f > 0.3) stop.request_stop();
                         },
                         stop.get_token()),
                     Exporter::Cancelled);
        EXPECT_EQ(reportsAfterStop, 0);
        EXPECT_EQ(entries(folder), (std::vector<fs::path>{"a.mp4", "b.mp4"}));
    }
}

TEST(ExportNames, CleanedAndNumberedIgnoringCase)
{
    // Slashes and colons become hyphens, leading dots go, so that no hidden file results, and
    // control characters are dropped, U+0085 with its two bytes included. Other letters beyond
    // ASCII stay.
    const struct {
        std::string title;
        std::string safe;
    } cleaning[] = {
        {"Corner kick", "Corner kick"},   {"Half: second/third", "Half- second-third"},
        {"..hidden", "hidden"},           {"tab\there\x7f\xc2\x85", "tabhere"},
        {"Müller's run", "Müller's run"},
    };
    for (const auto& c : cleaning) EXPECT_EQ(Exporter::safeFileName(c.title), c.safe) << c.title;
    // Never past the limit, never through a character.
    const std::string long_(100, 'x');
    // The name is 102 bytes, as é takes two. A limit of 101 falls in the middle of é, so the whole
    // letter goes and 100 bytes remain.
    EXPECT_EQ(Exporter::safeFileName(long_ + "é", 101), long_);
    EXPECT_LE(Exporter::safeFileName(std::string(400, 'y')).size(), Exporter::longestName);

    // Carries the names given out so far from call to call; the numbering depends on passing the
    // same set each time.
    std::set<std::string> used;
    std::vector<std::string> names;
    for (const char* path : {"/a/Press.mp4", "/b/press.mov", "/c/Press.m4v", "/d/Corner: kick.mp4"})
        names.push_back(Exporter::exportName(Project(path), used));
    // "press" clashes with "Press" though the case differs, keeps its own spelling and becomes
    // number 2. The source's extension doesn't tell names apart, as each export ends in .mp4.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Press (Brenvik Vell).mp4", "press (Brenvik Vell) 2.mp4",
                                        "Press (Brenvik Vell) 3.mp4", "Corner- kick (Brenvik Vell).mp4"}));
    const std::string longName = Exporter::exportName(Project("/f/" + std::string(300, 'z') + ".mp4"), used);
    EXPECT_LE(longName.size(), Exporter::longestName);
    // The title is what gets shortened; the suffix and the extension survive whole.
    EXPECT_TRUE(longName.ends_with("z (Brenvik Vell).mp4"));
}

TEST(ExportAll, OneVideoEachNamedAfterTheClips)
{
    const fs::path folder = scratch();
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "out");
    // Two names that differ only in case, kept in separate folders so that the clips themselves
    // can't collide on a file system that ignores case.
    const Project first(clip(folder / "Press.mp4", 10).string());
    const Project second(clip(folder / "a" / "press.mp4", 5).string());
    {
        std::ofstream(folder / "out" / "Press (Brenvik Vell).mp4") << "earlier export";
    }
    std::vector<std::pair<int, double>> reports;
    // With a folder and no joined target, each clip becomes a video of its own; the joined test
    // passes them the other way round.
    const auto written = Exporter::exportAll({first, second}, folder / "out", std::nullopt,
                                             [&](int i, double f) { reports.emplace_back(i, f); });
    // A file already in the folder doesn't push the number up: the earlier export is replaced, and
    // the second gets its 2 from the first one's name in this run.
    EXPECT_EQ(written,
              (std::vector<fs::path>{folder / "out" / "Press (Brenvik Vell).mp4",
                                     folder / "out" / "press (Brenvik Vell) 2.mp4"}));
    EXPECT_NEAR(media::probe(written[0]).duration, 10 / fps, 0.05);
    EXPECT_NEAR(media::probe(written[1]).duration, 5 / fps, 0.05);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().first, 0);
    // The index stops at the last clip, since without a joined target no step follows the clips.
    EXPECT_EQ(reports.back(), std::make_pair(1, 1.0));
    // The exporter's own videos of one size always join by copying.
    EXPECT_EQ(Exporter::join(written, folder / "both.mp4"), media::JoinKind::copied);

    // A failing clip leaves the videos finished before it.
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    EXPECT_THROW(Exporter::exportAll({first, Project((folder / "missing.mp4").string())}, folder / "out", std::nullopt),
                 UserFailure);
    // The first clip was finished and in place before the missing one failed, so it stays.
    EXPECT_EQ(entries(folder / "out"), std::vector<fs::path>{"Press (Brenvik Vell).mp4"});
}

TEST(ExportAll, JoinedReportsEachClipThenTheJoinAndLeavesNoWorkFolder)
{
    const fs::path folder = scratch();
    const fs::path temp = folder / "tmp";
    fs::create_directories(temp);
    // Set before the export so that its work folder is made in here, where the listing afterwards
    // shows whether it was removed.
    setenv("TMPDIR", temp.c_str(), 1);
    std::vector<Project> projects;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) projects.emplace_back(clip(folder / name, 10, 440).string());
    // Holds the picture for 0.4 s, so the joined video lasts 30 / 25 + 0.4 = 1.6 s.
    projects[1].pauses.push_back(Pause(0.2, 0.4));

    std::vector<int> clipsSeen;
    const auto result = Exporter::exportAll(projects, std::nullopt, folder / "all.mp4", [&](int i, double f) {
        // An index is noted when it changes, so going back to an earlier clip would add an extra
        // entry to the list. The join counts as the step after the last clip, here 3.
        if (clipsSeen.empty() || clipsSeen.back() != i) {
            clipsSeen.push_back(i);
            // A clip's first report must be low, which shows that its fraction starts afresh. The
            // join is exempt from this.
            EXPECT_TRUE(i == 3 || f < 0.5) << i << " starts at " << f;
        }
    });
    EXPECT_EQ(result, std::vector<fs::path>{folder / "all.mp4"});
    EXPECT_EQ(clipsSeen, (std::vector<int>{0, 1, 2, 3}));
    const media::Info info = media::probe(folder / "all.mp4");
    EXPECT_NEAR(info.duration, 30 / fps + 0.4, 0.06);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_TRUE(entries(temp).empty());

    // A target that is one of the clips is refused before any work.
    EXPECT_EQ(failureOf([&] { Exporter::exportAll(projects, std::nullopt, projects[2].clipURL()); }),
              "The export can't replace the clip it is made from; choose another file.");
    // A failing second clip: nothing joined, no parts left.
    projects[1].clipPath = (folder / "missing.mp4").string();
    EXPECT_THROW(Exporter::exportAll(projects, std::nullopt, folder / "again.mp4"), UserFailure);
    // The first clip had been made by then, yet it stays a part in the work folder and goes with
    // it.
    EXPECT_FALSE(fs::exists(folder / "again.mp4"));
    EXPECT_TRUE(entries(temp).empty());
    unsetenv("TMPDIR");
}

// The rename into place is where an export is done. A stop asked for at the
// last report before it ends the work with the disk as it was; one asked for
// at the report after it is too late, and the work returns with the new video
// in place. Which report is the last is counted on a run that isn't stopped.
TEST(ExportAll, AStopBeforeTheRenameLeavesTheDiskAsItWasAndAfterItIsTooLate)
{
    const fs::path folder = scratch();
    const fs::path out = folder / "out";
    const Project a(clip(folder / "a.mp4", 10).string()), b(clip(folder / "b.mp4", 10).string());
    const fs::path older = clip(folder / "Older.mp4", 25); // 1 s
    const auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Every entry under `out`: a link's target, a folder, the older video's
    // bytes or others.
    const auto disk = [&] {
        std::map<fs::path, std::string> seen;
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            // Keyed by the path relative to the folder, so two snapshots can be compared as whole
            // maps.
            std::string& what = seen[entry.path().lexically_relative(out)];
            // Links are asked about first because the other questions follow them: a link to the
            // older video would read as that video, and a link replaced by a copy would go
            // unnoticed.
            if (entry.is_symlink())
                what = "a link to " + fs::read_symlink(entry.path()).string();
            else if (entry.is_directory())
                what = "a folder";
            else
                what = bytes(entry.path()) == bytes(older) ? "the older video" : "something else";
        }
        return seen;
    };

    using Run = std::function<void(const fs::path&, const Exporter::ClipProgress&, std::stop_token)>;
    // Brings the export of a single clip, whose progress is a bare fraction, to the shape of the
    // other jobs by reporting it as clip 0.
    const Run exportOne = [&](const fs::path& target, const Exporter::ClipProgress& report, std::stop_token stop) {
        Exporter::exportClip(
            a, target, [&](double f) { report(0, f); }, stop);
    };
    const Run joinBoth = [&](const fs::path& target, const Exporter::ClipProgress& report, std::stop_token stop) {
        Exporter::exportAll({a, b}, std::nullopt, target, report, stop);
    };
    const Run send = [&](const fs::path& target, const Exporter::ClipProgress& report, std::stop_token stop) {
        Exporter::sendToBrenvik({a, b}, "Saturday", target, report, stop);
    };
    // New videos last 10 / 25 = 0.4 s for one clip and 20 / 25 = 0.8 s for two joined, against the
    // older video's 1 s, so the duration tells which one is there.
    const struct {
        const char* what;
        Run run;
        fs::path target;
        int reportsAfterRename;
        double seconds; // of the new video at out/Older.mp4
    } cases[] = {
        {"export over a file", exportOne, out / "Older.mp4", 1, 0.4},
        {"export onto a link", exportOne, out / "Link.mp4", 1, 0.4},
        {"join over a file", joinBoth, out / "Older.mp4", 1, 0.8},
        {"join onto a link", joinBoth, out / "Link.mp4", 1, 0.8},
        // The clip folder appears under its name last of all, and says nothing after.
        {"send", send, out / "Saturday", 0, 0},
    };
    // An older video and a link to it.
    const auto reset = [&] {
        // Starts from nothing each time, as a run that gets through replaces the older video. The
        // link's target is relative and so resolves inside the same folder.
        fs::remove_all(out);
        fs::create_directories(out);
        fs::copy_file(older, out / "Older.mp4");
        fs::create_symlink("Older.mp4", out / "Link.mp4");
    };
    reset();
    // Taken right after a reset; a stopped run has to match it entry for entry.
    const auto asItWas = disk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs the job with a stop at report `stopAt` (none for -1): whether
        // it ended Cancelled, and how many reports it made.
        const auto run = [&](int stopAt) {
            reset();
            std::stop_source stop;
            int reports = 0;
            try {
                c.run(
                    c.target,
                    [&](int, double) {
                        // Reports are numbered from 0, and the count goes up whether or not the
                        // stop is asked for. With -1 no report matches and the job runs through.
                        if (reports++ == stopAt) stop.request_stop();
                    },
                    stop.get_token());
            } catch (const Exporter::Cancelled&) {
                return std::pair{true, reports};
            }
            return std::pair{false, reports};
        };
        // Turns the count of a full run into an index: of 12 reports, numbered 0 to 11, with one
        // after the rename, the last before it is 12 - 1 - 1 = 10. This relies on a job making the
        // same number of reports each time.
        const int lastBefore = run(-1).second - 1 - c.reportsAfterRename;
        ASSERT_GT(lastBefore, 0);

        EXPECT_TRUE(run(lastBefore).first);
        EXPECT_EQ(disk(), asItWas);

        // With no report after the rename, there is no moment from which to ask too late.
        if (c.reportsAfterRename == 0) continue;
        EXPECT_FALSE(run(lastBefore + 1).first);
        EXPECT_EQ(entries(out), (std::vector<fs::path>{"Link.mp4", "Older.mp4"}));
        // Exporting onto a link writes through it: the link stays as it was and the file it points
        // to becomes the new video. That is why both kinds of case look at Older.mp4 for the
        // duration.
        EXPECT_EQ(fs::read_symlink(out / "Link.mp4"), "Older.mp4");
        EXPECT_NEAR(media::probe(out / "Older.mp4").duration, c.seconds, 0.05);
    }
}

// kill -9 can't be caught: a send or a joined export killed midway leaves
// its working folder with the clips made so far. The next one into the same
// place removes it once nothing holds it and nothing was written in it for
// a minute, removing links inside rather than following them. A folder a
// running export holds and folders of other names stay.
TEST(WorkFolders, TheNextSendOrExportRemovesWhatAKilledOneLeft)
{
    const fs::path folder = scratch();
    const fs::path library = folder / "library", temp = folder / "tmp", outside = folder / "outside";
    for (const fs::path& made : {library, temp, outside}) fs::create_directories(made);
    {
        std::ofstream(outside / "notes.txt") << "kept";
    }
    setenv("TMPDIR", temp.c_str(), 1);
    const Project good(clip(folder / "good.mp4", 25).string());
    // Ends the process from inside the progress callback, midway through the work, where no
    // destructor or handler gets to tidy up. It must run in a child, or the test itself would die.
    const Exporter::ClipProgress killer = [](int, double fraction) {
        if (fraction > 0.3) ::raise(SIGKILL);
    };
    struct Case {
        const char* name;
        fs::path place;
        std::string_view prefix;
        std::function<void(const Exporter::ClipProgress&)> run;
    };
    const Case cases[] = {
        {"send", library, HiddenFiles::sendFolderPrefix,
         [&](const Exporter::ClipProgress& progress) {
             // An empty progress function tells the following run from the killed one. They send
             // to different names, so the second one can't remove the leftovers merely by writing
             // over them.
             Exporter::sendToBrenvik({good}, "List", library / (progress ? "Killed" : "List"), progress);
         }},
        {"joined", temp, HiddenFiles::joinFolderPrefix,
         [&](const Exporter::ClipProgress& progress) {
             Exporter::exportAll({good, good}, std::nullopt, folder / "all.mp4", progress);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = support::inChild([&] { c.run(killer); });
        // Makes sure the child died from the kill; one that finished or failed by itself would
        // leave nothing to test.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        std::vector<fs::path> left;
        for (const fs::path& name : entries(c.place))
            if (name.string().starts_with(c.prefix)) left.push_back(c.place / name);
        // Exactly one folder with the prefix may be there, so the one taken below is surely the
        // killed run's.
        ASSERT_EQ(left.size(), 1u);
        const fs::path killed = left[0];
        EXPECT_FALSE(fs::is_empty(killed));
        // One link to a file and one to a folder, both leading outside. A removal that followed
        // them would empty the outside folder, which is compared at the end of the round.
        fs::create_symlink(outside / "notes.txt", killed / "notes link");
        fs::create_directory_symlink(outside, killed / "folder link");

        const std::string prefix(c.prefix);
        // Both begin with the right prefix but don't continue as a plain Uuid: one has a word
        // there, the other a Uuid with a letter too many. Matching on the prefix alone would
        // delete them.
        const fs::path unlike = c.place / (prefix + "notes"), longer = c.place / (prefix + Uuid::make().string() + "x");
        for (const fs::path& other : {unlike, longer}) {
            fs::create_directory(other);
            std::ofstream(other / "part.mp4") << "kept";
        }
        // Held by this object until the end of the round, so it stays in use while the next run
        // cleans up.
        const Exporter::WorkFolder held(c.place, c.prefix);
        // All four folders are made old, contents included, so age spares none of them: the killed
        // one must go, and the rest stay because of their names or because they are held.
        for (const fs::path& old : {killed, unlike, longer, held.path()}) {
            for (const auto& entry : fs::directory_iterator(old)) support::makeOld(entry.path());
            support::makeOld(old);
        }

        c.run({});
        // Looks at the name itself without following a link, so even a dangling leftover would
        // count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(killed)));
        for (const fs::path& kept : {unlike, longer, held.path()}) EXPECT_TRUE(fs::exists(kept)) << kept;
        EXPECT_EQ(entries(outside), std::vector<fs::path>{"notes.txt"});
    }
    EXPECT_TRUE(fs::exists(library / "List" / "playlist.json"));
    EXPECT_TRUE(fs::exists(folder / "all.mp4"));
    unsetenv("TMPDIR");
}

TEST(Package, PlaylistKeysAndTypesReadBack)
{
    const fs::path folder = scratch();
    fs::create_directories(folder / "one");
    fs::create_directories(folder / "two");
    // The title contains a colon, which a file name may not keep, and a second dot, which must not
    // be taken for the extension.
    Project corner(clip(folder / "one" / "Corner: kick.v2.mp4", 25, 440).string());
    corner.pauses.push_back(Pause(0.4, 0.6));
    const Project press(clip(folder / "two" / "Press", 10).string());

    const fs::path package = folder / "library" / "Saturday";
    std::vector<int> clipsSeen;
    // The same clip is sent twice to show that the number in front keeps the two files apart; they
    // appear as 02 and 03.
    Exporter::sendToBrenvik({corner, press, press}, "Saturday's opponent", package, [&](int i, double) {
        if (clipsSeen.empty() || clipsSeen.back() != i) clipsSeen.push_back(i);
    });
    EXPECT_EQ(clipsSeen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(entries(package),
              (std::vector<fs::path>{"01 Corner- kick.v2.mp4", "02 Press.mp4", "03 Press.mp4", "playlist.json"}));
    // The working folder was made beside the package, so it would show here if it were still
    // around.
    EXPECT_EQ(entries(folder / "library"), std::vector<fs::path>{"Saturday"});

    std::ifstream in(package / "playlist.json");
    // The raw text is kept because the order of keys can only be seen there; the parsed object
    // sorts its keys itself.
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const auto json = nlohmann::json::parse(text);
    ASSERT_TRUE(json.is_object());
    // Keys come sorted in every object.
    EXPECT_LT(text.find("\"clips\""), text.find("\"made\""));
    EXPECT_LT(text.find("\"made\""), text.find("\"name\""));
    EXPECT_LT(text.find("\"name\""), text.find("\"version\""));
    EXPECT_LT(text.find("\"duration\""), text.find("\"file\""));
    EXPECT_LT(text.find("\"at\""), text.find("\"end\""));
    EXPECT_LT(text.find("\"end\""), text.find("\"hold\""));

    EXPECT_EQ(json["version"], 1);
    EXPECT_TRUE(json["version"].is_number_integer());
    EXPECT_EQ(json["name"], "Saturday's opponent");
    ASSERT_TRUE(json["made"].is_string());
    // The form YYYY-MM-DDThh:mm:ssZ has 20 characters, with the T at index 10 and a Z for UTC at
    // the end.
    EXPECT_EQ(json["made"].get<std::string>().size(), 20u);
    EXPECT_EQ(json["made"].get<std::string>()[10], 'T');
    EXPECT_EQ(json["made"].get<std::string>().back(), 'Z');
    ASSERT_TRUE(json["clips"].is_array());
    ASSERT_EQ(json["clips"].size(), 3u);
    const auto& first = json["clips"][0];
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first["title"], "Corner: kick.v2");
    EXPECT_EQ(first["file"], "01 Corner- kick.v2.mp4");
    ASSERT_TRUE(first["duration"].is_number());
    // One second of clip plus the 0.6 s pause.
    EXPECT_NEAR(first["duration"].get<double>(), 1.6, 0.06);
    ASSERT_TRUE(first["freezes"].is_array());
    ASSERT_EQ(first["freezes"].size(), 1u);
    for (const char* key : {"at", "hold", "end"}) EXPECT_TRUE(first["freezes"][0][key].is_number()) << key;
    // The times are those of the exported video: the freeze starts at 0.4 and ends at 0.4 + 0.6 =
    // 1.0. "hold" is a point in time as well, a tenth of a second before the end, and not the
    // pause's length.
    EXPECT_NEAR(first["freezes"][0]["at"].get<double>(), 0.4, 0.03);
    EXPECT_NEAR(first["freezes"][0]["end"].get<double>(), 1.0, 0.03);
    EXPECT_NEAR(first["freezes"][0]["hold"].get<double>(), 0.9, 0.03);
    EXPECT_EQ(json["clips"][1]["title"], "Press");
    // A clip without pauses still has the key, with an empty list.
    EXPECT_TRUE(json["clips"][1]["freezes"].empty());

    // An existing folder is neither replaced nor merged into.
    EXPECT_EQ(failureOf([&] { Exporter::sendToBrenvik({press}, "again", package); }),
              "A folder named \"Saturday\" is already there; choose another name.");
    EXPECT_EQ(entries(package).size(), 4u);
}

// The playlist is JSON, whose text is UTF-8: a clip named in Latin-1 is
// listed under the very name of the video written for it, so the meeting
// application finds every clip of the folder.
TEST(Package, EveryClipIsListedUnderTheNameOfItsVideo)
{
    const fs::path folder = scratch();
    // The first name is valid UTF-8 and stays as it is. In the others each byte that isn't valid
    // becomes one U+FFFD, so the single byte \xfc gives one mark and the two quote bytes give one
    // each.
    const struct {
        std::string name;
        std::string title;
    } cases[] = {
        {"Spiel_M\xc3\xbcnchen.mp4", "Spiel_M\xc3\xbcnchen"},
        {"Spiel_M\xfcnchen.mp4", "Spiel_M\uFFFDnchen"},
        {"\x93Press\x94.mp4", "\uFFFDPress\uFFFD"},
    };
    std::vector<Project> projects;
    for (const auto& c : cases) projects.emplace_back(clip(folder / c.name, 5).string());
    const fs::path package = folder / "library" / "Saturday";
    Exporter::sendToBrenvik(projects, "Saturday", package);

    std::ifstream in(package / "playlist.json");
    const auto listed = nlohmann::json::parse(in)["clips"];
    ASSERT_EQ(listed.size(), std::size(cases));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(listed[i]["title"], cases[i].title);
        // The path is built from the listed name alone, so finding the video proves that both
        // names agree byte for byte.
        const fs::path video = package / listed[i]["file"].get<std::string>();
        ASSERT_TRUE(fs::exists(video));
        // So close a match means the playlist states the written video's own duration, not an
        // estimate from the clip.
        EXPECT_NEAR(media::probe(video).duration, listed[i]["duration"].get<double>(), 1e-9);
    }
    EXPECT_EQ(entries(package).size(), std::size(cases) + 1);
}

TEST(Package, FailureOrCancelMidwayLeavesNothing)
{
    const fs::path folder = scratch();
    const Project good(clip(folder / "good.mp4", 10).string());
    const Project missing((folder / "missing.mp4").string());
    const fs::path library = folder / "library";
    fs::create_directories(library);
    {
        // A stranger's file in the library shows that tidying up takes away just what the send
        // made.
        std::ofstream(library / "someone else's.txt") << "kept";
    }

    EXPECT_THROW(Exporter::sendToBrenvik({good, good, missing}, "List", library / "List"), UserFailure);
    EXPECT_EQ(entries(library), std::vector<fs::path>{"someone else's.txt"});

    std::stop_source stop;
    EXPECT_THROW(Exporter::sendToBrenvik(
                     {good, good, good}, "List", library / "List",
                     [&](int i, double f) {
                         // Stops in the second clip, when the first is already finished in the
                         // working folder and has to go as well.
                         if (i == 1 && f > 0.3) stop.request_stop();
                     },
                     stop.get_token()),
                 Exporter::Cancelled);
    EXPECT_EQ(entries(library), std::vector<fs::path>{"someone else's.txt"});

    // An empty list still makes a package with an empty clip list.
    Exporter::sendToBrenvik({}, "Nothing", library / "Empty");
    std::ifstream in(library / "Empty" / "playlist.json");
    EXPECT_TRUE(nlohmann::json::parse(in)["clips"].empty());
}

// A send into a place where its clip folder can't be made (a file, a
// read-only folder) says that it couldn't make the clip folder, and where,
// and leaves the place as it was.
TEST(Package, APlaceWhereTheClipFolderCantBeMadeIsNamed)
{
    const fs::path folder = scratch();
    const Project good(clip(folder / "good.mp4", 10).string());
    std::ofstream(folder / "a file") << "kept";
    // Both folders have to exist before the write permission is taken away, as nothing can be
    // created in them afterwards.
    fs::create_directories(folder / "read-only" / "inner");
    fs::permissions(folder / "read-only", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(folder / "read-only" / "inner",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The place named is the package's parent, even where that doesn't exist itself, as with
    // "deeper" and "new". The reason in brackets is the system's own wording.
    const struct {
        fs::path package;
        fs::path place;
        std::string why;
    } cases[] = {
        {folder / "a file" / "List", folder / "a file", "Not a directory"},
        {folder / "a file" / "deeper" / "List", folder / "a file" / "deeper", "Not a directory"},
        {folder / "read-only" / "List", folder / "read-only", "Permission denied"},
        {folder / "read-only" / "inner" / "List", folder / "read-only" / "inner", "Permission denied"},
        {folder / "read-only" / "new" / "List", folder / "read-only" / "new", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        std::string said;
        {
            const ModesKept modes;
            said = failureOf([&] { Exporter::sendToBrenvik({good}, "List", c.package); });
        }
        EXPECT_EQ(said, "Couldn't make the clip folder in " + c.place.string() + " (" + c.why + ").");
    }
    // No "new" folder appeared, and the plain file still has its four bytes.
    EXPECT_EQ(entries(folder / "read-only"), std::vector<fs::path>{"inner"});
    EXPECT_TRUE(entries(folder / "read-only" / "inner").empty());
    EXPECT_EQ(fs::file_size(folder / "a file"), 4u);
    // Write permission is given back because entries can't be deleted from a folder without it,
    // and the scratch folder would then resist being cleared.
    fs::permissions(folder / "read-only", fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(folder / "read-only" / "inner", fs::perms::owner_write, fs::perm_options::add);
}

TEST(Package, LibraryFollowsTheEnvironment)
{
    // This variable names the library itself and is used as it stands, space included; the data
    // home below is a base to which the library's own subfolders are added.
    setenv("BRENVIK_CLIPS_DIR", "/srv/meeting clips", 1);
    EXPECT_EQ(Exporter::brenvikLibrary(), fs::path("/srv/meeting clips"));
    // Cleared before the second check, so that the data home alone decides the answer there.
    unsetenv("BRENVIK_CLIPS_DIR");
    setenv("XDG_DATA_HOME", "/home/coach/.data", 1);
    EXPECT_EQ(Exporter::brenvikLibrary(), fs::path("/home/coach/.data/Brenvik/Clips"));
    unsetenv("XDG_DATA_HOME");
}
