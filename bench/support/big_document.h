#pragma once

#include "model/project.h"

#include <vector>

// A long match: 40 pauses of 8 drawings, half of them followed for 15 s at 50 fps,
// with 15 s of camera rows after every pause.
inline std::vector<Project> bigDocument()
{
    Project p("/media/matches/first half.mp4");
    for (int k = 0; k < 40; ++k) {
        Pause pause(10.0 + 30 * k);
        for (int f = 0; f < 750; ++f) pause.camera.push_back({1, 0, 0.001 * f, 0, 1, 0, 0, 0, 1});
        for (int d = 0; d < 8; ++d) {
            Drawing drawing(Kind::ring, "#ffe14d", {{0.1 * d, 0.5}}, "Player");
            if (d % 2 == 0) {
                std::vector<Pt> track;
                for (int f = 0; f < 750; ++f) track.push_back({0.1 * d + 0.0001 * f, 0.5});
                drawing.tracks = {track};
            }
            pause.drawings.push_back(drawing);
        }
        p.pauses.push_back(pause);
    }
    return {p};
}
