#include "platform/desktop/preview_sound.h"

#include "platform/media/error.h"
#include "platform/media/sound_reader.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t piece = 1024; // frames decoded at a time

// The samples between the decoding thread and the output: the output pulls
// what is there and the thread keeps about `ahead` seconds in store.
class Feed : public QIODevice {
public:
    Feed(const std::filesystem::path& file, double start)
    {
        open(QIODevice::ReadOnly);
        worker_ = std::thread([this, file, start] { decode(file, start); });
    }

    ~Feed() override
    {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        std::lock_guard guard(lock_);
        return qint64(store_.size() * sizeof(std::int16_t)) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        std::size_t count = std::size_t(size) / sizeof(std::int16_t);
        {
            std::lock_guard guard(lock_);
            count = std::min(count, store_.size());
            for (std::size_t i = 0; i < count; ++i) {
                const std::int16_t sample = store_.front();
                store_.pop_front();
                std::memcpy(data + i * sizeof(std::int16_t), &sample, sizeof(sample));
            }
        }
        wake_.notify_all();
        return qint64(count * sizeof(std::int16_t));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void decode(const std::filesystem::path& file, double start)
    {
        const Clock::time_point asked = Clock::now();
        try {
            SoundReader reader(file, start, PreviewSound::rate, PreviewSound::channels);
            // The picture moved on while the file opened: skip that much sound.
            std::size_t late =
                std::size_t(std::chrono::duration<double>(Clock::now() - asked).count() * PreviewSound::rate);
            std::vector<float> buffer(piece * PreviewSound::channels);
            const std::size_t limit = std::size_t(PreviewSound::ahead * PreviewSound::rate) * PreviewSound::channels;
            for (;;) {
                {
                    std::unique_lock guard(lock_);
                    wake_.wait(guard, [&] { return stopping_ || store_.size() < limit; });
                    if (stopping_) return;
                }
                const std::size_t frames = reader.read(buffer.data(), piece);
                if (frames == 0) return;
                const std::size_t skip = std::min(late, frames);
                late -= skip;
                std::lock_guard guard(lock_);
                for (std::size_t i = skip * PreviewSound::channels; i < frames * PreviewSound::channels; ++i)
                    store_.push_back(std::int16_t(std::lround(std::clamp(buffer[i], -1.0f, 1.0f) * 32767)));
            }
        } catch (const Error&) {
            // A clip without sound, or sound that stops decoding, previews silently.
        }
    }

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::int16_t> store_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace

struct PreviewSound::Impl {
    std::filesystem::path file;
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<Feed> feed;
};

PreviewSound::PreviewSound() : d(std::make_unique<Impl>()) { }

PreviewSound::~PreviewSound() { stop(); }

void PreviewSound::setSource(const std::filesystem::path& file)
{
    stop();
    d->file = file;
}

void PreviewSound::start(double t)
{
    stop();
    if (d->file.empty()) return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return;
    d->feed = std::make_unique<Feed>(d->file, t);
    d->sink = std::make_unique<QAudioSink>(device, format);
    d->sink->setBufferSize(int(rate * channels * sizeof(std::int16_t) / 10));
    d->sink->start(d->feed.get());
}

void PreviewSound::stop()
{
    if (d->sink) {
        d->sink->stop();
        d->sink.reset();
    }
    d->feed.reset();
}

bool PreviewSound::playing() const { return d->sink && d->sink->state() != QAudio::StoppedState; }

} // namespace media
