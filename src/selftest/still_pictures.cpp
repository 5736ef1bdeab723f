/*
 * Renders sample pauses over one fixed frame of the sample match and writes the pictures as PNG or
 * JPEG. Builders such as moveShot and styleFreeze fill a Pause with drawings, renderSample paints
 * it into a new picture, and writePicture encodes and stores that. Drawings that mark people are
 * placed from the players' feet at the frame's own moment, so the two must keep sharing one time.
 * The frame and its grass mask are made on the first render and reused. Failures travel as
 * UserFailure; marketingShots holds them back until each of its shots has been tried.
 */
#include "selftest/still_pictures.h"

#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/files/atomic_file.h"
#include "platform/graphics/context.h"
#include "render/players/grass_mask.h"
#include "render/renderer.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "selftest/sample_match.h"

#include <QBuffer>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <system_error>

namespace DevTools {

namespace {

constexpr double frameTime = 2.0; // the moment of the sample clip every still shows
constexpr int jpegQuality = 88;

// Turns the foot's pitch position into a picture fraction, the form in which the drawings here
// hold their points. The index is not checked, so it must be below the number of sample players.
Pt footAt(int player) { return fraction(foot(players()[std::size_t(player)], frameTime)); }

// The offset is added on the pitch, before the conversion to a picture fraction, so it is a
// distance along the ground. Added after fraction, it would be a share of the picture's width and
// height instead.
Pt besideFoot(int player, double along, double across)
{
    const Pt f = foot(players()[std::size_t(player)], frameTime);
    return fraction({f.x + along, f.y + across});
}

Pause stillFreeze() { return Pause(frameTime, 7, sampleCalibration()); }

// The second colour is the same for each ring made here; the caller picks the rest, which lets
// styleFreeze set five looks side by side with one line each.
Drawing ring(const char* color, Pt at, const char* text, const char* ringStyle, const char* box, double textSize,
             const char* textColor, double boxOpacity)
{
    Drawing d(Kind::ring, color, {at}, text);
    d.ringStyle = ringStyle;
    d.color2 = "#3fa9ff";
    d.box = box;
    d.textSize = textSize;
    d.textColor = textColor;
    d.boxOpacity = boxOpacity;
    return d;
}

Pause moveShot()
{
    Pause pause = stillFreeze();
    // The move below ends midway between these two points: (4 + 12) / 2 = 8 and (3 + 11) / 2 = 7.
    // Change the three offsets together to keep the player arriving in the middle of the zone.
    Drawing zone(Kind::zone, "#c8f03a", {besideFoot(2, 4, 3), besideFoot(2, 12, 11)});
    zone.style = "oval";
    zone.fill = "stripes";
    zone.fillOpacity = 0.8;
    zone.edge = "dashed";
    Drawing moved(Kind::moved, "#ffffff", {footAt(2), besideFoot(2, 8, 7)}, "Here");
    moved.style = "move";
    moved.box = "#c8f03a";
    pause.drawings = {zone, moved};
    return pause;
}

Pause wordsShot()
{
    Pause pause = stillFreeze();
    Drawing flat(Kind::pitchText, "#ffffff", {fraction({76, 50})}, "PRESS HERE");
    flat.style = "flat";
    flat.size = 0.95;
    Drawing standing(Kind::pitchText, "#ffe14d", {fraction({66, 16})}, "SPACE");
    standing.style = "standing";
    standing.size = 1.4;
    Drawing marked(Kind::ring, "#ffe14d", {footAt(4)}, "Brennan");
    marked.ringStyle = "double";
    marked.color2 = "#ffffff";
    pause.drawings = {flat, standing, marked};
    return pause;
}

Pause finishShot()
{
    Pause pause = samplePause(frameTime);
    // Keeps the highlights, spotlights and chains of the sample freeze. A kind added to the sample
    // later is dropped here unless this condition names it.
    std::erase_if(pause.drawings, [](const Drawing& d) {
        return d.kind != Kind::highlight && d.kind != Kind::spotlight && d.kind != Kind::chain;
    });
    return pause;
}

} // namespace

// The pause supplies the drawings, not the moment: the picture under them is the one at frameTime,
// so a pause made for another time would have its drawings off the players.
QImage renderSample(const Pause& pause, std::optional<double> clock, const Project* project, bool tacticsView)
{
    // The frame and its mask are the same for every still; made once.
    static const QImage frame = sampleFrame(frameTime);
    // There may be no mask, and the renderer then gets a null pointer. Being static, frame and
    // mask outlive each draw that points to them.
    static const std::optional<QImage> mask = GrassMask::make(frame);

    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the context's life before the picture is returned, so nothing still
        // holds it for painting when the caller gets it.
        gfx::Context ctx(picture);
        Renderer::draw(ctx,
                       {.frame = &frame,
                        .size = QSizeF(size),
                        .pause = pause,
                        .mask = mask ? &*mask : nullptr,
                        .clock = clock,
                        .broadcast = true,
                        .project = project,
                        .frozen = true,
                        .tacticsView = tacticsView});
    }
    return picture;
}

// A given quality selects JPEG and no quality selects PNG, whatever extension the file name has. A
// failed encoding and a failed write both end at the single throw below; only a completed write
// returns early.
void writePicture(const QImage& picture, const std::filesystem::path& file, std::optional<int> quality)
{
    // Encoded in memory and written by path as given: a name that is not
    // valid UTF-8 would not survive a trip through QString.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = quality ? picture.save(&buffer, "JPG", *quality) : picture.save(&buffer, "PNG");
    if (encoded) {
        try {
            AtomicFile::write(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
            return;
        } catch (const UserFailure&) {
            // said below, in the tools' own words
        }
    }
    throw UserFailure("Couldn't write the picture " + PlainText::shownName(file) + ".");
}

Pause styleFreeze(const std::filesystem::path& logo)
{
    Pause pause = stillFreeze();
    // The drawings keep the path and not the image, so the logo file has to exist until the pause
    // has been rendered.
    const std::string logoPath = logo.string();

    Drawing highlight(Kind::highlight, "#7b1e3a", {footAt(4)}, "Lindqvist");
    highlight.color2 = "#7fb8ff";
    highlight.logo = logoPath;
    highlight.labelOffset = {0.06, -0.04};
    highlight.style = "dim";
    highlight.box = "primary";
    highlight.textSize = 1.5;

    Drawing chain(Kind::chain, "#ff4d4d", {footAt(9), footAt(10), footAt(11)});
    chain.style = "line";
    chain.ringStyle = "dashed";
    chain.color2 = "#ffffff";

    Drawing moved(Kind::moved, "#ffffff", {footAt(2), besideFoot(2, 7, 6)}, "Here");
    moved.style = "move";
    Drawing ghost(Kind::moved, "#ffffff", {footAt(0), besideFoot(0, 6, -4)});
    ghost.style = "ghost";

    // The inset and the caption are placed on the picture rather than the pitch: 0.66 across and
    // 0.05 down is about pixel 845, 36 of 1280 by 720.
    Drawing inset(Kind::inset, "#c8f03a", {Pt{0.66, 0.05}});
    inset.board = std::string(sampleBoardJSON);

    Drawing flat(Kind::pitchText, "#ffffff", {fraction({70, 52})}, "PRESS HERE");
    flat.style = "flat";
    flat.size = 1.4;
    Drawing standing(Kind::pitchText, "#ffe14d", {fraction({64, 14})}, "GAP");
    standing.style = "standing";
    standing.size = 1.3;

    Drawing caption(Kind::text, "#111418", {Pt{0.2, 0.08}}, "Pressing trap");
    caption.logo = logoPath;
    caption.color2 = "#c8f03a";

    pause.drawings = {
        ring("#ffe14d", footAt(0), "Solid", "solid", "#2a9d8f", 1.2, "#ffe14d", 0.75),
        ring("#ffe14d", footAt(1), "Double", "double", "primary", 1.0, "", 1.0),
        ring("#ffe14d", footAt(3), "Dashed", "dashed", "secondary", 1.3, "", 1.0),
        ring("#ffe14d", footAt(5), "Disc", "disc", "dark", 0.8, "", 1.0),
        ring("#ffe14d", footAt(6), "Target", "target", "#ffffff", 1.6, "#7b1e3a", 0.9),
        highlight,
        chain,
        moved,
        ghost,
        inset,
        flat,
        standing,
        caption,
    };
    return pause;
}

void styleTest(const std::filesystem::path& png)
{
    // Drawings name their logo by file: it lives in a folder of its own, gone
    // with the folder, so the only file left is the picture asked for.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        throw UserFailure("Couldn't make a temporary folder for the test logo (" + folder.errorString().toStdString()
                          + ").");
    }
    const std::filesystem::path logo = std::filesystem::path(folder.path().toStdString()) / "test-logo.png";
    if (!makeTestLogo(logo)) {
        throw UserFailure("Couldn't write the test logo " + PlainText::shownName(logo) + ".");
    }
    // The temporary folder must still be in scope here, since its destructor deletes the logo that
    // rendering needs.
    writePicture(renderSample(styleFreeze(logo), std::nullopt), png);
}

void renderTest(const std::filesystem::path& png, std::optional<double> clock)
{
    writePicture(renderSample(samplePause(frameTime), clock), png);
}

void marketingShots(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored); // an unwritable folder shows in the writes

    Project finish("/x.mp4");
    finish.freezeBackground = "both";

    std::string missing;
    // Catches the failure of one shot so that the next is still tried, and gathers the names for
    // one message. If the first and last fail, missing reads "vell-move.jpg, vell-finish.jpg".
    const auto shoot = [&](const Pause& pause, const Project* project, const char* name) {
        try {
            writePicture(renderSample(pause, std::nullopt, project), folder / name, jpegQuality);
        } catch (const UserFailure&) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    };
    shoot(moveShot(), nullptr, "vell-move.jpg");
    shoot(wordsShot(), nullptr, "vell-words.jpg");
    shoot(finishShot(), &finish, "vell-finish.jpg");
    if (!missing.empty()) {
        throw UserFailure("Couldn't write " + missing + " in " + PlainText::shownName(folder) + ".");
    }
}

} // namespace DevTools
