#include "selftest/jpeg_round_trip.h"

#include "model/user_failure.h"

#include <QtGlobal>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace JpegRoundTrip {

namespace {

// The pixel layout of Format_ARGB32(_Premultiplied) in memory: libjpeg-turbo
// reads and writes it as it is, without a conversion on the way.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE qtLayout = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE qtLayout = JCS_EXT_ARGB;
#endif

// libjpeg reports a failure by calling error_exit, which must not return:
// it jumps back to the setjmp of the one call in flight. The calls below hold
// no object with a destructor across that jump.
struct Failure {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(static_cast<Failure*>(info->client_data)->back, 1); }

void catchFailures(jpeg_common_struct& info, Failure& failure)
{
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpBack;
    info.client_data = &failure;
}

// The integer DCT that trades a little precision for speed: at the quality
// these pictures are compressed at, its error is far below the blocks'.
constexpr J_DCT_METHOD dct = JDCT_IFAST;

// Encodes into `out`, of room for `size` bytes, and sets `size` to what the
// encoding came to; a longer one libjpeg puts in a buffer of its own, which
// `out` is then set to and the caller frees. False when libjpeg failed.
// `copy` is room for one row.
bool encode(const QImage& picture, int quality, const RowTouch& touch, std::vector<JSAMPLE>& copy, unsigned char*& out,
            unsigned long& size)
{
    jpeg_compress_struct info{};
    Failure failure;
    catchFailures(*reinterpret_cast<jpeg_common_struct*>(&info), failure);
    if (setjmp(failure.back) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = 4;
    info.in_color_space = qtLayout;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = dct;
    jpeg_start_compress(&info, TRUE);
    // Each row is touched in a copy, still in the processor's cache when
    // libjpeg reads it.
    for (int y = 0; y < picture.height(); ++y) {
        JSAMPROW row = copy.data();
        if (touch) {
            std::memcpy(row, picture.constScanLine(y), copy.size());
            touch(row, picture.width(), y);
        } else {
            // libjpeg only reads the row: the cast does not let it write.
            row = const_cast<JSAMPROW>(picture.constScanLine(y));
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Decodes into `picture`, already of the encoded size; false when libjpeg
// failed.
bool decode(const unsigned char* bytes, unsigned long size, QImage& picture)
{
    jpeg_decompress_struct info{};
    Failure failure;
    catchFailures(*reinterpret_cast<jpeg_common_struct*>(&info), failure);
    if (setjmp(failure.back) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    // Fills the fourth byte with 255: opaque, so premultiplied as it is.
    info.out_color_space = qtLayout;
    info.dct_method = dct;
    jpeg_start_decompress(&info);
    if (info.output_width != JDIMENSION(picture.width()) || info.output_height != JDIMENSION(picture.height())) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

void compress(const QImage& picture, int quality, QImage& out, const RowTouch& touch)
{
    const QImage in = picture.format() == QImage::Format_ARGB32_Premultiplied
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.size() != in.size() || out.format() != QImage::Format_ARGB32_Premultiplied || !out.isDetached()) {
        out = QImage(in.size(), QImage::Format_ARGB32_Premultiplied);
    }
    if (in.isNull() || out.isNull()) {
        throw UserFailure("The painted picture could not be compressed.");
    }
    // Room for what these pictures come to, kept for the next picture, so
    // that libjpeg need not grow a buffer of its own on the way; it makes
    // its own for a larger one.
    thread_local std::vector<unsigned char> room;
    room.resize(std::max<std::size_t>(std::size_t(in.width()) * std::size_t(in.height()), 4096));
    unsigned char* bytes = room.data();
    unsigned long size = room.size();
    std::vector<JSAMPLE> copy(std::size_t(in.bytesPerLine()));
    const bool encoded = encode(in, quality, touch, copy, bytes, size);
    const bool decoded = encoded && decode(bytes, size, out);
    if (bytes != room.data()) {
        std::free(bytes);
    }
    if (!decoded) {
        throw UserFailure("The painted picture could not be compressed.");
    }
}

QImage compressed(const QImage& picture, int quality, const RowTouch& touch)
{
    QImage out;
    compress(picture, quality, out, touch);
    return out;
}

} // namespace JpegRoundTrip
