#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>

#include "platform/graphics/context.h"

namespace {

const QRgb grass = qRgb(40, 120, 40);
const QColor panel(20, 30, 200);

struct Case {
    const char* name;
    QRectF shape;
    QPointF offset;
    double blur;
    QPoint inside;  // a pixel of the shape
    QPoint outside; // a pixel its shadow cannot reach
};

// Shadows asked for by absurd stored sizes: a board inset of size 1e4 or 100
// (the panel's shadow is 1 % of its width down, blurred by 4 %), a tiny shape
// with an enormous blur, a shadow thrown far off the picture.
TEST(GraphicsLimits, HugeShadowsPaintTheShapeWithoutRunningAway)
{
    const Case cases[] = {
        {"inset of size 1e4", {870.4, 28.8, 3.84e6, 2.6e6}, {0, 3.84e4}, 1.536e5, {1000, 400}, {100, 10}},
        {"inset of size 100", {870.4, 28.8, 3.84e4, 2.6e4}, {0, 384}, 1536, {1000, 400}, {100, 10}},
        {"enormous blur", {600, 300, 20, 20}, {0, 0}, 1e12, {610, 310}, {-1, -1}},
        {"shadow far off", {600, 300, 40, 40}, {1e9, -1e9}, 4, {620, 320}, {560, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(1280, 720, QImage::Format_ARGB32_Premultiplied);
        picture.fill(grass);
        gfx::Context ctx(picture);
        ctx.setShadow(c.offset, c.blur, QColor::fromRgbF(0, 0, 0, 0.5f));
        ctx.setFillColor(panel);
        QPainterPath path;
        path.addRoundedRect(c.shape, 12, 12);
        EXPECT_NO_THROW(ctx.fillPath(path));
        ctx.painter().end();
        EXPECT_EQ(picture.pixel(c.inside), panel.rgb());
        if (c.outside.x() >= 0) {
            EXPECT_EQ(picture.pixel(c.outside), grass);
        }
    }
}

} // namespace
