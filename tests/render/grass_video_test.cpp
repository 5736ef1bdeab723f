// The grass test's bounds are a few units of green wide, so the colours it
// sees must be the ones the camera recorded: a frame written as H.264 and
// decoded again must still be told grass from not-grass.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/media/reader.h"
#include "platform/media/writer.h"
#include "render/players/grass_mask.h"

namespace {

TEST(GrassMaskFromVideo, DecodedColoursKeepTheirSide)
{
    struct Case {
        const char* what;
        QColor colour;
        bool grass;
    };
    const Case cases[] = {
        {"sunlit pitch", QColor(60, 130, 50), true},   {"pitch in shade", QColor(40, 62, 38), true},
        {"worn grass", QColor(92, 112, 80), true},     {"grey stand", QColor(110, 112, 112), false},
        {"sandy ground", QColor(120, 118, 90), false},
    };
    const std::filesystem::path dir =
        std::filesystem::path(qEnvironmentVariable("BV_TEST_TMP", "/tmp").toStdString()) / "grass_video";
    std::filesystem::create_directories(dir);
    const auto file = dir / "colours.mp4";
    {
        media::VideoWriter writer(file, QSize(64, 48), 25);
        int i = 0;
        for (const Case& c : cases) {
            QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
            frame.fill(c.colour);
            writer.write(frame, i++ / 25.0);
        }
        writer.finish();
    }
    media::FrameReader reader(file);
    for (const Case& c : cases) {
        const auto frame = reader.next();
        ASSERT_TRUE(frame) << c.what;
        const QColor back = frame->image.pixelColor(32, 24);
        EXPECT_NEAR(back.red(), c.colour.red(), 3) << c.what;
        EXPECT_NEAR(back.green(), c.colour.green(), 3) << c.what;
        EXPECT_NEAR(back.blue(), c.colour.blue(), 3) << c.what;
        const auto mask = GrassMask::make(frame->image);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->constScanLine(12)[16], c.grass ? 255 : 0) << c.what;
    }
}

} // namespace
