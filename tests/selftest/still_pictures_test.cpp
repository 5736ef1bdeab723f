#include "model/failure.h"
#include "selftest/still_pictures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name)
{
    const char* root = std::getenv("BV_TEST_TMP");
    fs::path folder = fs::path(root ? root : fs::temp_directory_path().string()) / "selftest-still-pictures" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

TEST(StillPictures, WriteTheirFilesAndReplaceThemOnASecondRun)
{
    const fs::path folder = scratch("style");
    for (int run = 0; run < 2; ++run) {
        DevTools::styleTest(folder / "style.png");
        // The logo the labels show is made elsewhere and gone afterwards.
        EXPECT_EQ(names(folder), (std::set<std::string>{"style.png"}));
        EXPECT_EQ(QImage(QString::fromStdString((folder / "style.png").string())).size(), QSize(1280, 720));
    }
    // ... and was there while the picture was painted.
    const QImage withoutLogo = DevTools::renderSample(DevTools::styleFreeze(folder / "no-logo.png"), std::nullopt);
    const QImage painted(QString::fromStdString((folder / "style.png").string()));
    EXPECT_NE(painted.convertToFormat(withoutLogo.format()), withoutLogo);

    const fs::path shots = scratch("shots") / "not" / "there" / "yet";
    DevTools::marketingShots(shots);
    EXPECT_EQ(names(shots), (std::set<std::string>{"vell-finish.jpg", "vell-move.jpg", "vell-words.jpg"}));
    for (const std::string& name : names(shots)) {
        EXPECT_EQ(QImage(QString::fromStdString((shots / name).string())).size(), QSize(1280, 720)) << name;
    }
}

TEST(StillPictures, SayWhenAPictureCouldNotBeWritten)
{
    const fs::path blocked = scratch("blocked") / "file";
    std::FILE* f = std::fopen(blocked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A plain file where the folder should be: nothing can be written inside it.
    EXPECT_THROW(DevTools::renderTest(blocked / "freeze.png", std::nullopt), Exporter::Failure);
    EXPECT_THROW(DevTools::styleTest(blocked / "style.png"), Exporter::Failure);
    try {
        DevTools::marketingShots(blocked / "shots");
        ADD_FAILURE() << "the shots were reported as written";
    } catch (const Exporter::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Couldn't write vell-move.jpg, vell-words.jpg, vell-finish.jpg in " +
                                                   (blocked / "shots").string() + ".");
    }
}

} // namespace

TEST(StillPictures, NamesThatAreNotUtf8AreWrittenAsGiven)
{
    const fs::path folder = scratch("bytes");
    const fs::path file = folder / "Spiel\xe4nderung.png";  // Latin-1, as an old camera names its files
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    DevTools::writePicture(picture, file);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Spiel\xe4nderung.png"});
}
