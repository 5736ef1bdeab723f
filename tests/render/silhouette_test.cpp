#include "render/players/silhouette.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

const QColor grass(40, 140, 60);
const QColor shirt(200, 30, 40);
const QColor shorts(20, 20, 120);

QImage pitch(int w = 200, int h = 200)
{
    QImage frame(w, h, QImage::Format_ARGB32_Premultiplied);
    frame.fill(grass);
    return frame;
}

void block(QImage& frame, QRect r, QColor c = shirt)
{
    QPainter p(&frame);
    p.fillRect(r, c);
}

TEST(PlayerBounds, BlockFiguresOnGrass)
{
    struct Case {
        const char* what;
        std::vector<std::pair<QRect, QColor>> figures;
        QPointF foot;
        double scale;
        std::optional<QRectF> bounds;
    };
    const Case cases[] = {
        // The figure's marks are grown by one pixel before the region is taken.
        {"one player", {{QRect(90, 60, 20, 80), shirt}}, {100, 140}, 30, QRectF(89, 59, 22, 82)},
        {"shirt and shorts",
         {{QRect(90, 60, 20, 50), shirt}, {QRect(90, 110, 20, 30), shorts}},
         {100, 140},
         30,
         QRectF(89, 59, 22, 82)},
        // The head leaves the first window (90 px above the foot), which grows up.
        {"tall player", {{QRect(90, 20, 20, 120), shirt}}, {100, 140}, 30, QRectF(89, 19, 22, 122)},
        // A player touching on the right is cut 0.8 m (24 px) right of the seed.
        {"touching neighbour",
         {{QRect(90, 60, 20, 80), shirt}, {QRect(110, 60, 31, 80), shorts}},
         {100, 140},
         30,
         QRectF(89, 59, 36, 82)},
        // A scale beyond any picture (a foot next to the horizon): the window is the whole picture.
        {"huge scale", {{QRect(90, 60, 20, 80), shirt}}, {100, 140}, 1e12, QRectF(89, 59, 22, 82)},
        {"foot on plain grass", {{QRect(150, 60, 20, 80), shirt}}, {60, 140}, 30, std::nullopt},
        {"no picture left for a window", {{QRect(90, 60, 20, 80), shirt}}, {100, 140}, 2, std::nullopt},
        {"speck under 13 pixels", {{QRect(100, 138, 1, 1), shirt}}, {100, 140}, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        QImage frame = pitch();
        for (const auto& [r, colour] : c.figures) block(frame, r, colour);
        const auto bounds = Renderer::playerBounds(frame, c.foot, c.scale, QSizeF(200, 200));
        EXPECT_EQ(bounds, c.bounds) << c.what << ": got "
                                    << (bounds ? QString("%1,%2 %3x%4")
                                                     .arg(bounds->x())
                                                     .arg(bounds->y())
                                                     .arg(bounds->width())
                                                     .arg(bounds->height())
                                                     .toStdString()
                                               : "none");
    }
}

TEST(PlayerShape, MaskMatchesWindowAndScalesWithThePicture)
{
    QImage frame = pitch();
    block(frame, QRect(90, 60, 20, 80));
    const auto shape = Renderer::playerShape(frame, {100, 140}, 30, QSizeF(200, 200));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->mask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(shape->mask.size(), shape->rect.size().toSize());
    EXPECT_EQ(shape->rect, QRectF(73, 50, 54, 104)); // 1.8 s wide, 3 s above and 0.45 s below the foot
    const QPoint inside = QPoint(100, 100) - shape->rect.topLeft().toPoint();
    EXPECT_EQ(shape->mask.constScanLine(inside.y())[inside.x()], 255);
    EXPECT_EQ(shape->mask.constScanLine(0)[0], 0);

    // The frame is drawn scaled to the picture: the same player in a picture
    // twice the frame's size is found twice as large.
    const auto big = Renderer::playerBounds(frame, {200, 280}, 60, QSizeF(400, 400));
    ASSERT_TRUE(big);
    EXPECT_NEAR(big->width(), 42, 2);
    EXPECT_NEAR(big->height(), 162, 2);
}

TEST(PlayerShape, BorderWithoutGrassFallsBackToStandardGrass)
{
    // Olive ground fails the border's green test (green is not 4 above red),
    // so the grass colour is taken as (60, 120, 60). Against that the brown
    // figure is far enough to count; against the olive it would not be.
    QImage frame = pitch();
    frame.fill(QColor(85, 89, 60));
    block(frame, QRect(90, 60, 20, 80), QColor(100, 80, 60));
    const auto bounds = Renderer::playerBounds(frame, {100, 140}, 30, QSizeF(200, 200));
    ASSERT_TRUE(bounds);
    EXPECT_EQ(*bounds, QRectF(89, 59, 22, 82));
}

} // namespace
