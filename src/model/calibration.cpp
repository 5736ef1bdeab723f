/*
 * Turns the landmarks a user placed on a frozen picture into maps between pitch and pixels. The
 * pairs method looks up each mark's ground point in PitchModel, and homographies scales the
 * picture points to pixels, fits a map, inverts it, gives both a sign and tests the marks against
 * it. Readiness is that same computation at a fixed size with the result thrown away, so the two
 * can't disagree about what counts as enough marks. The starting line-ups feed the same path.
 */
#include "model/calibration.h"

#include "model/pitch_model.h"

namespace {

// A picture size the readiness test is made at; any ordinary size gives the same answer.
constexpr double readyWidth = 1920;
constexpr double readyHeight = 1080;

} // namespace

std::optional<Sport> Sport::fromRaw(std::string_view raw)
{
    if (raw == "football") return Sport(football);
    if (raw == "rugby") return Sport(rugby);
    return std::nullopt;
}

const std::array<Sport, 2>& Sport::allCases()
{
    static constexpr std::array<Sport, 2> all{football, rugby};
    return all;
}

// Anything but football reads as rugby here and in title, so a third sport would need its own case
// in both, as well as in fromRaw, allCases and standard.
std::string_view Sport::rawValue() const { return value == football ? "football" : "rugby"; }

std::string_view Sport::title() const { return value == football ? "Football" : "Rugby"; }

Calibration::Calibration(Sport sport, std::map<std::string, Pt> marks) : sport(sport), marks(std::move(marks)) { }

const Calibration& Calibration::standard()
{
    // The points are fractions of the picture, not pixels: {0.4, 0.8} lands at (768, 864) in a
    // 1920 by 1080 picture.
    static const Calibration football(Sport::football,
                                      {
                                          {"box-r-gf", {0.4, 0.8}},
                                          {"box-r-gn", {0.82, 0.97}},
                                          {"box-r-en", {0.82, 0.62}},
                                          {"box-r-ef", {0.4, 0.6}},
                                      });
    return football;
}

const Calibration& Calibration::standard(Sport sport)
{
    if (sport == Sport::football) return standard();
    static const Calibration rugby(Sport::rugby,
                                   {
                                       {"22-r-15", {0.42, 0.42}},
                                       {"try-r-15", {0.84, 0.42}},
                                       {"try-r-55", {0.97, 0.84}},
                                       {"22-r-55", {0.36, 0.84}},
                                   });
    return rugby;
}

std::vector<Calibration::Pair> Calibration::pairs() const
{
    // The map is ordered by id already.
    std::vector<Pair> out;
    out.reserve(marks.size());
    for (const auto& [id, point] : marks) {
        // An id the sport doesn't have is skipped without an error, so the result can be shorter
        // than marks; a football id left in a rugby calibration adds nothing.
        if (const Landmark* l = PitchModel::landmark(sport, id)) out.push_back({l->p, point});
    }
    return out;
}

bool Calibration::isReady() const { return homographies(readyWidth, readyHeight).has_value(); }

std::optional<Calibration::Homographies> Calibration::homographies(double width, double height) const
{
    const std::vector<Pair> ps = pairs();
    // A homography has eight free values and each pair fixes two, so four pairs are the least that
    // determine one. The count is of known landmarks, not of marks.
    if (ps.size() < 4) return std::nullopt;
    std::vector<Pt> ground;
    std::vector<Pt> image;
    ground.reserve(ps.size());
    image.reserve(ps.size());
    for (const Pair& p : ps) {
        ground.push_back(p.ground);
        image.push_back({p.frame.x * width, p.frame.y * height});
    }
    std::optional<Homography> H = Homography::fit(ground, image);
    if (!H) return std::nullopt;
    std::optional<Homography> Hi = H->inverse();
    if (!Hi) return std::nullopt;

    const auto meanOf = [](const std::vector<Pt>& points) {
        Pt sum{0, 0};
        for (const Pt& p : points) {
            sum.x += p.x;
            sum.y += p.y;
        }
        // The division needs a list that isn't empty; both lists hold at least four points by now.
        const double n = static_cast<double>(points.size());
        return Pt{sum.x / n, sum.y / n};
    };
    const Pt g = meanOf(ground);
    const Pt i = meanOf(image);
    // Multiplying a homography by a negative number leaves the mapped points the same but flips w,
    // so w alone doesn't tell front from back. The mean of the placed marks serves as the
    // reference: w of -0.3 there gives the sign -1. The inverse gets its own sign from the mean
    // picture point.
    H->sign = H->w(g.x, g.y) >= 0 ? 1.0 : -1.0;
    Hi->sign = Hi->w(i.x, i.y) >= 0 ? 1.0 : -1.0;

    // A placed landmark behind the camera means the marks cannot be one picture of the pitch.
    for (const Pt& p : ground) {
        if (!H->apply(p)) return std::nullopt;
    }
    return Homographies{*H, *Hi};
}
