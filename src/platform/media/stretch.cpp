/*
 * Overlap-add time stretching: push() stores source frames and at once builds every grain they
 * allow, and pull() only takes finished output. Each grain is windowed and added into sum_, whose
 * first half is then complete and moves to ready_ while the second half waits for the next grain.
 * marks_ ties each output step to its source place, so a caller can tell what is heard. A new
 * speed affects only grains built after it is set, and finish() must follow the last push() to
 * release the tail.
 */
#include "platform/media/stretch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace media {

Stretch::Stretch(int channels)
    : channels_(std::max(channels, 1)), window_(grain), sum_(grain * std::size_t(channels_)), weight_(grain)
{
    // Shifted by half a frame, so that no frame of a grain weighs nothing and
    // the first grain alone gives its sound back whole.
    for (std::size_t n = 0; n < grain; ++n) {
        const double s = std::sin(std::numbers::pi * (double(n) + 0.5) / double(grain));
        window_[n] = float(s * s);
    }
}

void Stretch::setSpeed(double speed)
{
    // Zero or less is ignored: at_ would never move forward and makeGrains() would not end.
    if (speed > 0) speed_ = speed;
}

void Stretch::push(const float* frames, std::size_t count)
{
    input_.insert(input_.end(), frames, frames + count * std::size_t(channels_));
    pushed_ += count;
    makeGrains();
}

void Stretch::finish()
{
    // Grains no longer wait for a full length of source: 1000 frames at speed 1 give two steps,
    // 1024 frames, the last 24 silent.
    finished_ = true;
    end_ = pushed_;
    makeGrains();
}

void Stretch::makeGrains()
{
    const auto channels = std::size_t(channels_);
    for (;;) {
        if (finished_ && at_ >= double(end_)) return;
        const auto ideal = std::size_t(std::llround(at_));
        // The furthest start alignedStart() may choose is ideal + reach, so the first grain waits
        // for 1280 frames.
        if (!finished_ && pushed_ < ideal + reach + grain) return;
        const std::size_t start = alignedStart(ideal);
        first_ = false;
        last_ = start;
        for (std::size_t n = 0; n < grain; ++n) {
            const std::size_t from = start + n - inputStart_;
            const float w = window_[n];
            weight_[n] += w;
            if (from * channels >= input_.size()) continue; // past the end: silence
            for (std::size_t c = 0; c < channels; ++c) sum_[n * channels + c] += w * input_[from * channels + c];
        }
        // The grain before this one and this one cover the first step fully.
        for (std::size_t n = 0; n < hop; ++n)
            for (std::size_t c = 0; c < channels; ++c) ready_.push_back(sum_[n * channels + c] / weight_[n]);
        // The step plays from where the grain was meant to start, give or
        // take its move.
        marks_.push_back({made_, at_, speed_});
        made_ += hop;
        std::copy(sum_.begin() + std::ptrdiff_t(hop * channels), sum_.end(), sum_.begin());
        std::fill(sum_.end() - std::ptrdiff_t(hop * channels), sum_.end(), 0.0f);
        std::copy(weight_.begin() + std::ptrdiff_t(hop), weight_.end(), weight_.begin());
        std::fill(weight_.end() - std::ptrdiff_t(hop), weight_.end(), 0.0f);
        // Counted from the intended place, not the aligned one, so the moves never add up to
        // drift.
        at_ += double(hop) * speed_;
        // The next search reads from last_ + hop and from at_ - reach, so nothing from the earlier
        // of the two on may be dropped.
        const auto needed = std::min(last_ + hop, std::size_t(std::max(std::floor(at_) - double(reach), 0.0)));
        const std::size_t keep = needed > grain ? needed - grain : 0;
        if (keep > inputStart_ + 4 * grain) {
            input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t((keep - inputStart_) * channels));
            inputStart_ = keep;
        }
    }
}

float Stretch::mono(std::size_t frame) const
{
    const auto channels = std::size_t(channels_);
    const std::size_t at = (frame - inputStart_) * channels;
    if (frame < inputStart_ || at >= input_.size()) return 0;
    float sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += input_[at + c];
    return sum;
}

std::size_t Stretch::alignedStart(std::size_t ideal) const
{
    // At speed 1 the next grain's ideal start is the last one's continuation.
    if (first_ || ideal == last_ + hop) return ideal;
    // At speed 2 after a grain at 0, ideal is 1024 and starts from 768 to 1280 are compared with
    // the source from 512 on.
    const std::size_t from = ideal > reach ? ideal - reach : 0;
    std::vector<float> follows(hop), candidates(ideal + reach + hop - from);
    for (std::size_t n = 0; n < hop; ++n) follows[n] = mono(last_ + hop + n);
    for (std::size_t n = 0; n < candidates.size(); ++n) candidates[n] = mono(from + n);
    std::size_t best = ideal;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (std::size_t offset = 0; offset + hop <= candidates.size(); ++offset) {
        const float score =
            std::inner_product(follows.begin(), follows.end(), candidates.begin() + std::ptrdiff_t(offset), 0.0f);
        if (score > bestScore) {
            bestScore = score;
            best = from + offset;
        }
    }
    return best;
}

std::size_t Stretch::pull(float* out, std::size_t frames, double& source, double& speed)
{
    const auto channels = std::size_t(channels_);
    const std::size_t count = std::min(frames, ready());
    while (marks_.size() > 1 && marks_[1].frame <= taken_) marks_.erase(marks_.begin());
    if (!marks_.empty()) {
        // With a mark at output frame 512, source 1024 and speed 2, taken_ 612 gives 1224.
        source = marks_.front().source + double(taken_ - marks_.front().frame) * marks_.front().speed;
        speed = marks_.front().speed;
    }
    std::copy_n(ready_.begin(), count * channels, out);
    ready_.erase(ready_.begin(), ready_.begin() + std::ptrdiff_t(count * channels));
    taken_ += count;
    return count;
}

} // namespace media
