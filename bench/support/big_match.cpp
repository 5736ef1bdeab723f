/*
 * Builds a large project in memory from nested loops over pauses, camera rows, drawings and
 * tracks. The constants below set its weight: 40 pauses hold 320 drawings, 160 of them with tracks
 * of 750 points, and 30,000 camera rows.
 */
#include "support/big_match.h"

#include <vector>

namespace BenchDocs {

namespace {

constexpr int pauses = 40;
constexpr int drawingsPerPause = 8;
constexpr int followedFrames = 750; // 15 s at 50 fps

} // namespace

Project bigMatch(std::string clipPath, double first, double spacing)
{
    Project p(std::move(clipPath));
    for (int k = 0; k < pauses; ++k) {
        Pause pause(first + spacing * k);
        std::vector<CameraRow> camera;
        camera.reserve(followedFrames);
        // Read by rows this is a 3 × 3 identity with a growing shift in x, 0.749 at the last row.
        for (int f = 0; f < followedFrames; ++f) camera.push_back({1, 0, 0.001 * f, 0, 1, 0, 0, 0, 1});
        pause.camera = camera;
        for (int d = 0; d < drawingsPerPause; ++d) {
            Drawing drawing(Kind::ring, "#ffe14d", {{0.1 * d, 0.5}}, "Player");
            if (d % 2 == 0) {
                std::vector<Pt> track;
                track.reserve(followedFrames);
                // The track starts on the drawing's own point.
                for (int f = 0; f < followedFrames; ++f) track.push_back({0.1 * d + 0.0001 * f, 0.5});
                drawing.tracks = {track};
            }
            pause.drawings.push_back(drawing);
        }
        p.pauses.push_back(pause);
    }
    return p;
}

} // namespace BenchDocs
