/*
 * Runs a project of several clips through its whole life: opening, editing, reordering, saving,
 * reopening and exporting. The steps build on each other: editor a makes the freeze and the clip
 * order, b reopens what a saved, and the exports take b's clips, so changing an early step shifts
 * the expected names and lengths further down. Files are written into the given folder, each
 * outcome goes to a Report, and its result is returned.
 */
#include "selftest/workflow_tests.h"

#include "editor/editor.h"
#include "export/export_all.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "platform/media/writer.h"
#include "selftest/report.h"
#include "selftest/sample_clips.h"
#include "selftest/still_pictures.h"
#include "selftest/video_checks.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace DevTools {

namespace {

namespace fs = std::filesystem;

// Both tolerances are in seconds; the joined videos get the wider one.
constexpr double lengthTolerance = 0.15;
constexpr double joinTolerance = 0.3;
// The smaller copy of a clip fits inside this, keeping its shape.
constexpr QSize smallBox{640, 480};

// Lets the main thread deliver what the editor queued (loaded frames) for a while.
void wait(double seconds)
{
    // A nested event loop keeps queued events running while the test stands still here; a plain
    // sleep would block them.
    QEventLoop loop;
    QTimer::singleShot(int(std::lround(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

// A file that cannot be opened gives an empty string, so a search for a key in it finds nothing
// rather than throwing.
std::string textOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The paths come in clip order, so comparing them checks both which clips are there and how they
// are sorted.
std::vector<std::string> pathsOf(const Editor& editor)
{
    std::vector<std::string> paths;
    for (const Project& clip : editor.clips()) {
        paths.push_back(clip.clipPath);
    }
    return paths;
}

// False for a null project, so callers can pass Editor::project() straight in.
bool firstPauseHoldsOneDrawing(const Project* project)
{
    return project && !project->pauses.empty() && project->pauses.front().drawings.size() == 1;
}

// The clip scaled down to fit the box, as another program's export might
// hand it over: another size and encoder settings than our own exports.
void makeSmallCopy(const fs::path& clip, const fs::path& target)
{
    // The target size follows from the clip's own: 1280×720 is limited by the width and becomes
    // 640×360.
    media::FrameReader reader(clip);
    const QSize size = reader.size().scaled(smallBox, Qt::KeepAspectRatio);
    media::VideoWriter writer(target, size, reader.info().fps);
    while (const auto frame = reader.next()) {
        // The size already keeps the shape, so the ratio is ignored here and each frame comes out
        // exactly as large as the writer was told.
        writer.write(frame->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     frame->time);
    }
    writer.finish();
}

} // namespace

int clipsTest(const fs::path& folder, std::ostream& out)
{
    Report report(out);
    StoredSettings::setTesting(true);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path base = fs::absolute(folder);
    const fs::path corner = base / "Corner kick.mp4";
    const fs::path counter = base / "Counter attack.mp4";
    const fs::path press = base / "Press.mp4";

    // The steps share one try: an exception skips the rest and is reported as a failed step, and
    // the result is still returned.
    try {
        makeSampleWithSound(corner);
        // The 4 s of this clip and the 3 s of the next are counted on by the length checks at the
        // end.
        makeSample(counter, 4, 30);
        makeSample(press, 3, 30);

        Editor a;
        a.openClips({corner, counter});
        report.check(a.clips().size() == 2 && a.current() == 0 && a.project()
                         && a.project()->clipPath == corner.string(),
                     "opening two clips makes a project with both, showing the first");

        // The freeze is made at the current position, so the seek comes first, with a short wait
        // for the frame it asked for.
        a.seek(1.0, true);
        wait(0.3);
        a.setTool(std::nullopt);
        a.ensurePause();
        a.add(Drawing(Kind::ring, "#ffe14d", {Pt{0.5, 0.6}}, ""));
        report.check(a.project() && !a.project()->pauses.empty() && a.project()->pauses.front().duration == 3,
                     "a new freeze lasts 3 s by default");

        // The second clip has not been edited, so an undo offered here would belong to the first
        // one.
        a.showClip(1);
        report.check(a.project() && a.project()->clipPath == counter.string() && a.project()->pauses.empty()
                         && !a.canUndo(),
                     "switching clips shows the other clip, with its own undo");
        const auto listed = a.clips();
        report.check(!listed.empty() && !listed[0].pauses.empty() && listed[0].pauses.front().drawings.size() == 1,
                     "the first clip keeps its freeze and drawing");

        a.showClip(0);
        report.check(a.canUndo() && firstPauseHoldsOneDrawing(a.project()),
                     "back on the first clip, its undo still works");

        a.addClips({press});
        report.check(pathsOf(a) == std::vector{corner.string(), counter.string(), press.string()} && a.current() == 0,
                     "Add Clips puts them at the end");

        // The open clip itself moves from 0 to 1, and the current index has to follow it rather
        // than stay at 0.
        a.moveClip(0, 1);
        report.check(pathsOf(a) == std::vector{counter.string(), corner.string(), press.string()} && a.current() == 1
                         && a.project() && a.project()->clipPath == corner.string(),
                     "clips can be reordered");

        a.save(base / "several.bvell");
        report.check(textOf(base / "several.bvell").find("\"clips\"") != std::string::npos,
                     "a project with several clips saves them all");

        Editor b;
        b.openProject(base / "several.bvell");
        // Index 1 is the clip that was open when a saved, and the one with the freeze.
        report.check(b.clips().size() == 3 && b.current() == 1 && firstPauseHoldsOneDrawing(b.project()),
                     "and reopens with every clip, on the same one");

        // Press lies after the open clip, so index 1 still means the same clip. Counter attack and
        // Corner kick remain, in that order, for the exports below.
        b.removeClip(2);
        report.check(b.clips().size() == 2 && b.current() == 1, "a clip can be taken out");

        {
            Editor c;
            c.openClip(press);
            c.save(base / "single.bvell");
        }
        // Both searches are needed: an unreadable file reads as empty and would pass the second
        // one by itself.
        report.check(textOf(base / "single.bvell").find("\"clipPath\"") != std::string::npos
                         && textOf(base / "single.bvell").find("\"clips\"") == std::string::npos,
                     "a one-clip project saves as before");

        const fs::path each = base / "each";
        // Videos from an earlier run are removed, so the folder holds just what this run writes.
        fs::remove_all(each, ignored);
        fs::create_directories(each);
        const std::vector<fs::path> videos =
            Exporter::exportAll(b.snapshotClips(), each, std::nullopt, [](int, double) {});
        std::vector<double> lengths;
        lengths.reserve(videos.size());
        for (const fs::path& video : videos) {
            lengths.push_back(media::probe(video).duration);
        }
        std::string names;
        std::vector<std::string> fileNames;
        for (const fs::path& video : videos) {
            fileNames.push_back(video.filename().string());
            names += (names.empty() ? "\"" : ", \"") + fileNames.back() + "\"";
        }
        report.check(
            fileNames
                == std::vector<std::string>{"Counter attack (Brenvik Vell).mp4", "Corner kick (Brenvik Vell).mp4"},
            "One Video Each names them after the clips ([" + names + "])");
        std::string measured;
        for (const double length : lengths) {
            measured += (measured.empty() ? "" : ", ") + format("%.2f", length);
        }
        // The size is tested first, which keeps the indexing in range. Counter attack has no
        // freeze and stays at 4 s; the 9 s of Corner kick include its 3 s freeze.
        report.check(lengths.size() == 2 && std::abs(lengths[0] - 4) < lengthTolerance
                         && std::abs(lengths[1] - 9) < lengthTolerance,
                     "each video is its clip plus its freezes (" + measured + ")");

        Exporter::exportAll(b.snapshotClips(), std::nullopt, base / "joined.mp4", [](int, double) {});
        const media::Info joined = media::probe(base / "joined.mp4");
        // 4 s and 9 s end to end make 13.
        report.check(std::abs(joined.duration - 13) < joinTolerance,
                     format("Join Into One Video puts them end to end (%.2f s, expected 13)", joined.duration));
        report.check(joined.hasAudio, "the joined video keeps the sound");

        // Without this, a copy left by an earlier run would hide a failure to make a new one.
        fs::remove(base / "small.mp4", ignored);
        try {
            makeSmallCopy(press, base / "small.mp4");
        } catch (const std::exception&) {
            // Not inspected: a missing copy shows as the join's failure below.
        }
        // With no exported videos, front() would be undefined, so a path where no video was
        // written is passed instead. The 4 s Counter attack goes first and sets the size, and the
        // 3 s small copy follows.
        Exporter::join({videos.empty() ? each / "missing.mp4" : videos.front(), base / "small.mp4"},
                       base / "mixed.mp4");
        const media::Info mixed = media::probe(base / "mixed.mp4");
        // A file without video counts as 0×0, which fails the check and still prints.
        const QSize size = mixed.hasVideo ? mixed.size : QSize(0, 0);
        report.check(size == QSize(1280, 720) && std::abs(mixed.duration - 7) < joinTolerance,
                     format("clips of different sizes join at the first one's size (%d×%d, %.2f s)", size.width(),
                            size.height(), mixed.duration));
        // 5.5 s is 1.5 s into the second clip, so the picture shows the small copy after it was
        // fitted to the first one's size.
        writePicture(stillAt(base / "mixed.mp4", 5.5), base / "mixed-late.png");
    } catch (const std::exception& error) {
        report.stepFailed("clips", error.what());
    }
    return report.result();
}

} // namespace DevTools
