/*
 * Converts clamp positions between mould and cross-head by solving the lever triangles with the
 * law of cosines. A record gets its dimensions and derived angles first; updateReach() then probes
 * both conversions for the interval where they give a number, and the clamped variants keep their
 * input inside it. The record in force sits behind a mutex as a shared pointer to a const object:
 * setToggleGeometry() swaps the pointer, while readers copy it and compute without the lock.
 */
#include "togglegeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = 0.017453292519943295;

// Finds the interval of x within [from, to] on which f gives a number: the sampled run that
// holds 0 (or lies nearest to it), with both ends refined by bisection.
template <typename F>
void findReach(F f, double from, double to, double& lo, double& hi)
{
    lo = 1.0;
    hi = -1.0;
    if (!std::isfinite(from) || !std::isfinite(to) || !(from < to))
        return;
    constexpr int kSamples = 4096;
    const double step = (to - from) / kSamples;
    auto x = [&](int i) { return from + step * i; };
    auto good = [&](double v) { return std::isfinite(f(v)); };

    int bestFirst = -1, bestLast = -1;
    double bestDistance = 0;
    int first = -1;
    // Goes one index past the last sample: ok is false there, which closes a run still open at
    // kSamples.
    for (int i = 0; i <= kSamples + 1; ++i) {
        const bool ok = i <= kSamples && good(x(i));
        if (ok && first < 0)
            first = i;
        if (!ok && first >= 0) {
            const int last = i - 1;
            const double a = x(first), b = x(last);
            const double distance = (a <= 0 && 0 <= b) ? 0.0 : std::min(std::fabs(a), std::fabs(b));
            if (bestFirst < 0 || distance < bestDistance) {
                bestFirst = first;
                bestLast = last;
                bestDistance = distance;
            }
            first = -1;
        }
    }
    if (bestFirst < 0)
        return;

    // The variable inside stays on a value that converts, so the returned end converts too; the
    // loop stops early once no double lies between the two.
    auto refine = [&](double inside, double outside) {
        for (int n = 0; n < 80; ++n) {
            const double mid = 0.5 * (inside + outside);
            if (mid == inside || mid == outside)
                break;
            if (good(mid))
                inside = mid;
            else
                outside = mid;
        }
        return inside;
    };
    lo = bestFirst > 0 ? refine(x(bestFirst), x(bestFirst - 1)) : x(bestFirst);
    hi = bestLast < kSamples ? refine(x(bestLast), x(bestLast + 1)) : x(bestLast);
}

template <typename F>
double clampedConversion(F f, double v, double lo, double hi)
{
    // An empty reach or a NaN bound gives 0; std::clamp must not be called with lo > hi, which is
    // undefined.
    if (!(lo <= hi))
        return 0.0;
    const double r = f(std::clamp(v, lo, hi));
    if (std::isfinite(r))
        return r;
    // A gap inside the sampled run: take the nearer end, which converts by construction.
    return f(std::fabs(v - lo) <= std::fabs(v - hi) ? lo : hi);
}

int roundToInt(double v)
{
    const double r = std::round(v); // halves away from zero
    if (!(r == r))
        return 0;
    // Saturates before the cast, because converting a double outside the int range is undefined
    // behaviour.
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

std::mutex& snapshotMutex()
{
    static std::mutex m;
    return m;
}

// Use the returned reference only while snapshotMutex() is held. The static is built on first use,
// so initialisation order between files does not matter.
std::shared_ptr<const ToggleGeometry>& snapshot()
{
    static std::shared_ptr<const ToggleGeometry> current =
        std::make_shared<const ToggleGeometry>(ToggleGeometry::initial());
    return current;
}

std::shared_ptr<const ToggleGeometry> currentSnapshot()
{
    std::lock_guard<std::mutex> lock(snapshotMutex());
    // The copied pointer keeps this record alive for its reader even if another one is published
    // meanwhile.
    return snapshot();
}

} // namespace

ToggleGeometry ToggleGeometry::initial()
{
    ToggleGeometry g;
    g.updateReach();
    return g;
}

ToggleGeometry ToggleGeometry::fromControllerValues(double alphaDeg100, double z1Max100, double z2_100,
                                                    double z3_100, double z4_100, double z6_100,
                                                    double z7Max100, double z8_100, double z9_100)
{
    // Leaves fromMachine false; toggleMouldPositionWritable() refuses a record until that flag is
    // set.
    ToggleGeometry g;
    g.alpha = alphaDeg100 * 0.01 * kDegToRad;
    g.z1Max = z1Max100 * 0.01;
    g.z2 = z2_100 * 0.01;
    g.z3 = z3_100 * 0.01;
    g.z4 = z4_100 * 0.01;
    g.z6 = z6_100 * 0.01;
    g.z7Max = z7Max100 * 0.01;
    g.z8 = z8_100 * 0.01;
    g.z9 = z9_100 * 0.01;

    g.z2Sq = g.z2 * g.z2;
    g.z3Sq = g.z3 * g.z3;
    g.z4Sq = g.z4 * g.z4;
    g.z6Sq = g.z6 * g.z6;
    g.z8Sq = g.z8 * g.z8;
    g.z9Sq = g.z9 * g.z9;

    // Third side of the triangle in which z3 and z6 enclose alpha: 209.07 and 278 at 13.85° give
    // about 90.17.
    g.z5 = std::sqrt(g.z3Sq + g.z6Sq - 2.0 * g.z3 * g.z6 * std::cos(g.alpha));
    g.z5Sq = g.z5 * g.z5;
    g.angleZ3Z5 = std::acos((g.z3Sq + g.z5Sq - g.z6Sq) / (2.0 * g.z3 * g.z5));
    // The triangle's angles add up to pi: 3.1416 - 2.3115 - 0.2417 = 0.5884.
    g.angleZ5Z6 = (kPi - g.angleZ3Z5) - g.alpha;
    g.updateReach();
    return g;
}

// Works from the platen inwards: p is the distance between the rear and platen pivots, theta2 the
// angle between p and lever z6, and phi the resulting direction of lever z3, from which the pin
// distance c follows. With the built-in values mould 0 gives p of about 677.96, just under z6 + z9
// = 678; a p above that sum pushes the acos argument past 1 and the result becomes NaN.
double ToggleGeometry::mouldToCrossHead(double mould) const
{
    const double z7 = z7Max - mould;
    const double s = z7 * z7;
    const double p = std::sqrt(s + z8Sq);
    const double q = p * p;
    const double theta1 = std::acos((z8Sq + q - s) / (2.0 * p * z8));
    const double theta2 = std::acos((z6Sq + q - z9Sq) / (2.0 * z6 * p));
    const double phi = angleZ5Z6 - theta2 - kPi / 2.0 + theta1 + angleZ3Z5;
    const double c = -z2 * std::cos(std::asin((z4 - z3 * std::sin(phi)) / z2)) - z3 * std::cos(phi);
    return z1Max - c;
}

// Runs the other way, from the pin distance z1 through the triangle of z2, z3 and r to the lever
// angle psi, then out to the platen. An impossible triangle shows up as NaN here too, which
// findReach() relies on.
double ToggleGeometry::crossHeadToMould(double crossHead) const
{
    const double z1 = z1Max - crossHead;
    const double s = z1 * z1;
    const double r = std::sqrt(z4Sq + s);
    const double beta = std::acos(z1 / r);
    const double gamma = std::acos((z4Sq + s + z2Sq - z3Sq) / (2.0 * z2 * r));
    const double psi = std::acos((-z2 * std::cos(kPi - gamma - beta) - z1) / z3);
    const double k = -z5 * std::cos(psi - angleZ3Z5) - z2 * std::cos(kPi - beta - gamma) - z1;
    const double d = z8 - z6 * std::sin(std::acos(k / z6));
    return z7Max - (std::sqrt(z9Sq - d * d) - k);
}

double ToggleGeometry::mouldToCrossHeadClamped(double mould) const
{
    return clampedConversion([this](double m) { return mouldToCrossHead(m); }, mould, mouldMin, mouldMax);
}

double ToggleGeometry::crossHeadToMouldClamped(double crossHead) const
{
    return clampedConversion([this](double h) { return crossHeadToMould(h); }, crossHead, crossHeadMin,
                             crossHeadMax);
}

void ToggleGeometry::updateReach()
{
    // The mould side is defined at most while the platen pivot lies within L1 + L2 of the
    // rear pivot; the cross-head side while the pin lies within L3 + L1a of it.
    const double mouldSpan = std::fabs(z6) + std::fabs(z9) + 1.0;
    // The extra 1 mm in the span puts the search bounds outside the reach, so its ends get
    // bisected. Built-in values search 674.54 ± 679 mm in steps of about 0.33 mm.
    findReach([this](double m) { return mouldToCrossHead(m); }, z7Max - mouldSpan, z7Max + mouldSpan,
              mouldMin, mouldMax);
    const double crossHeadSpan = std::fabs(z2) + std::fabs(z3) + 1.0;
    findReach([this](double h) { return crossHeadToMould(h); }, z1Max - crossHeadSpan,
              z1Max + crossHeadSpan, crossHeadMin, crossHeadMax);

    // Writable: the run from mouldMin on where the cross-head still moves out, found where
    // the conversion turns back (the cross-head position stops growing).
    mouldWritableMin = 1.0;
    mouldWritableMax = -1.0;
    if (!hasMouldReach())
        return;
    constexpr int kSamples = 4096;
    const double step = (mouldMax - mouldMin) / kSamples;
    int top = 0;
    double best = mouldToCrossHead(mouldMin);
    for (int i = 1; i <= kSamples; ++i) {
        const double c = mouldToCrossHead(mouldMin + step * i);
        // The negated comparison also stops at a NaN, so the rising run ends at a gap.
        if (!(c > best))
            break;
        best = c;
        top = i;
    }
    // The turning point lies within one step of the best sample; the bracket is cut off at the
    // ends of the reach.
    double lo = mouldMin + step * std::max(0, top - 1);
    double hi = mouldMin + step * std::min(kSamples, top + 1);
    // Ternary search for the maximum: each pass drops a third of the bracket, on the side of the
    // lower value.
    for (int n = 0; n < 200 && hi - lo > 1e-9; ++n) {
        const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        if (mouldToCrossHead(a) < mouldToCrossHead(b))
            lo = a;
        else
            hi = b;
    }
    mouldWritableMin = mouldMin;
    mouldWritableMax = std::min(mouldMax, lo);
}

bool ToggleGeometry::sameLinkage(const ToggleGeometry& o) const
{
    // NaN counts as equal to NaN, so two records from the same unusable values still match.
    // fromMachine is not compared.
    auto same = [](double a, double b) { return a == b || (a != a && b != b); };
    return same(z1Max, o.z1Max) && same(z2, o.z2) && same(z3, o.z3) && same(z4, o.z4) && same(z6, o.z6) &&
           same(z7Max, o.z7Max) && same(z8, o.z8) && same(z9, o.z9) && same(z2Sq, o.z2Sq) &&
           same(z3Sq, o.z3Sq) && same(z4Sq, o.z4Sq) && same(z5, o.z5) && same(z5Sq, o.z5Sq) &&
           same(z6Sq, o.z6Sq) && same(z8Sq, o.z8Sq) && same(z9Sq, o.z9Sq) && same(alpha, o.alpha) &&
           same(angleZ3Z5, o.angleZ3Z5) && same(angleZ5Z6, o.angleZ5Z6);
}

ToggleGeometry toggleGeometry()
{
    return *currentSnapshot();
}

void setToggleGeometry(const ToggleGeometry& geometry)
{
    // Declared before the lock and so destroyed after it: the old record, swapped into next, is
    // let go once the mutex is free.
    auto next = std::make_shared<const ToggleGeometry>(geometry);
    std::lock_guard<std::mutex> lock(snapshotMutex());
    snapshot().swap(next);
}

int moldToCrossHead(int mould100)
{
    const auto g = currentSnapshot();
    return roundToInt(g->mouldToCrossHeadClamped(mould100 * 0.01) * 100.0);
}

int crossHeadToMold(int crossHead100)
{
    const auto g = currentSnapshot();
    return roundToInt(g->crossHeadToMouldClamped(crossHead100 * 0.01) * 100.0);
}
