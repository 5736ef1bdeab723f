#pragma once

#include <cstddef>
#include <vector>

namespace media {

// Changes the speed of interleaved float sound without changing its pitch,
// as it streams: windowed grains of the source, taken a speed-scaled step
// apart, are laid half-overlapping a fixed step apart, each moved within
// `reach` to where its wave best continues the grain before (grains laid
// blindly would cancel a tone where their phases disagree). At speed 1 the
// sound comes out exactly as it went in. Not thread-safe.
class Stretch {
public:
    // Output frames laid between two grains, a grain twice that: at 48 kHz
    // about 21 ms, short enough for speech to stay clear.
    static constexpr std::size_t hop = 512;
    static constexpr std::size_t grain = 2 * hop;
    // Source frames a grain may move to line up with the one before: a
    // whole wave of anything above 94 Hz at 48 kHz.
    static constexpr std::size_t reach = 256;

    explicit Stretch(int channels);

    // Source seconds a second of output covers from the next grain on;
    // above 0.
    void setSpeed(double speed);
    double speed() const { return speed_; }
    // Adds source frames.
    void push(const float* frames, std::size_t count);
    // No more source: what is held comes out, up to the source's end.
    void finish();
    // Output frames ready to take: whole steps of `hop` frames.
    std::size_t ready() const { return ready_.size() / channels_; }
    // Takes up to `frames` frames of output; returns how many. `source`
    // receives the source frame (counted from the first pushed) that the
    // first taken frame plays, and `speed` the speed it plays at.
    std::size_t pull(float* out, std::size_t frames, double& source, double& speed);
    // True once finish() was called and every frame was taken.
    bool done() const { return finished_ && ready_.empty() && at_ >= double(end_); }

private:
    void makeGrains();
    // The source frame near `at_` where a grain best continues the last one.
    std::size_t alignedStart(std::size_t ideal) const;
    float mono(std::size_t frame) const;

    int channels_;
    double speed_ = 1;
    std::vector<float> window_;
    std::vector<float> input_; // source frames from inputStart_ on
    std::size_t inputStart_ = 0;
    std::size_t pushed_ = 0;
    bool finished_ = false;
    std::size_t end_ = 0;  // source frames in all, once finished
    double at_ = 0;        // source frame of the next grain's start
    std::size_t last_ = 0; // where the last grain started
    bool first_ = true;
    std::vector<float> sum_;    // one grain's length of output being built
    std::vector<float> weight_; // the windows' sum over the same frames
    std::vector<float> ready_;  // finished output not yet taken
    struct Mark {
        std::size_t frame; // output frame, counted in ready_'s stream
        double source;
        double speed;
    };
    std::vector<Mark> marks_; // where each step of ready_ comes from
    std::size_t taken_ = 0;   // output frames taken in all
    std::size_t made_ = 0;    // output frames finished in all
};

} // namespace media
