/*
 * Turns a filter description into normalised biquad coefficients and looks up the constants of a
 * saturation mode. A caller fetches a mode's dynamics and its two voicing filters, then can hand a
 * filter's type, frequency, gain and q to designBiquad for its sample rate. The lookups share one
 * clamp and return references into compile-time tables, so nothing is allocated and no state is
 * kept between calls.
 */
#include "dsp/SaturationVoicing.h"

#include "dsp/SaturationCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kMinFrequency = 10.0;
    constexpr double kMaxFrequencyRatio = 0.45;
    constexpr float kUnityGainDb = 0.0001f;

    // Rows are indexed by mode, so their order must follow the mode numbers. A count raised
    // without a new row still compiles, and the extra mode then gets zeros, including a ratio of
    // 0.
    constexpr CharacterDynamics dynamicsTable[saturationMode::count] = {
        { 15.0f, 220.0f, 0.4f,  1.8f, -24.0f },   // Tape
        { 8.0f,  130.0f, 0.4f,  1.0f, -24.0f },   // Tube
        { 3.0f,  60.0f,  0.45f, 1.0f, -24.0f },   // Drive
        { 1.0f,  40.0f,  0.6f,  1.0f, -24.0f },   // Fuzz
        { 5.0f,  90.0f,  0.35f, 1.0f, -24.0f },   // Air
        { 20.0f, 260.0f, 0.3f,  1.0f, -24.0f },   // Console
        { 20.0f, 260.0f, 0.35f, 1.6f, -20.0f },   // Transformer
        { 10.0f, 150.0f, 0.35f, 1.0f, -24.0f },   // Soft
        { 1.0f,  30.0f,  0.45f, 1.0f, -24.0f },   // Hard
    };

    // Shelves carry q 0.7071, which a shelf does not use.
    constexpr VoicingFilter none { biquadType::identity, 1000.0f, 0.0f, 0.7071f };

    // Same row order as dynamicsTable. A row left out is filled with zeros, which is type identity
    // and so no filtering.
    constexpr CharacterVoicing voicingTable[saturationMode::count] = {
        { { biquadType::peaking, 60.0f, 2.2f, 2.0f },   { biquadType::highShelf, 9000.0f, -4.0f, 0.7071f } },   // Tape
        { none,                                        { biquadType::highShelf, 11000.0f, -2.0f, 0.7071f } },  // Tube
        { none, none },                                                                                         // Drive
        { { biquadType::peaking, 120.0f, -3.0f, 0.7f }, { biquadType::peaking, 1200.0f, 2.0f, 0.8f } },        // Fuzz
        { none, none },                                                                                         // Air
        { none,                                        { biquadType::highShelf, 14000.0f, -0.8f, 0.7071f } },  // Console
        { { biquadType::peaking, 80.0f, 1.6f, 1.0f },  { biquadType::highShelf, 10000.0f, -2.5f, 0.7071f } },  // Transformer
        { none, none },                                                                                         // Soft
        { none, none },                                                                                         // Hard
    };

    int clampMode (int mode) noexcept { return std::clamp (mode, 0, saturationMode::count - 1); }
}

void designBiquad (double (&coefficients)[5], int type, float frequency, float gainDb, float q, double sampleRate)
{
    // At 0 dB the formulas below give equal numerator and denominator anyway; writing the exact
    // values skips the trigonometry and its rounding.
    if (type == biquadType::identity || std::abs (gainDb) < kUnityGainDb)
    {
        coefficients[0] = 1.0;
        coefficients[1] = coefficients[2] = coefficients[3] = coefficients[4] = 0.0;
        return;
    }

    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    // The upper limit keeps w below pi, so sinW stays positive. At 48 kHz it is 21600 Hz; at 22.05
    // kHz it is 9922.5 Hz, which pulls a 14 kHz shelf down.
    const auto f = (double) frequency < kMinFrequency ? kMinFrequency : std::min (kMaxFrequencyRatio * fs, (double) frequency);
    const auto w = kTwoPi * f / fs;
    const auto cosW = std::cos (w);
    const auto sinW = std::sin (w);
    // Dividing by 40 rather than 20 makes A the square root of the linear gain, as A enters both
    // numerator and denominator. For +2 dB, A is 1.122 and the peak reaches A * A = 1.259.
    const auto A = std::pow (10.0, (double) gainDb / 40.0);

    double b0, b1, b2, a0, a1, a2;

    if (type == biquadType::peaking)
    {
        const auto alpha = sinW / (2.0 * std::max ((double) q, 0.1));
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosW;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha / A;
    }
    else
    {
        // Shelf slope 1.
        const auto beta = sinW * std::sqrt (2.0) * std::sqrt (A);

        // A type that is neither peaking nor lowShelf ends in the high-shelf branch, unknown
        // numbers included.
        if (type == biquadType::lowShelf)
        {
            b0 = A * ((A + 1.0) - (A - 1.0) * cosW + beta);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
            b2 = A * ((A + 1.0) - (A - 1.0) * cosW - beta);
            a0 = (A + 1.0) + (A - 1.0) * cosW + beta;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
            a2 = (A + 1.0) + (A - 1.0) * cosW - beta;
        }
        else
        {
            b0 = A * ((A + 1.0) + (A - 1.0) * cosW + beta);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
            b2 = A * ((A + 1.0) + (A - 1.0) * cosW - beta);
            a0 = (A + 1.0) - (A - 1.0) * cosW + beta;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
            a2 = (A + 1.0) - (A - 1.0) * cosW - beta;
        }
    }

    // a1 and a2 keep their denominator sign, so the recursion has to subtract them.
    coefficients[0] = b0 / a0;
    coefficients[1] = b1 / a0;
    coefficients[2] = b2 / a0;
    coefficients[3] = a1 / a0;
    coefficients[4] = a2 / a0;
}

const CharacterDynamics& characterDynamics (int mode)
{
    return dynamicsTable[clampMode (mode)];
}

const CharacterVoicing& characterVoicing (int mode)
{
    return voicingTable[clampMode (mode)];
}
