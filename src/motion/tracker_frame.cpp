#include "motion/tracker_frame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>

namespace Tracker {

namespace {

constexpr int thumbColumns = 32;
constexpr int thumbRows = 18;
constexpr double blueWeight = 0.11, greenWeight = 0.59, redWeight = 0.3;
constexpr double samplePoints[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

// Telling a player from the grass.
constexpr Frame::Rgb fallbackGrass{60, 120, 60}; // when no border pixel is greenish
constexpr int borderWidth = 2;
constexpr double solidDistance = 42; // further than this from the grass is not grass…
constexpr double farDistance = 90;   // …unless greenish and closer than this
constexpr double greenLead = 4;      // green must beat red by more than this to be greenish

// The feet search around a box (fractions of the box).
constexpr double searchSide = 0.35, searchAbove = 0.1, searchHeight = 1.35;
constexpr double seedDown = 0.45, seedHalfWidth = 0.4, seedHalfHeight = 0.35;
constexpr double upperBody = 0.5;                // of the reference height, from the top of the blob
constexpr double centreBand = 0.45;              // of the reference width either side of the body's centre
constexpr double shortest = 0.45, tallest = 1.4; // blob height against the reference height
constexpr double footBand = 0.12;                // of the reference height
// A piece of a blob is a player of its own when it stands taller than the
// shortest player and fills at least this share of its extent (a pitch line
// running behind a player is thin).
constexpr double filledShare = 0.3;

// The shirt area of a box (fractions of the box), grown by shirtGrow pixels.
constexpr double shirtLeft = 0.2, shirtTop = 0.15, shirtWidth = 0.6, shirtHeight = 0.32;
constexpr double shirtGrow = 2;
constexpr std::size_t fewestShirtPixels = 6;
constexpr int binSize = 32;

bool greenish(const std::uint8_t* p) { return p[1] > p[0] && p[1] > p[2] + greenLead; }

Frame::Rgb colourOf(const std::uint8_t* p) { return {double(p[2]), double(p[1]), double(p[0])}; }

Frame::Rgb mean(const std::vector<Frame::Rgb>& colours)
{
    Frame::Rgb sum;
    for (const auto& c : colours) {
        sum.red += c.red;
        sum.green += c.green;
        sum.blue += c.blue;
    }
    const double n = double(std::max<std::size_t>(colours.size(), 1));
    return {sum.red / n, sum.green / n, sum.blue / n};
}

} // namespace

std::optional<Frame> Frame::make(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
        break;
    default:
        return std::nullopt;
    }
    if (picture.isNull() || !picture.constBits()) return std::nullopt;
    return Frame{picture.constBits(), picture.width(), picture.height(), int(picture.bytesPerLine())};
}

Frame::Rgb Frame::Rgb::mix(const Rgb& other, double t) const
{
    return {red + (other.red - red) * t, green + (other.green - green) * t, blue + (other.blue - blue) * t};
}

double Frame::Rgb::distance(const Rgb& other) const
{
    const double dr = red - other.red, dg = green - other.green, db = blue - other.blue;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

Frame::Rgb Frame::rgb(int x, int y) const
{
    const std::uint8_t* p = base + std::ptrdiff_t(y) * row + 4 * std::ptrdiff_t(x);
    return {double(p[2]), double(p[1]), double(p[0])};
}

Frame::Thumbnail Frame::thumbnail() const
{
    Thumbnail cells{};
    for (int i = 0; i < thumbRows; ++i)
        for (int j = 0; j < thumbColumns; ++j) {
            double sum = 0;
            for (const auto& [dx, dy] : samplePoints) {
                const int x = std::min(int((j + dx) * width * (1.0 / thumbColumns)), width - 1);
                const int y = std::min(int((i + dy) * height / double(thumbRows)), height - 1);
                const std::uint8_t* p = base + std::ptrdiff_t(y) * row + 4 * std::ptrdiff_t(x);
                sum += blueWeight * p[0] + greenWeight * p[1] + redWeight * p[2];
            }
            cells[std::size_t(i * thumbColumns + j)] = std::uint8_t(std::min(255.0, sum * 0.25));
        }
    return cells;
}

double Frame::difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    const std::size_t common = std::min(a.size(), b.size());
    double sum = 0;
    for (std::size_t k = 0; k < common; ++k) sum += std::abs(int(a[k]) - int(b[k]));
    return sum / double(std::max<std::size_t>(a.size(), 1));
}

bool Frame::contains(QPointF p, double margin) const
{
    return p.x() > -margin && p.y() > -margin && p.x() < width + margin && p.y() < height + margin;
}

std::optional<Frame::Solid> Frame::solid(const QRectF& rect) const
{
    const int left = std::max(0, int(std::floor(rect.left())));
    const int top = std::max(0, int(std::floor(rect.top())));
    const int right = std::min(width, int(std::ceil(rect.right())));
    const int bottom = std::min(height, int(std::ceil(rect.bottom())));
    const int w = right - left, h = bottom - top;
    if (w < 4 || h < 4) {
        return std::nullopt;
    }
    const auto pixel = [&](int column, int row) {
        return base + std::ptrdiff_t(top + row) * this->row + 4 * std::ptrdiff_t(left + column);
    };

    Rgb grass;
    int counted = 0;
    for (int k = 0; k < h; ++k) {
        const bool edgeRow = k < borderWidth || k >= h - borderWidth;
        for (int j = 0; j < w; ++j) {
            if (!edgeRow && j >= borderWidth && j < w - borderWidth) {
                j = w - borderWidth - 1; // skip the inside of the row
                continue;
            }
            const std::uint8_t* p = pixel(j, k);
            if (greenish(p)) {
                grass.red += p[2];
                grass.green += p[1];
                grass.blue += p[0];
                ++counted;
            }
        }
    }
    if (counted > 0) {
        grass = {grass.red / counted, grass.green / counted, grass.blue / counted};
    } else {
        grass = fallbackGrass;
    }

    Solid result{QRect(left, top, w, h), std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h), 0)};
    for (int k = 0; k < h; ++k) {
        for (int j = 0; j < w; ++j) {
            const std::uint8_t* p = pixel(j, k);
            const double d = colourOf(p).distance(grass);
            const bool notGreen = p[0] >= p[1] || p[2] + greenLead >= p[1];
            result.mask[std::size_t(k * w + j)] = d > solidDistance && (notGreen || d >= farDistance);
        }
    }
    return result;
}

namespace {

// A solid mask grown by one pixel, so that a thin gap (a leg against the
// grass) does not split a player.
std::vector<std::uint8_t> grown(const Frame::Solid& found)
{
    const int w = found.rect.width(), h = found.rect.height();
    std::vector<std::uint8_t> out(found.mask.size(), 0);
    for (int k = 0; k < h; ++k) {
        for (int j = 0; j < w; ++j) {
            bool set = false;
            for (int dk = -1; dk <= 1 && !set; ++dk) {
                for (int dj = -1; dj <= 1 && !set; ++dj) {
                    const int kk = k + dk, jj = j + dj;
                    set = kk >= 0 && kk < h && jj >= 0 && jj < w && found.mask[std::size_t(kk * w + jj)];
                }
            }
            out[std::size_t(k * w + j)] = set;
        }
    }
    return out;
}

// Every set pixel of `mask` (w pixels a row) reached from `seed` through the
// eight neighbours, marked in `visited` as it goes.
std::vector<std::pair<int, int>> flood(const std::vector<std::uint8_t>& mask, int w, std::pair<int, int> seed,
                                       std::vector<std::uint8_t>& visited)
{
    const int h = int(mask.size()) / w;
    const auto at = [w](int column, int row) { return std::size_t(row * w + column); };
    std::vector<std::pair<int, int>> blob;
    std::deque<std::pair<int, int>> queue{seed};
    visited[at(seed.first, seed.second)] = 1;
    while (!queue.empty()) {
        const auto [j, k] = queue.front();
        queue.pop_front();
        blob.emplace_back(j, k);
        for (int dk = -1; dk <= 1; ++dk) {
            for (int dj = -1; dj <= 1; ++dj) {
                const int kk = k + dk, jj = j + dj;
                if (kk < 0 || kk >= h || jj < 0 || jj >= w || visited[at(jj, kk)] || !mask[at(jj, kk)]) {
                    continue;
                }
                visited[at(jj, kk)] = 1;
                queue.emplace_back(jj, kk);
            }
        }
    }
    return blob;
}

// One blob (pixels of the examined rectangle r) read as a player: the width
// of his upper body, and his foot point when the blob stands about as tall
// as the reference.
struct Measured {
    double span = 0;
    std::optional<QPointF> foot;
};
Measured measure(const std::vector<std::pair<int, int>>& blob, const QRect& r, QSizeF reference)
{
    int top = r.height();
    for (const auto& [j, k] : blob) {
        top = std::min(top, k);
    }

    const int upperTo = top + int(upperBody * reference.height());
    double columnSum = 0;
    int upperCount = 0, minColumn = r.width(), maxColumn = -1;
    for (const auto& [j, k] : blob) {
        if (k <= upperTo) {
            columnSum += j;
            ++upperCount;
            minColumn = std::min(minColumn, j);
            maxColumn = std::max(maxColumn, j);
        }
    }
    const double mc = columnSum / upperCount;
    Measured measured{double(maxColumn - minColumn + 1), std::nullopt};

    const double band = centreBand * reference.width();
    int bottom = -1;
    for (const auto& [j, k] : blob) {
        if (std::abs(j - mc) < band) {
            bottom = std::max(bottom, k);
        }
    }
    if (bottom <= top) {
        return measured;
    }
    const double tall = bottom - top + 1;
    if (tall <= shortest * reference.height() || tall >= tallest * reference.height()) {
        return measured;
    }

    const int bandFrom = bottom - std::max(int(footBand * reference.height()), 1);
    double footSum = 0;
    int footCount = 0;
    for (const auto& [j, k] : blob) {
        if (k >= bandFrom && std::abs(j - mc) < band) {
            footSum += j;
            ++footCount;
        }
    }
    measured.foot = QPointF(r.left() + footSum / footCount + 0.5, r.top() + bottom + 1);
    return measured;
}

// The rows and columns a blob covers (pixels of its examined rectangle).
QRect extentOf(const std::vector<std::pair<int, int>>& blob)
{
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const auto& [j, k] : blob) {
        top = std::min(top, k);
        bottom = std::max(bottom, k);
        left = std::min(left, j);
        right = std::max(right, j);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The pieces of one blob on the mask as found, and which of them join into
// one player.
struct Pieces {
    struct Piece {
        QRect extent;
        bool player = false;
        int parent = 0; // the piece it joins, itself while it joins none
    };
    std::vector<Piece> all;
    int players = 0;

    // The piece a piece joins in the end.
    int root(int p) const
    {
        while (all[std::size_t(p)].parent != p) {
            p = all[std::size_t(p)].parent;
        }
        return p;
    }
};

// The pieces of the mask as found under a blob of the grown mask, each
// labelled in `label`; a piece stands as a player when it is taller than
// the shortest player and fills enough of its extent.
Pieces piecesOf(const std::vector<std::pair<int, int>>& blob, const Frame::Solid& found, QSizeF reference,
                std::vector<std::uint8_t>& visited, std::vector<int>& label)
{
    const int w = found.rect.width();
    const auto at = [w](int column, int row) { return std::size_t(row * w + column); };
    Pieces pieces;
    for (const auto& [j, k] : blob) {
        if (!found.mask[at(j, k)] || visited[at(j, k)]) {
            continue;
        }
        const auto piece = flood(found.mask, w, {j, k}, visited);
        const int id = int(pieces.all.size());
        for (const auto& [pj, pk] : piece) {
            label[at(pj, pk)] = id;
        }
        const QRect e = extentOf(piece);
        const bool player = e.height() > shortest * reference.height()
            && double(piece.size()) >= filledShare * double(e.width()) * double(e.height());
        pieces.all.push_back(Pieces::Piece{e, player, id});
        pieces.players += player ? 1 : 0;
    }
    return pieces;
}

// Players whose pieces touch (their grown pixels meet within a few pixels)
// are one, unless they stand side by side.
void joinTouching(const std::vector<std::pair<int, int>>& blob, const std::vector<int>& label, int w, int h,
                  Pieces& pieces)
{
    const auto at = [w](int column, int row) { return std::size_t(row * w + column); };
    constexpr int touching = 3;
    for (const auto& [j, k] : blob) {
        const int a = label[at(j, k)];
        if (a < 0 || !pieces.all[std::size_t(a)].player) {
            continue;
        }
        for (int dk = 0; dk <= touching && k + dk < h; ++dk) {
            for (int dj = -touching; dj <= touching; ++dj) {
                const int jj = j + dj;
                if (jj < 0 || jj >= w || (dk == 0 && dj <= 0)) {
                    continue;
                }
                const int b = label[at(jj, k + dk)];
                if (b < 0 || !pieces.all[std::size_t(b)].player || pieces.root(a) == pieces.root(b)) {
                    continue;
                }
                Pieces::Piece& pa = pieces.all[std::size_t(pieces.root(a))];
                Pieces::Piece& pb = pieces.all[std::size_t(pieces.root(b))];
                if (pa.extent.right() < pb.extent.left() || pb.extent.right() < pa.extent.left()) {
                    continue; // two players side by side
                }
                pa.extent = pa.extent.united(pb.extent);
                pb.parent = pieces.root(a);
            }
        }
    }
}

// Every other piece (a leg cut off by grain, a line) goes with the player in
// whose columns it stands, or the nearest one: the leg a player steps out
// with stays his, whoever it touches first.
void joinRest(Pieces& pieces)
{
    const auto apart = [](const QRect& core, const QRect& e) {
        const double c = e.left() + 0.5 * e.width(), m = e.top() + 0.5 * e.height();
        const double across = std::max({0.0, core.left() - c, c - (core.right() + 1)});
        const double down = std::max({0.0, core.top() - m, m - (core.bottom() + 1)});
        return std::pair(across, down);
    };
    for (Pieces::Piece& piece : pieces.all) {
        if (piece.player) {
            continue;
        }
        std::optional<std::pair<double, double>> best;
        for (std::size_t q = 0; q < pieces.all.size(); ++q) {
            const Pieces::Piece& other = pieces.all[q];
            if (!other.player || other.parent != int(q)) {
                continue;
            }
            const auto d = apart(other.extent, piece.extent);
            if (!best || d < *best) {
                best = d;
                piece.parent = int(q);
            }
        }
    }
}

// The blob's pixels by the player they belong to: each grown pixel goes with
// the piece it was grown from.
std::vector<std::vector<std::pair<int, int>>> partsOf(const std::vector<std::pair<int, int>>& blob,
                                                      const std::vector<int>& label, int w, int h, const Pieces& pieces)
{
    const auto at = [w](int column, int row) { return std::size_t(row * w + column); };
    std::vector<int> groups;
    std::vector<std::vector<std::pair<int, int>>> parts;
    for (const auto& [j, k] : blob) {
        int from = -1;
        for (int dk = -1; dk <= 1 && from < 0; ++dk) {
            for (int dj = -1; dj <= 1 && from < 0; ++dj) {
                const int jj = j + dj, kk = k + dk;
                if (jj >= 0 && jj < w && kk >= 0 && kk < h && label[at(jj, kk)] >= 0) {
                    from = pieces.root(label[at(jj, kk)]);
                }
            }
        }
        const auto slot = std::size_t(std::find(groups.begin(), groups.end(), from) - groups.begin());
        if (slot == groups.size()) {
            groups.push_back(from);
            parts.emplace_back();
        }
        parts[slot].emplace_back(j, k);
    }
    return parts;
}

// A blob of the grown mask split into the players standing side by side in
// it. Growing the mask bridges the pixel or two of grass between two players
// who merely touch; on the mask as found they stand apart, each as tall as a
// player, in columns of their own. Every other piece (a leg cut off by a
// grass-coloured streak, grain) joins the player it touches, and players
// overlapping in the picture stay one blob, as before. `visited` and `label`
// are the size of the mask and kept from blob to blob of one area: each
// blob marks only its own pixels, and reads only its own.
std::vector<std::vector<std::pair<int, int>>> sideBySide(const std::vector<std::pair<int, int>>& blob,
                                                         const Frame::Solid& found, QSizeF reference,
                                                         std::vector<std::uint8_t>& visited, std::vector<int>& label)
{
    const int w = found.rect.width(), h = found.rect.height();
    Pieces pieces = piecesOf(blob, found, reference, visited, label);
    if (pieces.players < 2) {
        return {blob};
    }
    joinTouching(blob, label, w, h, pieces);
    joinRest(pieces);
    return partsOf(blob, label, w, h, pieces);
}

} // namespace

std::optional<Frame::Feet> Frame::feet(const QRectF& box, QSizeF reference, double widest) const
{
    const QRectF search(box.left() - searchSide * box.width(), box.top() - searchAbove * box.height(),
                        (1 + 2 * searchSide) * box.width(), searchHeight * box.height());
    const auto found = solid(search);
    if (!found) {
        return std::nullopt;
    }
    const QRect r = found->rect;
    const int w = r.width(), h = r.height();
    const auto at = [w](int column, int row) { return std::size_t(row * w + column); };
    const std::vector<std::uint8_t> mask = grown(*found);

    const int X = int(box.center().x() - r.left());
    const int S = int(box.top() + seedDown * box.height() - r.top());
    const int hw = std::max(int(seedHalfWidth * box.width()), 2);
    const int hh = std::max(int(seedHalfHeight * box.height()), 2);
    const int rowFrom = std::max(S - hh, 0), rowTo = std::min(S + hh, h);
    const int columnFrom = std::max(X - hw, 0), columnTo = std::min(X + hw, w);
    if (rowFrom >= rowTo || columnFrom >= columnTo) {
        return std::nullopt;
    }
    std::optional<std::pair<int, int>> seed;
    long long nearest = 0;
    for (int k = rowFrom; k < rowTo; ++k) {
        for (int j = columnFrom; j < columnTo; ++j) {
            if (!mask[at(j, k)]) {
                continue;
            }
            const long long d = (long long)(j - X) * (j - X) + (long long)(k - S) * (k - S);
            if (!seed || d < nearest) {
                seed = {j, k};
                nearest = d;
            }
        }
    }
    if (!seed) {
        return std::nullopt;
    }

    std::vector<std::uint8_t> visited(mask.size(), 0);
    const Measured m = measure(flood(mask, w, *seed, visited), r, reference);
    if (m.span > widest || !m.foot) {
        return std::nullopt;
    }
    return Feet{*m.foot, m.span};
}

std::vector<Frame::Figure> Frame::figures(const QRectF& area, QSizeF reference) const
{
    std::vector<Figure> out;
    const auto found = solid(area);
    if (!found) {
        return out;
    }
    const QRect r = found->rect;
    const int w = r.width();
    const std::vector<std::uint8_t> mask = grown(*found);
    std::vector<std::uint8_t> visited(mask.size(), 0), pieceVisited(mask.size(), 0);
    std::vector<int> pieceLabel(mask.size(), -1);
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i] || visited[i]) {
            continue;
        }
        const auto blob = flood(mask, w, {int(i) % w, int(i) / w}, visited);
        if (extentOf(blob).height() <= shortest * reference.height()) {
            continue; // grass marks, a ball, a line: not a player
        }
        for (const auto& part : sideBySide(blob, *found, reference, pieceVisited, pieceLabel)) {
            const QRect e = extentOf(part);
            const Measured m = measure(part, r, reference);
            out.push_back(Figure{QRectF(e.translated(r.topLeft())), m.span, m.foot});
        }
    }
    return out;
}

std::vector<Frame::Rgb> Frame::shirtPixels(const QRectF& box) const
{
    const QRectF area = QRectF(box.left() + shirtLeft * box.width(), box.top() + shirtTop * box.height(),
                               shirtWidth * box.width(), shirtHeight * box.height())
                            .adjusted(-shirtGrow, -shirtGrow, shirtGrow, shirtGrow);
    const auto found = solid(area);
    std::vector<Rgb> colours;
    if (!found) {
        return colours;
    }
    const QRect r = found->rect;
    for (int k = 2; k < r.height() - 2; ++k) {
        for (int j = 2; j < r.width() - 2; ++j) {
            if (found->mask[std::size_t(k * r.width() + j)]) {
                colours.push_back(rgb(r.left() + j, r.top() + k));
            }
        }
    }
    return colours;
}

std::optional<Frame::Rgb> Frame::shirt(const QRectF& box) const { return shirt(shirtPixels(box)); }

std::optional<Frame::Rgb> Frame::shirt(const std::vector<Rgb>& px)
{
    if (px.size() < fewestShirtPixels) {
        return std::nullopt;
    }
    const auto binOf = [](const Rgb& c) {
        return (int(c.red) / binSize) * 64 + (int(c.green) / binSize) * 8 + int(c.blue) / binSize;
    };
    std::array<int, 512> counts{};
    for (const auto& c : px) {
        ++counts[std::size_t(binOf(c))];
    }
    const int bin = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    const auto middleOf = [](int index) -> int { return index * binSize + binSize / 2; };
    const Rgb centre{double(middleOf(bin / 64)), double(middleOf((bin / 8) % 8)), double(middleOf(bin % 8))};
    std::vector<Rgb> near;
    for (const auto& c : px) {
        if (c.distance(centre) < sameColour) {
            near.push_back(c);
        }
    }
    return mean(near);
}

std::optional<Frame::Match> Frame::match(const Rgb& colour, const QRectF& box) const
{
    return match(colour, shirtPixels(box));
}

std::optional<Frame::Match> Frame::match(const Rgb& colour, const std::vector<Rgb>& px)
{
    if (px.size() < fewestShirtPixels) {
        return std::nullopt;
    }
    std::vector<Rgb> near;
    for (const auto& c : px) {
        if (c.distance(colour) < sameColour) {
            near.push_back(c);
        }
    }
    if (near.empty()) {
        return Match{0, colour};
    }
    return Match{double(near.size()) / double(px.size()), mean(near)};
}

} // namespace Tracker
