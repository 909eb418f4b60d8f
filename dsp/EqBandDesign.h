#pragma once

#include <array>
#include <cstddef>

// One band: 0 low cut, 1 low shelf, 2..5 bells, 6 high shelf, 7 high cut.
struct EqBandSettings
{
    float frequency = 1000.0f;  // Hz
    float gain = 0.0f;          // dB
    float q = 1.0f;
    int slope = 3;              // 0..5 = 6, 12, 18, 24, 36, 48 dB per octave
    int channel = 0;            // 0 stereo, 1 mid, 2 side, 3 left, 4 right
    float dynThreshold = -30.0f; // dB
    float dynRange = 0.0f;      // dB, signed
};

struct EqSettings
{
    std::array<EqBandSettings, 8> bands {};
};

template <typename Value>
struct BiquadCoefficients
{
    Value b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// One biquad: float coefficients and state for processing, the same design in double for drawing.
struct EqSection
{
    BiquadCoefficients<float> coefficients;
    BiquadCoefficients<double> design;
    float z1[2] {}, z2[2] {};

    // Transposed direct form II.
    float processSample (int channel, float x) noexcept
    {
        const auto& c = coefficients;
        const auto y = c.b0 * x + z1[channel];
        z1[channel] = c.b1 * x - c.a1 * y + z2[channel];
        z2[channel] = c.b2 * x - c.a2 * y;
        return y;
    }

    // The same steps over a run of samples of one channel, or of both channels at once.
    void processBlock (int channel, float* samples, int numSamples) noexcept;
    void processBlock (float* left, float* right, int numSamples) noexcept;

    void setDesign (const BiquadCoefficients<double>& designed) noexcept;
    void clearState() noexcept;
    bool hasFiniteState() const noexcept;
};

// A cascade of up to four sections, count of them in use.
struct EqBandFilter
{
    static constexpr int maxSections = 4;

    std::array<EqSection, maxSections> sections {};
    int count = 0;

    float processSample (int channel, float x) noexcept
    {
        for (int i = 0; i < count; ++i)
            x = sections[(std::size_t) i].processSample (channel, x);

        return x;
    }

    // Section after section over the run: the same result as processSample sample by sample.
    void processBlock (int channel, float* samples, int numSamples) noexcept;
    void processBlock (float* left, float* right, int numSamples) noexcept;

    void clearState() noexcept;
    bool hasFiniteState() const noexcept;
};

// The band's filter for its role (designed in double; float coefficients rounded from it)
// with cleared states. The frequency is limited to 10 Hz .. 0.49 fs, a bell's q to 0.1 .. 18.
EqBandFilter designEqBand (int band, const EqBandSettings& settings, double sampleRate);

// A band that leaves the signal alone: a cut at the edge of the range or a gain under 0.05 dB
// (a bell with a dynamic range of 0.05 dB or more is active whatever its gain).
bool isEqBandNeutral (int band, const EqBandSettings& settings);

bool isEqBell (int band);

// A bell whose dynamic range is 0.05 dB or more follows its detector.
bool isEqBandDynamic (int band, const EqBandSettings& settings);
