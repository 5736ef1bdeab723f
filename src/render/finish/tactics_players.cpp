#include "render/finish/tactics.h"

#include "model/pitch_model.h"
#include "render/players/grass_mask.h"
#include "render/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// People on the pitch found from colour alone: pixels that are neither grass
// nor line paint and stand on or near the pitch form blobs; a blob cut in two
// by a line is joined again; blobs of a person's size in metres become dots.

namespace Tactics {

namespace {

constexpr double pitchMargin = 3; // metres around the pitch where people count
constexpr int minBlobPixels = 3;
constexpr std::size_t minDotPixels = 6;
constexpr int brightMin = 166; // line paint: light and nearly grey
constexpr int brightSpread = 45;
constexpr double footlessScale = 10;              // raster rows per metre when a foot does not map
constexpr double joinGap = 0.8;                   // metres between the parts of a cut blob
constexpr double joinOverlap = 0.3;               // metres they may overlap vertically
constexpr double joinHeight = 2.6;                // metres a joined blob stays below
constexpr double minHeight = 0.9, maxHeight = 3;  // metres
constexpr double minWidth = 0.15, maxWidth = 1.9; // metres
constexpr double minFill = 0.2;
constexpr double shirtTop = 0.18, shirtBottom = 0.45; // of the box height
constexpr double sameSpot = 0.6;                      // metres: closer dots are one person

struct Box {
    int x0, x1, y0, y1;
    std::vector<int> pixels;
};

std::mutex cacheLock;
std::optional<std::pair<std::string, std::vector<Dot>>> cache;

std::string keyOf(const QImage& frame, const Renderer::Scene& scene, Sport sport)
{
    std::string key = std::to_string(frame.cacheKey()) + "|";
    char buffer[32];
    for (std::size_t i = 0; i < scene.H.m.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%.5g", i == 0 ? "" : ",", scene.H.m[i]);
        key += buffer;
    }
    key += "|";
    key += sport.rawValue();
    return key;
}

// Which pixels of the raster may be people: neither grass nor line paint,
// and standing on the pitch or near it.
std::vector<unsigned char> peoplePixels(const GrassMask::HalfRaster& raster, const Renderer::Scene& scene, Sport sport)
{
    const int w = raster.width;
    const int h = raster.height;
    const double length = PitchModel::length(sport);
    const double width = PitchModel::width(sport);
    std::vector<unsigned char> candidate(static_cast<std::size_t>(w) * h, 0);
    for (int r = 0; r < h; ++r) {
        for (int i = 0; i < w; ++i) {
            const std::size_t index = static_cast<std::size_t>(r) * w + i;
            const unsigned char* px = raster.rgb.data() + 3 * index;
            const int R = px[0], G = px[1], B = px[2];
            if (GrassMask::isGrass(R, G, B)) {
                continue;
            }
            const int high = std::max({R, G, B});
            const int low = std::min({R, G, B});
            if (low >= brightMin && high - low < brightSpread) {
                continue;
            }
            const auto g = scene.ground(Pt{double(i) / w, double(r) / h});
            if (g && g->x > -pitchMargin && g->x < length + pitchMargin && g->y > -pitchMargin
                && g->y < width + pitchMargin) {
                candidate[index] = 1;
            }
        }
    }
    return candidate;
}

// Blobs by 4-neighbour flood fill, started in raster order; specks of fewer
// than a few pixels are left out.
std::vector<Box> blobsOf(const std::vector<unsigned char>& candidate, int w, int h)
{
    std::vector<Box> boxes;
    std::vector<unsigned char> taken(candidate.size(), 0);
    std::vector<int> stack;
    for (std::size_t start = 0; start < candidate.size(); ++start) {
        if (!candidate[start] || taken[start]) {
            continue;
        }
        std::vector<int> pixels;
        stack.assign(1, int(start));
        taken[start] = 1;
        while (!stack.empty()) {
            const int index = stack.back();
            stack.pop_back();
            pixels.push_back(index);
            const int x = index % w;
            const int y = index / w;
            const auto visit = [&](int nx, int ny) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                    return;
                }
                const int n = ny * w + nx;
                if (candidate[n] && !taken[n]) {
                    taken[n] = 1;
                    stack.push_back(n);
                }
            };
            visit(x + 1, y);
            visit(x - 1, y);
            visit(x, y + 1);
            visit(x, y - 1);
        }
        if (int(pixels.size()) < minBlobPixels) {
            continue;
        }
        Box box{w, -1, h, -1, std::move(pixels)};
        for (const int index : box.pixels) {
            box.x0 = std::min(box.x0, index % w);
            box.x1 = std::max(box.x1, index % w);
            box.y0 = std::min(box.y0, index / w);
            box.y1 = std::max(box.y1, index / w);
        }
        boxes.push_back(std::move(box));
    }
    return boxes;
}

// Whether `a` and `b` line up as the upper and lower parts of one person,
// with G raster rows a metre at b's foot.
bool fits(const Box& a, const Box& b, double G)
{
    if (a.y1 >= b.y1) {
        return false;
    }
    const int overlap = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const int narrower = std::min(a.x1 - a.x0, b.x1 - b.x0);
    // Both are measured between first and last columns, so a box one
    // column wide (a far player's leg at half size) overlaps by 0 even
    // when it stands right under the other: narrow boxes join when they
    // share a column.
    if (narrower > 2 ? overlap < narrower / 3 : overlap < 0) {
        return false;
    }
    const int gap = b.y0 - a.y1;
    if (gap < -int(joinOverlap * G) || gap > int(joinGap * G)) {
        return false;
    }
    return b.y1 - std::min(a.y0, b.y0) < joinHeight * G;
}

// Joins a blob to the one below it when they line up as the upper and lower
// parts of one person; after every join the search starts over from the
// first box, and the first pair in order that fits is joined.
void joinCut(std::vector<Box>& boxes, const GrassMask::HalfRaster& raster, const Renderer::Scene& scene)
{
    const int w = raster.width;
    const int h = raster.height;
    const double sy = scene.size.height() / h;
    // Raster rows per metre at the foot of a box: depends only on its bottom
    // and columns, so it is kept per box and renewed when the box grows.
    const auto rowsPerMetre = [&](const Box& b) {
        const Pt foot{((b.x0 + b.x1) / 2.0 + 0.5) / w, (b.y1 + 1.0) / h};
        const auto g = scene.ground(foot);
        return g ? scene.scale(*g) / sy : footlessScale;
    };
    std::vector<double> rows(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        rows[i] = rowsPerMetre(boxes[i]);
    }
    // Starting over need not test every pair again: a join changes only the
    // box that grew, so a box that came before it in the last search can at
    // most fit with that box now. The boxes before `settled`, other than
    // `grown`, are such boxes; the pair found is the same as a full search's,
    // and a noisy frame with thousands of specks does not take minutes.
    std::size_t settled = 0;
    std::optional<std::size_t> grown;
    for (;;) {
        std::optional<std::pair<std::size_t, std::size_t>> pair;
        for (std::size_t ai = 0; ai < boxes.size() && !pair; ++ai) {
            if (ai < settled && ai != grown) {
                if (grown && fits(boxes[ai], boxes[*grown], rows[*grown])) {
                    pair = std::pair{ai, *grown};
                }
                continue;
            }
            for (std::size_t bi = 0; bi < boxes.size(); ++bi) {
                if (bi != ai && fits(boxes[ai], boxes[bi], rows[bi])) {
                    pair = std::pair{ai, bi};
                    break;
                }
            }
        }
        if (!pair) {
            break;
        }
        const auto [ai, bi] = *pair;
        Box& a = boxes[ai];
        Box& b = boxes[bi];
        a.x0 = std::min(a.x0, b.x0);
        a.x1 = std::max(a.x1, b.x1);
        a.y0 = std::min(a.y0, b.y0);
        a.y1 = b.y1;
        a.pixels.insert(a.pixels.end(), b.pixels.begin(), b.pixels.end());
        rows[ai] = rowsPerMetre(a);
        boxes.erase(boxes.begin() + std::ptrdiff_t(bi));
        rows.erase(rows.begin() + std::ptrdiff_t(bi));
        settled = bi < ai ? ai - 1 : ai;
        grown = settled;
    }
}

// The mean colour of a box's shirt rows, or of the whole box when none of
// its pixels lie in them, as "#rrggbb".
std::string shirtColour(const Box& box, const GrassMask::HalfRaster& raster)
{
    const int w = raster.width;
    const double top = box.y0 + shirtTop * (box.y1 - box.y0);
    const double bottom = box.y0 + shirtBottom * (box.y1 - box.y0);
    long sum[3] = {0, 0, 0};
    long count = 0;
    const auto add = [&](int index) {
        const unsigned char* px = raster.rgb.data() + 3 * std::size_t(index);
        sum[0] += px[0];
        sum[1] += px[1];
        sum[2] += px[2];
        ++count;
    };
    for (const int index : box.pixels) {
        const int row = index / w;
        if (row >= top && row <= bottom) {
            add(index);
        }
    }
    if (count == 0) {
        for (const int index : box.pixels) {
            add(index);
        }
    }
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", unsigned(sum[0] / count), unsigned(sum[1] / count),
                  unsigned(sum[2] / count));
    return colour;
}

// Where a box stands on the ground (under the middle of its lowest rows),
// when it is the size of a person there and fills enough of its extent.
std::optional<Pt> personAt(const Box& box, const GrassMask::HalfRaster& raster, const Renderer::Scene& scene)
{
    const int w = raster.width;
    const int h = raster.height;
    if (box.pixels.size() < minDotPixels) {
        return std::nullopt;
    }
    double columns = 0;
    int feet = 0;
    for (const int index : box.pixels) {
        if (index / w >= box.y1 - 1) {
            columns += index % w;
            ++feet;
        }
    }
    const double c = columns / feet;
    const auto q = scene.ground(Pt{(c + 0.5) / w, (box.y1 + 1.0) / h});
    if (!q) {
        return std::nullopt;
    }
    const double s = scene.scale(*q);
    const double boxWidth = box.x1 - box.x0 + 1;
    const double boxHeight = box.y1 - box.y0 + 1;
    const double tall = boxHeight * scene.size.height() / h;
    const double wide = boxWidth * scene.size.width() / w;
    if (!(tall > minHeight * s && tall < maxHeight * s) || !(wide > minWidth * s && wide < maxWidth * s)
        || !(double(box.pixels.size()) / (boxWidth * boxHeight) > minFill)) {
        return std::nullopt;
    }
    return q;
}

std::vector<Dot> find(const GrassMask::HalfRaster& raster, const Renderer::Scene& scene, Sport sport)
{
    std::vector<Box> boxes = blobsOf(peoplePixels(raster, scene, sport), raster.width, raster.height);
    joinCut(boxes, raster, scene);
    std::vector<Dot> dots;
    for (const Box& box : boxes) {
        const std::optional<Pt> q = personAt(box, raster, scene);
        if (!q) {
            continue;
        }
        const bool seen = std::any_of(dots.begin(), dots.end(), [&](const Dot& d) {
            return std::hypot(d.ground.x - q->x, d.ground.y - q->y) < sameSpot;
        });
        if (!seen) {
            dots.push_back(Dot{*q, shirtColour(box, raster)});
        }
    }
    return dots;
}

} // namespace

std::vector<Dot> players(const QImage& frame, const Renderer::Scene& scene, Sport sport)
{
    const std::string key = keyOf(frame, scene, sport);
    {
        const std::lock_guard lock(cacheLock);
        if (cache && cache->first == key) {
            return cache->second;
        }
    }
    const GrassMask::HalfRaster raster = GrassMask::half(frame);
    if (raster.rgb.empty()) {
        return {};
    }
    std::vector<Dot> dots = find(raster, scene, sport);
    const std::lock_guard lock(cacheLock);
    cache = std::pair{key, dots};
    return dots;
}

} // namespace Tactics
