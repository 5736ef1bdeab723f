#include "motion/camera_path.h"

#include "platform/threads/handoff.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace CameraPath {

namespace {

constexpr double redWeight = 0.3, greenWeight = 0.59, blueWeight = 0.11;
constexpr int smoothingPasses = 2;

// Corner search: cells of `cell` pixels starting `margin` in from the edges,
// candidates on every second pixel, a 5 by 5 structure window, and the
// smaller eigenvalue a corner must exceed.
constexpr int cell = 20;
constexpr int margin = 15;
constexpr int cellRoom = 25; // a cell starts only this far from the far edge
constexpr int candidateStep = 2;
constexpr int window = 2;
constexpr float cornerScore = 400;

// A patch matches when its best score is below this share of the
// template's energy.
constexpr float matchShare = 0.25f;
constexpr double parabolaFloor = 1e-6;

// Robust fit: trials, agreement distance (pixels), and how many pairs must agree.
constexpr int trials = 160;
constexpr double agreement = 1.2;
constexpr std::size_t fewestPairs = 12;
constexpr std::size_t manyPairs = 40;
constexpr std::size_t fewestAgreeing = 10;
// A patch whose weakest direction weighs less than lineGrip lies on a line;
// samples are drawn from patches of at least sampleGrip while there are
// fewestSampled of them.
constexpr double lineGrip = 0.1;
constexpr double sampleGrip = 0.3;
constexpr std::size_t fewestSampled = 12;
// A sample's smallest triangle must be at least as large as a right
// triangle with legs of this share of the points' extent; a sample that
// misses is drawn again up to `redraws` times.
constexpr double sampleSpread = 0.08;
constexpr int redraws = 20;
// How firmly the motion so far holds the final fit's perspective: the weight
// of each of its two entries, in coordinates scaled to about 1.
constexpr double perspectiveWeight = 5;
// A map that moves a corner of the pairs' extent further than this (pixels)
// from where the motion so far puts it says more than the matches, each
// found within Gray::reach of that motion, can tell: it is not trusted. The
// corners lie beyond the matches, and the motion so far carries the last
// frames' wobble, so the bound leaves room for both.
constexpr double trustedDeparture = 2 * Gray::reach;
// The final fit: rounds over the agreeing pairs, Gauss–Newton steps in each,
// and a step small enough to stop at (units of the scaled coordinates).
constexpr int refits = 3;
constexpr int refineSteps = 5;
constexpr double settled = 1e-9;

constexpr int side = 2 * Gray::half + 1;           // 15
constexpr int room = Gray::half + Gray::reach + 1; // 14

// The pieces of a cv::parallel_for_, with its start and its end marked as
// hand-offs: OpenCV's pool starts and joins them with atomics of its own.
// Each piece reads nothing of the loop before it has taken the start, whose
// token is the loop's own address.
template <class Body> class Pieces final : public cv::ParallelLoopBody {
public:
    explicit Pieces(const Body& body) : body_(body) { }

    void operator()(const cv::Range& piece) const override
    {
        threads::take(this);
        body_(piece);
        threads::give(endToken());
    }

    const void* endToken() const { return &ended_; }

private:
    const Body& body_;
    const char ended_ = 0;
};

template <class Body> void inParallel(const cv::Range& range, const Body& body, double pieces = -1)
{
    const Pieces<Body> loop(body);
    threads::give(&loop);
    cv::parallel_for_(range, loop, pieces);
    threads::take(loop.endToken());
}

// Runs body(y) for the rows y of [from, to) on every core; each row is
// written by one of them only, so the result is the same as in one pass.
template <class Body> void eachRow(int from, int to, const Body& body)
{
    constexpr int rowsAPiece = 24;
    inParallel(
        cv::Range(from, to),
        [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                body(y);
            }
        },
        std::max(1.0, double(to - from) / rowsAPiece));
}

// One smoothing pass: the mean of three across into `across`, then the mean
// of three down back into `v`. Edge columns keep their values across; edge
// rows keep the values they had before the pass.
void smooth(std::vector<float>& v, std::vector<float>& across, int w, int h)
{
    if (h < 3) {
        return; // nothing of the across step reaches the picture
    }
    const std::size_t row = std::size_t(w);
    if (w >= 3) {
        eachRow(0, h, [&](int y) {
            const float* in = v.data() + std::size_t(y) * row;
            float* out = across.data() + std::size_t(y) * row;
            out[0] = in[0];
            for (int x = 1; x < w - 1; ++x) {
                out[x] = (in[x - 1] + in[x] + in[x + 1]) / 3.0f;
            }
            out[w - 1] = in[w - 1];
        });
    } else {
        across = v;
    }
    eachRow(1, h - 1, [&](int y) {
        const float* above = across.data() + std::size_t(y - 1) * row;
        const float* here = above + row;
        const float* below = here + row;
        float* out = v.data() + std::size_t(y) * row;
        for (int x = 0; x < w; ++x) {
            out[x] = (above[x] + here[x] + below[x]) / 3.0f;
        }
    });
}

// The gradient structure matrix (its three distinct sums) over the pixels
// within `r` of (x, y), with gradients by central differences, summed in
// `Real`.
template <class Real> std::array<Real, 3> structure(const Gray& g, int x, int y, int r)
{
    Real sxx = 0, sxy = 0, syy = 0;
    for (int j = -r; j <= r; ++j) {
        for (int i = -r; i <= r; ++i) {
            const Real gx = g.at(x + i + 1, y + j) - g.at(x + i - 1, y + j);
            const Real gy = g.at(x + i, y + j + 1) - g.at(x + i, y + j - 1);
            sxx += gx * gx;
            sxy += gx * gy;
            syy += gy * gy;
        }
    }
    return {sxx, sxy, syy};
}

} // namespace

QPointF map(const Matrix& m, QPointF p)
{
    const double X = m(0, 0) * p.x() + m(0, 1) * p.y() + m(0, 2);
    const double Y = m(1, 0) * p.x() + m(1, 1) * p.y() + m(1, 2);
    const double Z = m(2, 0) * p.x() + m(2, 1) * p.y() + m(2, 2);
    return QPointF(X / Z, Y / Z);
}

Gray::Gray(const Tracker::Frame& frame) : w(frame.width), h(frame.height), v(std::size_t(w) * std::size_t(h))
{
    eachRow(0, h, [&](int y) {
        const std::uint8_t* p = frame.base + std::ptrdiff_t(y) * frame.row;
        float* out = v.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x, p += 4) {
            out[x] = float((redWeight * p[2] + greenWeight * p[1]) + blueWeight * p[0]);
        }
    });
    std::vector<float> across(v.size());
    for (int pass = 0; pass < smoothingPasses; ++pass) {
        smooth(v, across, w, h);
    }
}

std::vector<Spot> Gray::spots() const
{
    std::vector<Spot> found;
    for (int y0 = margin; y0 < h - cellRoom; y0 += cell) {
        for (int x0 = margin; x0 < w - cellRoom; x0 += cell) {
            float best = 0;
            std::optional<Spot> spot;
            for (int y = y0; y < std::min(y0 + cell, h - margin); y += candidateStep) {
                for (int x = x0; x < std::min(x0 + cell, w - margin); x += candidateStep) {
                    const auto [sxx, sxy, syy] = structure<float>(*this, x, y, window);
                    const float score =
                        (sxx + syy) / 2 - std::sqrt((sxx + syy) * (sxx + syy) / 4 - (sxx * syy - sxy * sxy));
                    if (score > best) {
                        best = score;
                        spot = Spot(x, y);
                    }
                }
            }
            if (spot && best > cornerScore) {
                found.push_back(*spot);
            }
        }
    }
    return found;
}

std::optional<QPointF> Gray::find(const Gray& source, Spot a, QPointF n) const
{
    if (!std::isfinite(n.x()) || !std::isfinite(n.y())) {
        return std::nullopt;
    }
    const int ax = int(std::lround(a.x())), ay = int(std::lround(a.y()));
    const int nx = int(std::lround(n.x())), ny = int(std::lround(n.y()));
    if (nx < room || ny < room || nx + room >= w || ny + room >= h) {
        return std::nullopt;
    }

    float t[side * side];
    float sum = 0;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            t[j * side + i] = source.at(ax - half + i, ay - half + j);
            sum += t[j * side + i];
        }
    }
    const float mean = sum / float(side * side);
    float energy = 0;
    for (float& value : t) {
        value -= mean;
        energy += value * value;
    }

    // Offsets of ±(reach + 1) are scored too, for the sub-pixel step.
    // The receiver's pixels that any scored patch touches, copied once with
    // room to spare on the right, so that the offsets of one row of the
    // table are scored side by side in fixed-width lanes (which the compiler
    // turns into vector arithmetic). Each score is still summed row by row,
    // pixel by pixel, as a plain loop over one patch would.
    constexpr int lanes = 16;          // offsets −7 to +8; the last is not used
    constexpr int span = 2 * side - 1; // 29 rows and columns of the window
    float window[span][span + lanes - side + 1]{};
    for (int r = 0; r < span; ++r) {
        const float* row = v.data() + std::size_t(ny - 2 * half + r) * std::size_t(w) + std::size_t(nx - 2 * half);
        std::copy(row, row + span, window[r]);
    }
    float scores[side][side];
    for (int dy = 0; dy < side; ++dy) {
        float sums[lanes]{};
        for (int j = 0; j < side; ++j) {
            const float* row = window[dy + j];
            for (int i = 0; i < side; ++i) {
                for (int lane = 0; lane < lanes; ++lane) {
                    sums[lane] += row[lane + i];
                }
            }
        }
        float means[lanes];
        for (int lane = 0; lane < lanes; ++lane) {
            means[lane] = sums[lane] / float(side * side);
        }
        float sc[lanes]{};
        for (int j = 0; j < side; ++j) {
            const float* row = window[dy + j];
            const float* tr = t + std::ptrdiff_t(j) * side;
            for (int i = 0; i < side; ++i) {
                const float ti = tr[i];
                for (int lane = 0; lane < lanes; ++lane) {
                    const float e = row[lane + i] - means[lane] - ti;
                    sc[lane] += e * e;
                }
            }
        }
        std::copy(sc, sc + side, scores[dy]);
    }

    int bx = 0, by = 0;
    float best = 0;
    bool any = false;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const float s = scores[dy + half][dx + half];
            if (!any || s < best) {
                best = s;
                bx = dx;
                by = dy;
                any = true;
            }
        }
    }
    if (!(best < matchShare * energy)) {
        return std::nullopt;
    }
    const auto refine = [&](double before, double after) {
        const double curve = before - 2 * double(best) + after;
        double o = curve > parabolaFloor ? (before - after) / (2 * curve) : 0;
        return o < 0.5 ? std::max(o, -0.5) : 0.5;
    };
    const double ox = refine(scores[by + half][bx + half - 1], scores[by + half][bx + half + 1]);
    const double oy = refine(scores[by + half - 1][bx + half], scores[by + half + 1][bx + half]);
    return QPointF(nx + bx + ox, ny + by + oy);
}

bool enoughAgreement(std::size_t pairs, std::size_t agreeing)
{
    return agreeing >= (pairs >= manyPairs ? pairs / 4 : fewestAgreeing);
}

double Grip::weakest() const
{
    const double mid = (xx + yy) / 2, spread = std::hypot((xx - yy) / 2, xy);
    return mid - spread;
}

Grip Gray::grip(Spot a) const
{
    const int ax = int(std::lround(a.x())), ay = int(std::lround(a.y()));
    const auto [sxx, sxy, syy] = structure<double>(*this, ax, ay, half);
    const double firmest = (sxx + syy) / 2 + std::hypot((sxx - syy) / 2, sxy);
    if (!(firmest > 0)) {
        return {};
    }
    Grip g{sxx / firmest, sxy / firmest, syy / firmest};
    if (g.weakest() >= lineGrip) {
        return g;
    }
    // Along a line the patch is held by grain and by the encoder's blocks,
    // not by the ground: only the firm direction, across the line, is kept.
    double nx = g.xy, ny = 1 - g.xx;
    if (std::hypot(nx, ny) < parabolaFloor) {
        nx = g.xx >= g.yy ? 1 : 0;
        ny = 1 - nx;
    }
    const double n = std::hypot(nx, ny);
    nx /= n;
    ny /= n;
    return Grip{nx * nx, nx * ny, ny * ny};
}

namespace {

// The corners of the smallest upright rectangle around the points, clockwise
// from the top left.
std::array<Pt, 4> extent(const std::vector<Pt>& points)
{
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Pt& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {Pt{x0, y0}, Pt{x1, y0}, Pt{x1, y1}, Pt{x0, y1}};
}

// The map refined by Gauss–Newton steps so that the grip-weighted squared
// distances of the pairs `use` are least. Coordinates are moved to their
// middle and scaled to about 1 first, which keeps the steps well conditioned.
// With a `prior`, the map's perspective (how it tilts the picture) is also
// held near the prior's, by `perspectiveWeight`: pairs that lie in one part
// of the picture pin a pan and a zoom but leave the tilt loose, which swings
// the picture's far side.
Matrix refined(Matrix m, const std::vector<Pt>& from, const std::vector<Pt>& to, const std::vector<Grip>& grips,
               const std::vector<std::size_t>& use, const Matrix* prior = nullptr)
{
    double cx = 0, cy = 0;
    for (std::size_t k : use) {
        cx += from[k].x;
        cy += from[k].y;
    }
    cx /= double(use.size());
    cy /= double(use.size());
    double spread = 0;
    for (std::size_t k : use) {
        spread += std::hypot(from[k].x - cx, from[k].y - cy);
    }
    const double scale = spread > 0 ? double(use.size()) / spread : 1;
    Matrix toUnit;
    toUnit(0, 0) = toUnit(1, 1) = scale;
    toUnit(0, 2) = -scale * cx;
    toUnit(1, 2) = -scale * cy;
    const auto fromUnit = toUnit.inverse();
    Matrix h = toUnit * m * *fromUnit;
    if (!(std::abs(h(2, 2)) > flatEpsilon)) {
        return m;
    }
    for (double& v : h.m) {
        v /= h.m[8];
    }
    // The prior's perspective in the same coordinates, when it has one.
    std::array<double, 2> tilt{};
    bool tilted = false;
    if (prior) {
        const Matrix p = toUnit * *prior * *fromUnit;
        tilted = std::abs(p(2, 2)) > flatEpsilon;
        if (tilted) {
            tilt = {p(2, 0) / p(2, 2), p(2, 1) / p(2, 2)};
        }
    }
    for (int step = 0; step < refineSteps; ++step) {
        cv::Matx<double, 8, 8> normal = cv::Matx<double, 8, 8>::zeros();
        cv::Vec<double, 8> gradient = cv::Vec<double, 8>::all(0);
        for (std::size_t k : use) {
            const double x = scale * (from[k].x - cx), y = scale * (from[k].y - cy);
            const double X = h(0, 0) * x + h(0, 1) * y + h(0, 2);
            const double Y = h(1, 0) * x + h(1, 1) * y + h(1, 2);
            const double Z = h(2, 0) * x + h(2, 1) * y + h(2, 2);
            if (!(std::abs(Z) > applyEpsilon)) {
                continue;
            }
            const double u = X / Z, v = Y / Z;
            const double ru = u - scale * (to[k].x - cx), rv = v - scale * (to[k].y - cy);
            const cv::Vec<double, 8> ju(x / Z, y / Z, 1 / Z, 0, 0, 0, -u * x / Z, -u * y / Z);
            const cv::Vec<double, 8> jv(0, 0, 0, x / Z, y / Z, 1 / Z, -v * x / Z, -v * y / Z);
            const Grip g = grips.empty() ? Grip{} : grips[k];
            normal += g.xx * ju * ju.t() + g.xy * (ju * jv.t() + jv * ju.t()) + g.yy * jv * jv.t();
            gradient += g.xx * ru * ju + g.xy * (rv * ju + ru * jv) + g.yy * rv * jv;
        }
        for (std::size_t i = 0; tilted && i < tilt.size(); ++i) {
            normal(int(i) + 6, int(i) + 6) += perspectiveWeight;
            gradient[int(i) + 6] += perspectiveWeight * (h.m[i + 6] - tilt[i]);
        }
        cv::Vec<double, 8> delta;
        if (!cv::solve(normal, -gradient, delta, cv::DECOMP_CHOLESKY) || !std::isfinite(cv::norm(delta))) {
            break;
        }
        for (int i = 0; i < 8; ++i) {
            h.m[std::size_t(i)] += delta[i];
        }
        if (cv::norm(delta) < settled) {
            break;
        }
    }
    return *fromUnit * h * toUnit;
}

// Twice the area of the triangle a, b, c.
double twiceArea(Pt a, Pt b, Pt c) { return std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)); }

// The smallest of the four triangles that three of the sample's points make
// (twice its area): nought when three lie in a row or two coincide.
double spread(const std::vector<Pt>& points, const std::array<std::size_t, 4>& sample)
{
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t left = 0; left < 4; ++left) {
        std::array<Pt, 3> p{};
        for (std::size_t i = 0, n = 0; i < 4; ++i) {
            if (i != left) {
                p[n++] = points[sample[i]];
            }
        }
        least = std::min(least, twiceArea(p[0], p[1], p[2]));
    }
    return least;
}

// The spread a sample needs, from the extent of all the points.
double smallestTriangle(const std::vector<Pt>& points)
{
    const std::array<Pt, 4> box = extent(points);
    const double side = sampleSpread * std::hypot(box[2].x - box[0].x, box[2].y - box[0].y);
    return side * side;
}

} // namespace

std::optional<Matrix> robustFit(const std::vector<Pt>& from, const std::vector<Pt>& to, std::mt19937& random,
                                const std::vector<Grip>& grips, const std::optional<Matrix>& prior)
{
    const std::size_t pairs = from.size();
    if (pairs < 4 || to.size() != pairs || (!grips.empty() && grips.size() != pairs)) {
        return std::nullopt;
    }
    const auto gripOf = [&](std::size_t k) { return grips.empty() ? Grip{} : grips[k]; };
    // A sample of four points fixes the map exactly, so a point that may have
    // slid along a line would bend it: samples are drawn from the pairs held
    // in every direction while there are enough of them.
    std::vector<std::size_t> pool;
    for (std::size_t k = 0; k < pairs; ++k) {
        if (gripOf(k).weakest() >= sampleGrip) {
            pool.push_back(k);
        }
    }
    if (pool.size() < fewestSampled) {
        pool.resize(pairs);
        std::iota(pool.begin(), pool.end(), std::size_t(0));
    }
    // The samples are drawn in turn, so that a seed gives the same trials;
    // the trials are then counted on every core.
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::vector<std::array<std::size_t, 4>> samples(trials);
    const double least = smallestTriangle(from);
    for (auto& sample : samples) {
        // Four points close together, or three nearly in a row, fix a map
        // that holds near them and swings wildly elsewhere, where it can
        // still meet enough pairs on lines to win: such a sample is drawn
        // again, a few times at most.
        for (int draw = 0; draw < redraws; ++draw) {
            for (int drawn = 0; drawn < 4;) {
                const std::size_t k = pool[pick(random)];
                if (std::find(sample.begin(), sample.begin() + drawn, k) == sample.begin() + drawn) {
                    sample[std::size_t(drawn++)] = k;
                }
            }
            if (spread(from, sample) >= least) {
                break;
            }
        }
    }
    // Each agreeing pair with its weighted squared distance from the map.
    const auto agreeingWith = [&](const Matrix& m, auto&& each) {
        for (std::size_t k = 0; k < pairs; ++k) {
            const QPointF p = map(m, QPointF(from[k].x, from[k].y));
            const double d = gripOf(k).weigh(p.x() - to[k].x, p.y() - to[k].y);
            if (d < agreement * agreement) {
                each(k, d);
            }
        }
    };
    // The motion so far is weighed as one more trial, after the samples, so
    // a frame whose samples all miss the camera's motion cannot be carried
    // off by a map that only lines and a moving player agree with.
    const std::size_t candidates = std::size_t(trials) + (prior ? 1 : 0);
    std::vector<std::optional<Matrix>> maps(candidates);
    std::vector<std::size_t> counts(candidates, 0);
    std::vector<double> misses(candidates, 0);
    inParallel(cv::Range(0, int(candidates)), [&](const cv::Range& range) {
        for (int trial = range.start; trial < range.end; ++trial) {
            if (trial == trials) {
                maps[std::size_t(trial)] = *prior;
                agreeingWith(*prior, [&](std::size_t, double d) {
                    ++counts[std::size_t(trial)];
                    misses[std::size_t(trial)] += d;
                });
                continue;
            }
            const auto& sample = samples[std::size_t(trial)];
            std::array<Pt, 4> src{}, dst{};
            for (std::size_t i = 0; i < 4; ++i) {
                src[i] = from[sample[i]];
                dst[i] = to[sample[i]];
            }
            const auto h4 = Homography::from(src, dst);
            if (!h4) {
                continue;
            }
            const Matrix m = matrix(*h4);
            maps[std::size_t(trial)] = m;
            agreeingWith(m, [&](std::size_t, double d) {
                ++counts[std::size_t(trial)];
                misses[std::size_t(trial)] += d;
            });
        }
    });
    // The largest agreeing set wins; of sets as large, the one that agrees
    // most closely, since grain lets many maps near the true one gather the
    // same count; of those, the first.
    std::optional<std::size_t> chosen;
    for (std::size_t trial = 0; trial < maps.size(); ++trial) {
        if (maps[trial] && counts[trial] > 0
            && (!chosen || counts[trial] > counts[*chosen]
                || (counts[trial] == counts[*chosen] && misses[trial] < misses[*chosen]))) {
            chosen = trial;
        }
    }
    std::vector<std::size_t> best;
    if (chosen) {
        agreeingWith(*maps[*chosen], [&](std::size_t k, double) { best.push_back(k); });
    }
    if (!enoughAgreement(pairs, best.size())) {
        return std::nullopt;
    }
    std::vector<Pt> src, dst;
    for (std::size_t k : best) {
        src.push_back(from[k]);
        dst.push_back(to[k]);
    }
    const auto fit = Homography::fit(src, dst);
    if (!fit) {
        return std::nullopt;
    }
    // The fit is weighed by grip and made again over every pair that agrees
    // with it, until that set stays the same.
    const Matrix* held = prior ? &*prior : nullptr;
    Matrix m = refined(matrix(*fit), from, to, grips, best, held);
    for (int round = 0; round < refits; ++round) {
        std::vector<std::size_t> agreeing;
        agreeingWith(m, [&](std::size_t k, double) { agreeing.push_back(k); });
        if (agreeing == best || agreeing.size() < 4) {
            break;
        }
        best = std::move(agreeing);
        m = refined(m, from, to, grips, best, held);
    }
    return m;
}

std::optional<Matrix> follow(const Gray& key, const std::vector<Spot>& spots, const Gray& current, const Matrix& guess,
                             std::mt19937& random)
{
    // Each spot is searched on its own, so the searches share the cores.
    std::vector<std::optional<QPointF>> found(spots.size());
    inParallel(cv::Range(0, int(spots.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            const Spot s = spots[std::size_t(i)];
            found[std::size_t(i)] = current.find(key, s, map(guess, s));
        }
    });
    std::vector<Pt> from, to;
    std::vector<Grip> grips;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        if (found[i]) {
            from.push_back(Pt{spots[i].x(), spots[i].y()});
            to.push_back(Pt{found[i]->x(), found[i]->y()});
            grips.push_back(key.grip(spots[i]));
        }
    }
    if (from.size() < fewestPairs) {
        return std::nullopt;
    }
    const auto fit = robustFit(from, to, random, grips, guess);
    if (!fit) {
        return std::nullopt;
    }
    for (const Pt& corner : extent(from)) {
        const QPointF p = map(*fit, QPointF(corner.x, corner.y)), q = map(guess, QPointF(corner.x, corner.y));
        if (!(std::hypot(p.x() - q.x(), p.y() - q.y()) <= trustedDeparture)) {
            return std::nullopt;
        }
    }
    return fit;
}

} // namespace CameraPath
