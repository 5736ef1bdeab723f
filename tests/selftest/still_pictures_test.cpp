#include "model/user_failure.h"
#include "selftest/still_pictures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) { return support::freshFolder("selftest-still-pictures", name); }

std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

QImage read(const fs::path& file)
{
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
}

// How many colours a picture holds: a painting of the sample match holds
// thousands, a blank picture one.
std::size_t colours(const QImage& picture)
{
    std::set<QRgb> seen;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            seen.insert(picture.pixel(x, y));
        }
    }
    return seen.size();
}

// Puts a plain grey picture of the same size and kind in place of each file,
// so that a run which wrote nothing is told from one that wrote again.
void coverUp(const fs::path& folder)
{
    QImage grey(1280, 720, QImage::Format_ARGB32);
    grey.fill(QColor(128, 128, 128));
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(grey.save(QString::fromStdString(entry.path().string()), name.ends_with(".jpg") ? "JPG" : "PNG"));
    }
}

constexpr std::size_t paintingColours = 1000;

TEST(StillPictures, WriteTheirFilesAndReplaceThemOnASecondRun)
{
    const fs::path folder = scratch("style");
    QImage first;
    for (int run = 0; run < 2; ++run) {
        DevTools::styleTest(folder / "style.png");
        // The logo the labels show is made elsewhere and gone afterwards.
        EXPECT_EQ(names(folder), (std::set<std::string>{"style.png"}));
        const QImage painted = read(folder / "style.png");
        EXPECT_EQ(painted.size(), QSize(1280, 720));
        EXPECT_GE(colours(painted), paintingColours) << "run " << run;
        if (run == 0) {
            first = painted;
            coverUp(folder);
        } else {
            EXPECT_EQ(painted, first) << "the second run wrote its picture again";
        }
    }
    // ... and was there while the picture was painted; the drawings are in it.
    const QImage withoutLogo = DevTools::renderSample(DevTools::styleFreeze(folder / "no-logo.png"), std::nullopt);
    EXPECT_NE(first, withoutLogo.convertToFormat(first.format()));
    const QImage bare = DevTools::renderSample(Pause(2), std::nullopt);
    EXPECT_NE(first, bare.convertToFormat(first.format()));

    const fs::path shots = scratch("shots") / "not" / "there" / "yet";
    const std::set<std::string> shotNames{"vell-finish.jpg", "vell-move.jpg", "vell-words.jpg"};
    std::map<std::string, QImage> written;
    for (int run = 0; run < 2; ++run) {
        DevTools::marketingShots(shots);
        EXPECT_EQ(names(shots), shotNames);
        for (const std::string& name : shotNames) {
            const QImage shot = read(shots / name);
            EXPECT_EQ(shot.size(), QSize(1280, 720)) << name;
            EXPECT_GE(colours(shot), paintingColours) << name << ", run " << run;
            if (run == 0) {
                written[name] = shot;
            } else {
                EXPECT_EQ(shot, written[name]) << name << ": the second run wrote it again";
            }
        }
        if (run == 0) coverUp(shots);
    }
    EXPECT_NE(written["vell-move.jpg"], written["vell-words.jpg"]);
    EXPECT_NE(written["vell-words.jpg"], written["vell-finish.jpg"]);
}

TEST(StillPictures, SayWhenAPictureCouldNotBeWritten)
{
    const fs::path blocked = scratch("blocked") / "file";
    std::FILE* f = std::fopen(blocked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A plain file where the folder should be: nothing can be written inside it.
    EXPECT_THROW(DevTools::renderTest(blocked / "freeze.png", std::nullopt), UserFailure);
    EXPECT_THROW(DevTools::styleTest(blocked / "style.png"), UserFailure);
    try {
        DevTools::marketingShots(blocked / "shots");
        ADD_FAILURE() << "the shots were reported as written";
    } catch (const UserFailure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Couldn't write vell-move.jpg, vell-words.jpg, vell-finish.jpg in " + (blocked / "shots").string()
                      + ".");
    }
}

} // namespace

TEST(StillPictures, NamesThatAreNotUtf8AreWrittenAsGiven)
{
    const fs::path folder = scratch("bytes");
    const fs::path file = folder / "Spiel\xe4nderung.png"; // Latin-1, as an old camera names its files
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    DevTools::writePicture(picture, file);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Spiel\xe4nderung.png"});
}
