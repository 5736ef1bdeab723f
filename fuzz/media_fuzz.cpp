// Any bytes as a clip file: probing, reading pictures, fetching one picture
// and decoding the sound give a value or a media::Error, never a crash, and
// end (run with -timeout=10).

#include "platform/media/audio.h"
#include "platform/media/error.h"
#include "platform/media/extractor.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The bytes as a file only this process sees, without touching the disk.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(::memfd_create("clip", MFD_CLOEXEC))
    {
        if (fd_ < 0 || ::write(fd_, data, size) != ssize_t(size)) std::abort();
    }
    ~MemoryFile() { ::close(fd_); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

template <typename Step> void tolerate(const Step& step)
{
    try {
        step();
    } catch (const media::Error&) {
        // a damaged or foreign file may be refused
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MemoryFile file(data, size);
    tolerate([&] { media::probe(file.path()); });
    tolerate([&] {
        // Small pictures keep each run quick; the first frames are enough.
        media::FrameReader reader(file.path(), media::FrameReader::Options{.maxWidth = 64});
        for (int k = 0; k < 30 && reader.next(); ++k) { }
    });
    tolerate([&] {
        media::FrameExtractor extractor(file.path());
        extractor.extract(0.5, true);
        extractor.extract(0.1, false);
    });
    tolerate([&] { media::decodeAudio(file.path(), 8000, 1); });
    return 0;
}
