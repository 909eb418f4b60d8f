#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

// Smoothed levels in dB of the 1025 bins of a 2048-point transform.
using SpectrumLevels = std::array<float, 1025>;

// The analysis behind the EQ and filter graphs: a Hann-windowed 2048-frame stretch through the
// framework's frequency-only transform, moved into a smoothed dB spectrum that rises fast and
// falls slowly.
class FrequencyAnalyser
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int size = 1 << fftOrder;
    static constexpr int numBins = size / 2 + 1;

    // A full-scale sine at a bin centre peaks near size / 4 under the Hann window: that is 0 dB.
    static constexpr float fullScaleMagnitude = 512.0f;
    static constexpr float floorDb = -66.0f;

    FrequencyAnalyser();

    // Analyses leftWeight x left[n] + rightWeight x right[n] over `size` frames and moves
    // `levels` toward the result.
    void analyse (const float* left, const float* right, float leftWeight, float rightWeight, SpectrumLevels& levels);

    float windowAt (int n) const noexcept { return window[(size_t) n]; }

private:
    juce::dsp::FFT fft { fftOrder };
    std::array<float, 2 * size> fftData {};
    std::array<float, size> window {};
};

// Every bin at the floor: nothing heard yet.
SpectrumLevels silentSpectrum() noexcept;

// The level at a frequency, interpolated between neighbouring bins and limited to the floor
// .. 0 dB. A rate that is not above 0 reads the last bin.
float spectrumLevelAt (const SpectrumLevels& levels, double frequency, double sampleRate) noexcept;

// The closed outline of a spectrum over `area`: from the bottom left through `points` levels
// at frequencies lowHz x span^t (t from 0 to 1 across the width) to the bottom right, with
// 0 dB at the top and the floor at the bottom.
juce::Path makeSpectrumPath (const SpectrumLevels& levels, juce::Rectangle<float> area, double lowHz, double span,
                             int points, double sampleRate);
