/*
 * Checks how a freeze is finished: darkened or blurred background, flash, logo wipe and corner
 * logo, along with the settings and project data that select them. Most checks render the same
 * frozen frame twice, once plain and once with a single option changed, and compare luminance at
 * fixed places, so they need no stored reference pictures. The crest image is made first because
 * the logo variants load it by path. The last part exports two videos from one sample clip and
 * repeats some of the measurements on decoded frames, reusing the moved player's freeze and the
 * places measured earlier.
 */
#include "selftest/workflow_tests.h"

#include "export/exporter.h"
#include "model/project_json.h"
#include "model/settings.h"
#include "model/settings_json.h"
#include "platform/files/stored_settings.h"
#include "platform/graphics/context.h"
#include "platform/media/info.h"
#include "render/finish/finish.h"
#include "render/players/grass_mask.h"
#include "render/renderer.h"
#include "selftest/report.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "selftest/sample_match.h"
#include "selftest/still_pictures.h"
#include "selftest/video_checks.h"

#include <QColor>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace DevTools {

namespace {

namespace fs = std::filesystem;

// The frame, the players' feet and the exported freezes all use this instant; the measured places
// match the picture only while they agree.
constexpr double freezeTime = 2.0;
constexpr const char* drawingColour = "#ffe14d";
// The logo wipe's band, "#111418".
constexpr int bandRed = 17, bandGreen = 20, bandBlue = 24;
// Allowed on each channel by itself, the limit excluded: red passes from 6 to 28.
constexpr int bandMargin = 12;
// The player moved by the freeze of a moved player, how far (metres), where
// his old place is looked at (metres up from his feet) and the grass beside
// it (metres to his left); and how close in luminance the two must be.
constexpr int movedPlayer = 7;
constexpr double movedBy = 8;
constexpr double chestHeight = 0.9;
// Has to stay well short of movedBy, or the grass sample would land on the player at his new
// place.
constexpr double besideBy = 2.5;
constexpr double sameSpot = 12;

// Mean luminance of the square of radius r around (x, y).
double lum(const QImage& picture, int x, int y, int r)
{
    double sum = 0;
    int count = 0;
    // Clipped to the picture: r = 3 averages 49 pixels inside it but only 16 at the corner (0, 0),
    // and r = 0 reads one pixel.
    for (int row = std::max(0, y - r); row <= std::min(picture.height() - 1, y + r); ++row) {
        for (int column = std::max(0, x - r); column <= std::min(picture.width() - 1, x + r); ++column) {
            const QRgb p = picture.pixel(column, row);
            sum += 0.3 * qRed(p) + 0.59 * qGreen(p) + 0.11 * qBlue(p);
            ++count;
        }
    }
    // A square wholly outside the picture holds no pixels and gives 0, not a division by zero.
    return count > 0 ? sum / count : 0;
}

// The largest luminance difference between two pictures over every third
// pixel of a region; 0 for an empty region.
double most(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1)
{
    // The far bounds are excluded, and each sample is a single pixel, so one differing pixel is
    // enough to raise the result.
    double largest = 0;
    for (int y = y0; y < y1; y += 3) {
        for (int x = x0; x < x1; x += 3) {
            largest = std::max(largest, std::abs(lum(a, x, y, 0) - lum(b, x, y, 0)));
        }
    }
    return largest;
}

struct Place {
    int x = 0;
    int y = 0;
};

// `up` is in pixels, so callers multiply metres by scale() first; it is subtracted because y grows
// downwards. A ground point that does not project is taken as (0, 0).
Place placeOf(Pt ground, double up = 0)
{
    const QPointF p = picture(ground).value_or(QPointF());
    return {int(p.x()), int(p.y() - up)};
}

// The sharpest luminance step down the picture's column across the far touchline.
double edge(const QImage& picture, Place touchline)
{
    // Takes the largest step between neighbouring rows, not the total change, because blur keeps
    // the total and spreads it: a change of 60 within one row gives 60, the same change spread
    // evenly over six rows gives 10.
    double sharpest = 0;
    for (int i = touchline.y - 12; i <= touchline.y + 12; ++i) {
        sharpest = std::max(sharpest, std::abs(lum(picture, touchline.x, i + 1, 0) - lum(picture, touchline.x, i, 0)));
    }
    return sharpest;
}

// Renders the test freeze over the frame at 2 s as the exporter would.
class Renders {
public:
    // The frame and its mask are made once here and shared by every render, so two renders differ
    // only by project and clock.
    Renders(fs::path folder, Pause freeze)
        : folder_(std::move(folder)), freeze_(std::move(freeze)), frame_(sampleFrame(freezeTime)),
          mask_(GrassMask::make(frame_))
    {
    }

    // Without a clock the freeze is drawn as it looks while editing. With `save` the picture is
    // also written to the folder.
    QImage operator()(const Project& project, std::optional<double> clock, const char* save = nullptr) const
    {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, which would otherwise show wherever nothing is
        // painted.
        picture.fill(Qt::transparent);
        {
            // This scope ends the context before the picture is saved or returned.
            gfx::Context ctx(picture);
            Renderer::draw(ctx,
                           {.frame = &frame_,
                            .size = QSizeF(size),
                            .pause = freeze_,
                            .mask = mask_ ? &*mask_ : nullptr,
                            .clock = clock,
                            .broadcast = true,
                            .project = &project,
                            .frozen = true});
        }
        if (save != nullptr) {
            try {
                writePicture(picture, folder_ / save);
            } catch (const std::exception&) {
                // The pictures are for a person to look at; the checks do not need them.
            }
        }
        return picture;
    }

private:
    fs::path folder_;
    Pause freeze_;
    // Has to stay declared before mask_: members are initialised in the order of declaration, and
    // the mask is made from the frame.
    QImage frame_;
    // May be empty, in which case the renderer is handed a null pointer.
    std::optional<QImage> mask_;
};

// A project that differs from the plain one in a single field. A field name matching neither case
// leaves it plain, which is how the baseline is made; a logo path also puts the logo in the top
// right corner.
Project variant(const char* field, const std::string& value, const std::string& logo = {})
{
    Project project("/dev/null");
    project.freezeBackground = "none";
    if (std::string(field) == "freezeBackground") {
        project.freezeBackground = value;
    } else if (std::string(field) == "freezeIn") {
        project.freezeIn = value;
    }
    if (!logo.empty()) {
        project.logo = logo;
        project.logoCorner = "tr";
    }
    return project;
}

} // namespace

int finishTest(const fs::path& folder, std::ostream& out)
{
    Report report(out);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path crest = fs::absolute(folder) / "crest.png";
    makeTestLogo(crest);
    StoredSettings::setTesting(true);

    {
        const Settings d;
        const Project p("/x.mp4", d);
        report.check(d.pauseLength == 3 && p.look == "broadcast" && p.keepSound && p.freezeBackground == "none"
                         && p.logoCorner == "off",
                     "new clips start from the default settings (3 s freezes)");
    }
    // The look, background and corner differ from the defaults checked above, so a field that
    // failed to carry over could not pass unnoticed.
    Settings changed;
    changed.look = "classic";
    changed.freezeBackground = "blur";
    changed.freezeIn = "flash";
    changed.slowIn = true;
    changed.logo = crest.string();
    changed.logoCorner = "bl";
    {
        const Project p("/x.mp4", changed);
        report.check(!p.broadcast() && p.freezeBackground == "blur" && p.freezeIn == "flash" && p.slowIn
                         && p.logo == crest.string() && p.logoCorner == "bl",
                     "changed settings carry into new clips");
    }
    {
        bool same = false;
        try {
            const std::string text = ModelJson::write(changed).dump();
            same = ModelJson::readSettings(nlohmann::json::parse(text)) == changed;
        } catch (const std::exception&) {
            same = false;
        }
        report.check(same, "settings save and load");
    }

    const auto footOf = [](int player) { return foot(players()[std::size_t(player)], freezeTime); };
    Pause freeze(freezeTime, 7, sampleCalibration());
    freeze.drawings = {Drawing(Kind::spotlight, drawingColour, {fraction(footOf(1))}, "Okafor"),
                       Drawing(Kind::ring, drawingColour, {fraction(footOf(5))}, "Lindqvist")};
    const Renders render(folder, freeze);
    // Open grass, standing for the background in the checks below.
    const Place g = placeOf({62, 56});
    // On the spotlit player's body, 1.3 m above his feet; the checks use a radius of 1 here to
    // stay on him.
    const Place p = placeOf(footOf(1), 1.3 * scale(footOf(1)));
    const Place e = placeOf({66, 0});
    const Place c{640, 360};
    // Where the wipe's band is halfway through its crossing; it has to move with any change to the
    // band's path.
    const Place w{921, 360};

    // The baseline for the checks that follow, at 3 s into the freeze, when easing and entrance
    // effects are over.
    const QImage plain = render(variant("", ""), 3);
    const QImage darken = render(variant("freezeBackground", "darken"), 3, "finish-darken.png");
    report.check(lum(darken, g.x, g.y, 3) < 0.8 * lum(plain, g.x, g.y, 3), "Darken: the background goes darker");
    report.check(std::abs(lum(darken, p.x, p.y, 1) - lum(plain, p.x, p.y, 1)) < 8,
                 "Darken: the spotlit player stays as bright as before");
    const QImage early = render(variant("freezeBackground", "darken"), 0.1);
    report.check(lum(early, g.x, g.y, 3) > lum(darken, g.x, g.y, 3) + 5,
                 "the background eases in at the start of the freeze");
    // With no clock there is no easing to wait for, so the full darkening is expected at once.
    const QImage editing = render(variant("freezeBackground", "darken"), std::nullopt);
    report.check(lum(editing, g.x, g.y, 3) < 0.8 * lum(plain, g.x, g.y, 3), "and it shows while editing");

    const QImage blur = render(variant("freezeBackground", "blur"), 3, "finish-blur.png");
    report.check(edge(blur, e) < 0.6 * edge(plain, e),
                 format("Blur: the pitch softens (edge %.0f → %.0f)", edge(plain, e), edge(blur, e)));
    report.check(std::abs(lum(blur, p.x, p.y, 1) - lum(plain, p.x, p.y, 1)) < 8,
                 "Blur: the spotlit player stays sharp");
    // Only writes a picture to look at; nothing is measured on it.
    render(variant("freezeBackground", "both", crest.string()), 3, "finish-kit.png");

    // A moved player's old place is background like the rest of it.
    const Pt from = footOf(movedPlayer);
    Drawing moved(Kind::moved, drawingColour, {fraction(from), fraction({from.x - movedBy, from.y})});
    moved.style = "move";
    Pause movedFreeze(freezeTime, 7, sampleCalibration());
    movedFreeze.drawings = {moved};
    const Place old = placeOf(from, chestHeight * scale(from));
    // Uses the scale at the old place too, so that both samples are lifted by the same number of
    // pixels.
    const Place beside = placeOf({from.x - besideBy, from.y}, chestHeight * scale(from));
    const Renders movedRender(folder, movedFreeze);
    const QImage movedPlain = movedRender(variant("", ""), 3);
    const QImage movedDark = movedRender(variant("freezeBackground", "both"), 3, "finish-moved.png");
    // Both conditions are needed: the first shows that the old place was darkened at all, the
    // second that it does not stand out. From an undarkened 100, a 60 beside 65 passes, while a 60
    // beside 75 fails by 15 against the limit of 12.
    report.check(lum(movedDark, old.x, old.y, 3) < 0.8 * lum(movedPlain, old.x, old.y, 3)
                     && std::abs(lum(movedDark, old.x, old.y, 3) - lum(movedDark, beside.x, beside.y, 3)) < sameSpot,
                 format("Darken + blur: a moved player's old place goes dark with the grass beside it (%.0f, beside "
                        "it %.0f, undarkened %.0f)",
                        lum(movedDark, old.x, old.y, 3), lum(movedDark, beside.x, beside.y, 3),
                        lum(movedPlain, old.x, old.y, 3)));

    const QImage flashing = render(variant("freezeIn", "flash"), 0.02);
    report.check(lum(flashing, g.x, g.y, 3) > lum(plain, g.x, g.y, 3) + 80,
                 "Flash: the freeze starts with a white flash");
    const QImage flashed = render(variant("freezeIn", "flash"), 1.0);
    report.check(std::abs(lum(flashed, g.x, g.y, 3) - lum(plain, g.x, g.y, 3)) < 2, "and it's gone a moment later");

    const QImage wiping = render(variant("freezeIn", "wipe", crest.string()), Finish::wipeTime / 2, "finish-wipe.png");
    const QRgb band = wiping.pixel(w.x, w.y);
    report.check(
        std::abs(qRed(band) - bandRed) < bandMargin && std::abs(qGreen(band) - bandGreen) < bandMargin
            && std::abs(qBlue(band) - bandBlue) < bandMargin,
        format("Logo wipe: a dark band crosses the picture ((%d, %d, %d))", qRed(band), qGreen(band), qBlue(band)));
    const QImage wiped = render(variant("freezeIn", "wipe", crest.string()), 1.5);
    report.check(std::abs(lum(wiped, c.x, c.y, 3) - lum(plain, c.x, c.y, 3)) < 2,
                 "and has passed by the time the drawings start");

    const QImage logo = render(variant("", "", crest.string()), 3);
    // The region is 324 by 108 pixels; the next check takes regions of the same size in the bottom
    // left and top left corners. Here one strongly changed sample is enough, there every sample
    // must stay within 2.
    report.check(most(logo, plain, 956, 0, 1280, 108) > 60, "the corner logo sits in the top right corner");
    report.check(most(logo, plain, 0, 612, 324, 720) < 2 && most(logo, plain, 0, 0, 324, 108) < 2, "and nowhere else");

    {
        bool plainLook = false;
        try {
            // The text has no logo, background, entrance or slowing keys, so the reader has to
            // fill them in itself; an exception counts as a failure.
            const Project old = ModelJson::readProject(
                nlohmann::json::parse(R"({"clipPath":"/x.mp4","pauses":[],"look":"broadcast","keepSound":true})"));
            plainLook = old.logo.empty() && old.logoCorner == "off" && old.freezeBackground == "none"
                && old.freezeIn == "none" && !old.slowIn;
        } catch (const std::exception&) {
            plainLook = false;
        }
        report.check(plainLook, "older projects open with no kit and plain freezes");
    }

    const fs::path sample = fs::absolute(folder) / "sample.mp4";
    const fs::path exported = fs::absolute(folder) / "finish.mp4";
    try {
        makeSampleWithSound(sample);
        Project project(sample.string());
        project.pauses = {samplePause(freezeTime)};
        project.logo = crest.string();
        project.logoCorner = "tr";
        project.freezeBackground = "both";
        project.freezeIn = "wipe";
        project.slowIn = true;
        Exporter::exportClip(project, exported, [](double) {});

        const media::Info info = media::probe(exported);
        // Allows 0.25 to 0.9 s on top of the 13 s.
        report.check(info.duration > 13.25 && info.duration < 13.9,
                     format("slowing into the freeze adds about half a second (%.2f s, 13 without)", info.duration));
        report.check(info.hasAudio, "sound kept");

        constexpr std::array<std::pair<double, const char*>, 3> looks{
            {{1.6, "slowing"}, {2.4, "wipe"}, {5.0, "frozen"}}};
        // The playing frame at 0.5 s comes first, so looks[i] belongs to stills[i + 1] below.
        const std::vector<QImage> stills = stillsAt(exported, {0.5, looks[0].first, looks[1].first, looks[2].first});
        const QImage& playing = stills.front();
        const int width = playing.width();
        const int height = playing.height();
        // Positions are given for 1280 by 720 and scaled to the video's real size: at 1920 by
        // 1080, (1230, 54) becomes (1845, 81). The second point mirrors the first through the
        // centre.
        const QColor corner = playing.pixelColor(width * 1230 / 1280, height * 54 / 720);
        const QColor opposite = playing.pixelColor(width * 50 / 1280, height * 666 / 720);
        report.check(std::abs(corner.valueF() - opposite.valueF()) > 0.05, "the logo is on the playing clip too");

        for (std::size_t i = 0; i < looks.size(); ++i) {
            writePicture(stills[i + 1], folder / ("export-" + std::string(looks[i].second) + ".png"));
        }

        // The moved player's old place, exported.
        Project movedProject(sample.string());
        movedProject.pauses = {movedFreeze};
        movedProject.freezeBackground = "both";
        const fs::path movedExport = fs::absolute(folder) / "moved.mp4";
        Exporter::exportClip(movedProject, movedExport, [](double) {});
        // Three seconds into the freeze, the same clock as movedPlain, which it is compared with.
        const QImage still = stillAt(movedExport, freezeTime + 3);
        // The places were measured on the rendered picture, so they are scaled in case the video
        // has another size.
        const double sx = double(still.width()) / movedPlain.width(), sy = double(still.height()) / movedPlain.height();
        const auto at = [&](Place place) { return lum(still, int(place.x * sx), int(place.y * sy), 3); };
        writePicture(still, folder / "export-moved.png");
        report.check(at(old) < 0.8 * lum(movedPlain, old.x, old.y, 3) && std::abs(at(old) - at(beside)) < sameSpot,
                     format("and so it is in the exported video (%.0f, beside it %.0f)", at(old), at(beside)));
    } catch (const std::exception& error) {
        report.stepFailed("export", error.what());
    }
    return report.result();
}

} // namespace DevTools
