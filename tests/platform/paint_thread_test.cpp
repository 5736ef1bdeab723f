/*
 * Checks where gfx::paintInline and gfx::Aside run a painting and whose kept state it sees.
 * paintInline moves the work to a thread of Qt's global pool and returns when it is done; Aside
 * paints beside the caller until finish(). Counter, reached through callerLocal, tells by address
 * and value which thread or lane a state belongs to, and a star painted directly is the measure
 * for stars painted elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>

#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"

namespace {

struct Counter {
    int value = 0;
};
// Never defined: it only serves as callerLocal's second template argument, for which a declared
// name is enough.
struct TestCounter;

// A large antialiased shape with many edges: Qt hands fills like this to its
// pool in pieces unless it paints on one of the pool's threads.
void paintStar(QImage& image)
{
    // A new QImage holds undefined pixels, and whole pictures are compared.
    image.fill(0);
    QPainterPath star;
    star.setFillRule(Qt::WindingFill);
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    for (int i = 0; i < 31; ++i) {
        // Each step turns by 15/31 of a circle, about 174°. As 15 and 31 share no factor, all 31
        // points are visited once and the edges cross near the centre.
        const double a = i * 2 * M_PI * 15 / 31;
        const QPointF p = centre + QPointF(std::cos(a), std::sin(a)) * (0.45 * image.height());
        i == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    gfx::Context ctx(image);
    ctx.setFillColor(QColor(30, 200, 90, 180));
    ctx.fillPath(star);
    ctx.setStrokeColor(QColor(250, 250, 250, 200));
    ctx.setLineWidth(3.5);
    ctx.setLineJoin(Qt::RoundJoin);
    ctx.strokePath(star);
}

TEST(PaintThread, PaintsOnAPoolThreadWithTheCallersKeptStateAndItsFailures)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    bool onPool = false;
    Counter* seen = nullptr;
    bool nestedInline = false;
    gfx::paintInline([&] {
        onPool = pool->contains(QThread::currentThread());
        seen = &gfx::callerLocal<Counter, TestCounter>();
        ++seen->value;
        const QThread* outer = QThread::currentThread();
        gfx::paintInline([&] { nestedInline = QThread::currentThread() == outer; });
    });
    EXPECT_TRUE(onPool);
    EXPECT_TRUE(nestedInline) << "already on a pool thread: no second hand-off";
    Counter& mine = gfx::callerLocal<Counter, TestCounter>();
    EXPECT_EQ(seen, &mine) << "kept state belongs to the thread that asked";
    gfx::paintInline([&] { ++gfx::callerLocal<Counter, TestCounter>().value; });
    // One from the first painting and one from the last; the count relies on no other test raising
    // this thread's counter.
    EXPECT_EQ(mine.value, 2);

    Counter* other = nullptr;
    // The thread has ended by the time of the comparison, so only the address is looked at.
    std::thread([&] { gfx::paintInline([&] { other = &gfx::callerLocal<Counter, TestCounter>(); }); }).join();
    EXPECT_NE(other, &mine) << "another thread has its own";

    EXPECT_THROW(gfx::paintInline([] { throw std::runtime_error("Couldn't paint."); }), std::runtime_error);
}

TEST(PaintThread, PicturesAreTheSameWhereverTheyArePainted)
{
    QImage here(800, 450, QImage::Format_ARGB32_Premultiplied);
    QImage pooled(here.size(), here.format());
    paintStar(here);
    gfx::paintInline([&] { paintStar(pooled); });
    // Exact equality, without tolerance: splitting a fill must not change a pixel.
    EXPECT_EQ(here, pooled);
}

} // namespace

TEST(PaintThread, PaintingsBesideKeepStateOfTheirOwnAndHandBackFailures)
{
    // Two paintings beside this one may run at once: each lane has its own
    // kept state, the same from one call to the next, and neither is the
    // caller's. What one throws comes back from finish().
    Counter& mine = gfx::callerLocal<Counter, TestCounter>();
    Counter* lanes[2] = {nullptr, nullptr};
    for (int round = 0; round < 2; ++round) {
        QImage pictures[2] = {QImage(400, 300, QImage::Format_ARGB32_Premultiplied),
                              QImage(400, 300, QImage::Format_ARGB32_Premultiplied)};
        // The pictures are declared before the two Asides that paint into them, so they outlive
        // both; they are compared only after finish().
        gfx::Aside first(0, [&] {
            lanes[0] = &gfx::callerLocal<Counter, TestCounter>();
            ++lanes[0]->value;
            paintStar(pictures[0]);
        });
        gfx::Aside second(1, [&] {
            lanes[1] = &gfx::callerLocal<Counter, TestCounter>();
            ++lanes[1]->value;
            paintStar(pictures[1]);
        });
        first.finish();
        second.finish();
        QImage here(pictures[0].size(), pictures[0].format());
        paintStar(here);
        EXPECT_EQ(pictures[0], here);
        EXPECT_EQ(pictures[1], here);
    }
    EXPECT_NE(lanes[0], &mine);
    EXPECT_NE(lanes[1], &mine);
    EXPECT_NE(lanes[0], lanes[1]);
    EXPECT_EQ(lanes[0]->value, 2) << "a lane keeps its state between paintings";

    gfx::Aside failing(0, [] { throw std::runtime_error("Couldn't paint."); });
    EXPECT_THROW(failing.finish(), std::runtime_error);
    // Lanes count from 0, so Aside::lanes is the first number past the end.
    EXPECT_THROW(gfx::Aside(gfx::Aside::lanes, [] {}), std::out_of_range);
}
