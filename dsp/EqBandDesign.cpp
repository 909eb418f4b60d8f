/*
 * Turns band settings into biquad coefficients and runs the resulting sections over audio.
 * designEqBand picks a shelf, cut or peak formula by band index and computes it in double;
 * setDesign keeps that result and rounds a float copy, which is the one the processing loops use.
 * A filter therefore has to be designed before it runs, and one with no sections in use passes
 * samples through unchanged. Coefficients and recursive state are stored side by side but change
 * separately, so a running filter can be retuned without losing its state.
 */
#include "dsp/EqBandDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kMinFrequency = 10.0;
    constexpr double kMaxFrequencyRatio = 0.49;
    constexpr double kMinQ = 0.1;
    constexpr double kMaxQ = 18.0;
    constexpr float kNeutralGainDb = 0.05f;
    constexpr float kLowCutOffHz = 20.5f;
    constexpr float kHighCutOffHz = 19999.5f;

    // The values are band indexes. The gap from 2 to 5 belongs to the bells, which designEqBand
    // reaches through its last branch.
    enum Role { lowCut = 0, lowShelf = 1, highShelf = 6, highCut = 7 };

    // Butterworth cascades by slope index: 0 marks the first-order section.
    struct Cascade
    {
        int count;
        // Places past count are zero as well, so a loop has to stop at count or it would take them
        // for first-order sections.
        double q[EqBandFilter::maxSections];
    };

    constexpr Cascade cascades[] = {
        { 1, { 0.0 } },                                                  // 6 dB/oct
        { 1, { 0.70710678 } },                                           // 12
        { 2, { 0.0, 1.0 } },                                             // 18
        { 2, { 0.5411961, 1.30656296 } },                                // 24
        { 3, { 0.51763809, 0.70710678, 1.93185165 } },                   // 36
        { 4, { 0.50979558, 0.60134489, 0.89997622, 2.56291545 } },       // 48
    };

    struct Angle
    {
        double w, cosW, sinW;
    };

    // Limits the frequency so that w stays between 0 and pi, where the sine is positive and the
    // tangent in firstOrder is finite. At 48 kHz the upper limit is 23520 Hz. A NaN frequency
    // fails both comparisons and ends at the upper limit, which depends on the argument order of
    // std::min.
    Angle angleFor (float frequency, double sampleRate) noexcept
    {
        const auto f = (double) frequency < kMinFrequency ? kMinFrequency : std::min (kMaxFrequencyRatio * sampleRate, (double) frequency);
        const auto w = kTwoPi * f / sampleRate;
        return { w, std::cos (w), std::sin (w) };
    }

    // Dividing by a0 makes the leading feedback coefficient 1, which is why the recursions have no
    // a0 term.
    BiquadCoefficients<double> normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
    {
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    // A is the square root of the linear gain: the low shelf reaches A * A at 0 Hz and 1 at the
    // top, and the high shelf does the reverse. For +6 dB, A is about 1.41 and the plateau about
    // 2.
    BiquadCoefficients<double> shelf (bool low, const Angle& angle, double A) noexcept
    {
        const auto c = angle.cosW;
        const auto beta = 2.0 * std::sqrt (A) * (angle.sinW / 2.0) * std::sqrt (2.0);   // shelf slope 1

        if (low)
            return normalised (A * ((A + 1.0) - (A - 1.0) * c + beta),
                               2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                               A * ((A + 1.0) - (A - 1.0) * c - beta),
                               (A + 1.0) + (A - 1.0) * c + beta,
                               -2.0 * ((A - 1.0) + (A + 1.0) * c),
                               (A + 1.0) + (A - 1.0) * c - beta);

        return normalised (A * ((A + 1.0) + (A - 1.0) * c + beta),
                           -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                           A * ((A + 1.0) + (A - 1.0) * c - beta),
                           (A + 1.0) - (A - 1.0) * c + beta,
                           2.0 * ((A - 1.0) - (A + 1.0) * c),
                           (A + 1.0) - (A - 1.0) * c - beta);
    }

    // With 0 dB, A is 1 and numerator equals denominator, so the bell is flat. Changing the sign
    // of the gain swaps the two, so equal boost and cut cancel each other.
    BiquadCoefficients<double> peak (const Angle& angle, double A, float q) noexcept
    {
        const auto alpha = angle.sinW / (2.0 * std::clamp ((double) q, kMinQ, kMaxQ));
        const auto a0 = 1.0 + alpha / A;
        return normalised (1.0 + alpha * A, -2.0 * angle.cosW, 1.0 - alpha * A, a0, -2.0 * angle.cosW, 1.0 - alpha / A);
    }

    BiquadCoefficients<double> firstOrder (bool lowpass, const Angle& angle) noexcept
    {
        // The tangent prewarps the corner so that the bilinear transform puts it at the requested
        // frequency. b2 and a2 stay zero, which lets the section run through the same biquad loop.
        const auto t = std::tan (angle.w / 2.0);
        const auto n = 1.0 / (1.0 + t);
        BiquadCoefficients<double> c;
        c.b0 = lowpass ? t * n : n;
        c.b1 = lowpass ? t * n : -n;
        c.b2 = 0.0;
        c.a1 = (t - 1.0) * n;
        c.a2 = 0.0;
        return c;
    }

    // Needs q above zero. The gain at the corner equals q, so the 24 dB pair gives 0.541 * 1.307 =
    // 0.707, or -3 dB for the whole cascade.
    BiquadCoefficients<double> secondOrder (bool lowpass, const Angle& angle, double q) noexcept
    {
        const auto c = angle.cosW;
        const auto alpha = angle.sinW / (2.0 * q);
        const auto b0 = lowpass ? (1.0 - c) / 2.0 : (1.0 + c) / 2.0;
        const auto b1 = lowpass ? 1.0 - c : -(1.0 + c);
        return normalised (b0, b1, b0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }
}

// The state lives in locals for the run, so that writing the samples cannot alias it.
void EqSection::processBlock (int channel, float* samples, int numSamples) noexcept
{
    const auto c = coefficients;
    auto s1 = z1[channel], s2 = z2[channel];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        const auto y = c.b0 * x + s1;
        // s1 takes the old s2, so it has to be updated before s2 is overwritten.
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        samples[i] = y;
    }

    z1[channel] = s1;
    z2[channel] = s2;
}

// Two independent recursions side by side run about as fast as one.
void EqSection::processBlock (float* left, float* right, int numSamples) noexcept
{
    const auto c = coefficients;
    // Left uses slot 0 and right slot 1, as in the one-channel version, so both versions continue
    // the same state.
    auto l1 = z1[0], l2 = z2[0], r1 = z1[1], r2 = z2[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xl = left[i];
        const auto xr = right[i];
        const auto yl = c.b0 * xl + l1;
        const auto yr = c.b0 * xr + r1;
        l1 = c.b1 * xl - c.a1 * yl + l2;
        r1 = c.b1 * xr - c.a1 * yr + r2;
        l2 = c.b2 * xl - c.a2 * yl;
        r2 = c.b2 * xr - c.a2 * yr;
        left[i] = yl;
        right[i] = yr;
    }

    z1[0] = l1;
    z2[0] = l2;
    z1[1] = r1;
    z2[1] = r2;
}

void EqBandFilter::processBlock (int channel, float* samples, int numSamples) noexcept
{
    for (int i = 0; i < count; ++i)
        sections[(size_t) i].processBlock (channel, samples, numSamples);
}

void EqBandFilter::processBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < count; ++i)
        sections[(size_t) i].processBlock (left, right, numSamples);
}

// Leaves z1 and z2 alone; a caller that wants a fresh start also calls clearState.
void EqSection::setDesign (const BiquadCoefficients<double>& designed) noexcept
{
    design = designed;
    coefficients = { (float) designed.b0, (float) designed.b1, (float) designed.b2, (float) designed.a1, (float) designed.a2 };
}

void EqSection::clearState() noexcept
{
    z1[0] = z1[1] = z2[0] = z2[1] = 0.0f;
}

bool EqSection::hasFiniteState() const noexcept
{
    return std::isfinite (z1[0]) && std::isfinite (z1[1]) && std::isfinite (z2[0]) && std::isfinite (z2[1]);
}

void EqBandFilter::clearState() noexcept
{
    // Covers sections beyond count too, so a cascade that grows later finds no old state in them.
    for (auto& s : sections)
        s.clearState();
}

bool EqBandFilter::hasFiniteState() const noexcept
{
    return std::all_of (sections.begin(), sections.end(), [] (const EqSection& s) { return s.hasFiniteState(); });
}

bool isEqBell (int band)
{
    return band >= 2 && band <= 5;
}

bool isEqBandDynamic (int band, const EqBandSettings& s)
{
    return isEqBell (band) && std::abs (s.dynRange) >= kNeutralGainDb;
}

bool isEqBandNeutral (int band, const EqBandSettings& s)
{
    if (band == lowCut)
        return s.frequency <= kLowCutOffHz;

    if (band == highCut)
        return s.frequency >= kHighCutOffHz;

    if (isEqBandDynamic (band, s))
        return false;

    return std::abs (s.gain) < kNeutralGainDb;
}

EqBandFilter designEqBand (int band, const EqBandSettings& settings, double sampleRate)
{
    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto angle = angleFor (settings.frequency, fs);
    // Dividing by 40 instead of 20 gives the square root of the linear gain that shelf and peak
    // expect.
    const auto A = std::pow (10.0, (double) settings.gain / 40.0);
    EqBandFilter filter;

    if (band == lowShelf || band == highShelf)
    {
        filter.sections[0].setDesign (shelf (band == lowShelf, angle, A));
        filter.count = 1;
    }
    else if (band == lowCut || band == highCut)
    {
        const auto lowpass = band == highCut;
        // An out-of-range slope takes the nearest entry, so 9 gives 48 dB per octave.
        const auto& cascade = cascades[std::clamp (settings.slope, 0, 5)];

        for (int i = 0; i < cascade.count; ++i)
        {
            const auto q = cascade.q[i];
            // The test on q also keeps zero out of the division in secondOrder.
            filter.sections[(size_t) i].setDesign (q > 0.0 ? secondOrder (lowpass, angle, q) : firstOrder (lowpass, angle));
        }

        filter.count = cascade.count;
    }
    else
    {
        // A bell is one section, and EqModule relies on this when it replaces only the first
        // section of a dynamic bell.
        filter.sections[0].setDesign (peak (angle, A, settings.q));
        filter.count = 1;
    }

    return filter;
}
