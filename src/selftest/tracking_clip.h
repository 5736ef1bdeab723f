#pragma once

#include "model/pause.h"
#include "model/pt.h"
#include "motion/clip_frames.h"
#include "platform/media/writer.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

// The synthetic clip for following: 6 s of 1080p50 in which a red runner
// crosses a blue one while the camera stands for a second, then pans and
// zooms, and cuts to another view at 5 s. Every foot and every camera
// position is known exactly at every instant, so followed points can be
// measured against the truth. Picture units are those of the sample match
// (1280 by 720); clip pixels are 1.5 times as many.
namespace TrackerTest {

inline constexpr int fps = 50;
inline constexpr QSize canvas{1920, 1080};
inline constexpr double pauseAt = 1.0;                 // the freeze following starts from
inline constexpr double cutAt = 5.0;                   // the camera cut
inline constexpr double length = 6.0;                  // 300 frames
inline constexpr std::int64_t clipBitRate = 2'500'000; // bits per second
// How the clips are compressed: at a low average rate, with as many encoder
// threads as the machine suits, as a camera or a broadcaster would. The
// encoder's choices, and so the clip, differ with its threads: following
// must hold on any of them.
inline constexpr media::Compression clipCompression{.averageBitRate = clipBitRate};

const QColor& red();
const QColor& blue();

// The followed player's foot in pitch metres.
Pt target(double t);
// Six people (foot in metres, kit), the target first.
std::vector<std::pair<Pt, QColor>> people(double t);
// The camera's offset in picture units, subtracted from every position.
QPointF pan(double t);
// The camera's zoom about the picture centre.
double zoom(double t);

// The scene at t, panned but neither zoomed nor noisy, 1920 by 1080.
QImage frame(double t);

// The pitch at t seen with the camera offset `pan` (picture units), with
// runners (foot in metres, kit) striding each in a phase of his own, painted
// over a picture of the canvas size; the nearer runners in front.
void paintRunners(QImage& image, double t, QPointF pan, const std::vector<std::pair<Pt, QColor>>& runners);

// Writes the clip (H.264 MP4), replacing the file: each frame is frame(t)
// enlarged by zoom(t) about the centre, with a fixed noise per frame; its
// first `seconds` only when that is shorter. Throws UserFailure
// "clip failed: …".
void makeClip(const std::filesystem::path& file, double seconds = length,
              media::Compression compression = clipCompression);

// Writes `frames` frames of the canvas size at fps, compressed as the clip
// is unless told otherwise: frame k is what `paint` paints over a picture of
// the canvas size, with the grain of frame k. Throws UserFailure
// "clip failed: …".
void writeClip(const std::filesystem::path& file, int frames, const std::function<void(QImage&, int)>& paint,
               media::Compression compression = clipCompression);

// The clip's first `frames` frames as makeClip writes them, grain included,
// each handed to `take` in order: for footage written by other encoders.
void paintClip(int frames, const std::function<void(const QImage&, int)>& take);

// The same `frames` frames as writeClip's, grain and all, painted in memory
// at `size` (the analysis size, 1280 by 720, paints picture units as they
// are), put through a JPEG round trip for the blocks and lost detail of a
// compressed clip, and handed out as a decoder hands out a clip's pictures,
// one as it is asked for: for following judged on many scenes, where
// encoding and decoding each would cost far more than following it.
Motion::GridFrames::Source paintedFrames(int frames, QSize size, const std::function<void(QImage&, int)>& paint);

// Where the target's foot shows at t, as a picture fraction.
Pt truth(double t);
// Where a pitch point shows at t, in picture units.
QPointF truthPixel(Pt ground, double t);

// How far camera rows of the clip (one for each frame after the freeze at
// pauseAt) move points of the paused picture from where the camera shows
// them, in picture units: the worst and the mean over nine points spread
// over the grass, through the first `frames` rows.
struct CameraError {
    double worst = 0;
    double mean = 0;
};
CameraError cameraError(const std::vector<CameraRow>& rows, int frames);

} // namespace TrackerTest
