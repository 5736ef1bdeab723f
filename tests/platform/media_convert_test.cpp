// The first picture of a geometry is converted in bands side by side, each
// band by a scaler of its own, made beforehand when the converter was told
// what frames to expect; the pictures after it by the scaler's own threads.
// A band edge in the wrong place, a band that misses the rows its filters
// reach into, or scalers made for other frames show as seams or wrong
// colours: every way must give the same bytes, for the formats decoders
// give, odd heights, reduced sizes and turns.

#include "platform/media/converter.h"
#include "platform/threads/side_by_side.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

namespace ff = media::ff;

// A frame of random samples, as grainy as footage gets.
ff::FramePtr noise(AVPixelFormat format, QSize size, AVColorSpace space, std::mt19937& random)
{
    ff::FramePtr frame = ff::makeFrame();
    frame->format = format;
    frame->width = size.width();
    frame->height = size.height();
    frame->colorspace = space;
    ff::check(av_frame_get_buffer(frame.get(), 0));
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
    const int deep = layout->comp[0].depth > 8 ? 1 : 0;
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows =
            plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(size.height(), layout->log2_chroma_h) : size.height();
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane];
            for (int x = 0; x < frame->linesize[plane]; ++x)
                // 10-bit samples keep their top bits clear.
                row[x] = uint8_t(random() & (deep && x % 2 ? 0x03 : 0xff));
        }
    }
    return frame;
}

} // namespace

TEST(MediaConverter, FirstPictureInBandsEqualsTheThreadedConversion)
{
    if (pool::threads() < 2) GTEST_SKIP() << "One thread cuts no picture into bands.";

    const struct {
        AVPixelFormat format;
        QSize frame;
        QSize picture;
        int rotation;
        AVColorSpace space;
        AVPixelFormat expected; // of the frames the converter got ready for, if any
    } cases[] = {
        {AV_PIX_FMT_YUV420P, {1920, 1080}, {1920, 1080}, 0, AVCOL_SPC_BT709, AV_PIX_FMT_NONE},
        {AV_PIX_FMT_YUV420P, {1920, 1080}, {1920, 1080}, 0, AVCOL_SPC_BT709, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUVJ420P, {1920, 1080}, {1920, 1080}, 0, AVCOL_SPC_UNSPECIFIED, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUV420P10LE, {1920, 1080}, {1920, 1080}, 0, AVCOL_SPC_BT709, AV_PIX_FMT_YUV420P10LE},
        {AV_PIX_FMT_YUV422P, {1280, 721}, {1280, 721}, 0, AVCOL_SPC_BT470BG, AV_PIX_FMT_NONE},
        {AV_PIX_FMT_YUV444P, {1280, 720}, {1280, 720}, 0, AVCOL_SPC_BT709, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUV420P, {1920, 1080}, {1280, 720}, 0, AVCOL_SPC_BT709, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUV420P, {1920, 1080}, {1080, 1920}, 90, AVCOL_SPC_BT709, AV_PIX_FMT_YUV420P},
    };
    std::mt19937 random(19);
    for (const auto& c : cases) {
        const std::string name = std::string(av_get_pix_fmt_name(c.format)) + " " + std::to_string(c.frame.width())
            + "x" + std::to_string(c.frame.height()) + " to " + std::to_string(c.picture.width()) + "x"
            + std::to_string(c.picture.height()) + " expecting "
            + (c.expected == AV_PIX_FMT_NONE ? "nothing" : av_get_pix_fmt_name(c.expected));
        const ff::FramePtr frame = noise(c.format, c.frame, c.space, random);
        ff::Converter converter(ff::Converter::Threads::whenPrepared);
        if (c.expected != AV_PIX_FMT_NONE) {
            const ff::FramePtr like = ff::makeFrame();
            like->width = c.frame.width();
            like->height = c.frame.height();
            like->format = c.expected;
            like->colorspace = AVCOL_SPC_BT709;
            converter.getReady(like.get(), c.picture, c.rotation);
        }
        const QImage banded = converter.convert(frame.get(), c.picture, c.rotation).copy();
        converter.prepare(frame.get(), c.picture, c.rotation);
        const QImage threaded = converter.convert(frame.get(), c.picture, c.rotation);
        ASSERT_EQ(banded.size(), c.picture) << name;
        EXPECT_TRUE(banded == threaded) << name;
        // The scaler's vector code writes whole aligned blocks; unaligned rows are slower.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(threaded.constBits()) % 64, 0u) << name;
    }
}
