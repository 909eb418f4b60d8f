/*
 * Turns a block of stereo samples into a smoothed dB spectrum and then into a fillable outline.
 * The caller owns the levels and passes them back on each call, because they carry the smoothing
 * from one analysis to the next. The drawing half only reads them, mapping a logarithmic frequency
 * axis onto the evenly spaced bins.
 */
#include "editor/panels/FrequencyAnalyser.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Share of the remaining gap closed per analyse call, so the speed depends on how often it is
    // called. From -66 dB toward 0, a bin reaches -29.7 and then about -13.4; falling from 0
    // toward -66, it reaches only -7.9.
    constexpr float kRiseFactor = 0.55f;
    constexpr float kFallFactor = 0.12f;
}

FrequencyAnalyser::FrequencyAnalyser()
{
    for (int n = 0; n < size; ++n)
        window[(size_t) n] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) n / (float) (size - 1));
}

void FrequencyAnalyser::analyse (const float* left, const float* right, float leftWeight, float rightWeight,
                                SpectrumLevels& levels)
{
    for (int n = 0; n < size; ++n)
    {
        const auto i = (size_t) n;
        fftData[i] = (leftWeight * left[i] + rightWeight * right[i]) * window[i];
    }

    // The transform works in place on twice the frame count, and this half still holds the
    // previous call's data.
    std::fill (fftData.begin() + size, fftData.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftData.data());

    for (size_t k = 0; k < levels.size(); ++k)
    {
        // A non-finite magnitude (from a non-finite sample) would stick in the smoothing for good.
        const auto magnitude = fftData[k];
        const auto level = magnitude > 0.0f && std::isfinite (magnitude)
                               ? std::max (20.0f * std::log10 (magnitude / fullScaleMagnitude), floorDb)
                               : floorDb;
        auto& smoothed = levels[k];
        smoothed += (level - smoothed) * (level > smoothed ? kRiseFactor : kFallFactor);
    }
}

SpectrumLevels silentSpectrum() noexcept
{
    SpectrumLevels levels;
    levels.fill (FrequencyAnalyser::floorDb);
    return levels;
}

float spectrumLevelAt (const SpectrumLevels& levels, double frequency, double sampleRate) noexcept
{
    constexpr auto lastBin = (double) (FrequencyAnalyser::numBins - 1);
    // For example, 1000 Hz at 48000 Hz is position 42.67, two thirds of the way from bin 42 to bin
    // 43. Clamping makes frequencies beyond half the rate read the last bin.
    const auto position = sampleRate > 0.0
                              ? std::clamp (frequency * FrequencyAnalyser::size / sampleRate, 0.0, lastBin)
                              : lastBin;
    const auto below = (int) position;
    const auto above = std::min (below + 1, FrequencyAnalyser::numBins - 1);
    const auto fraction = (float) (position - below);
    const auto a = levels[(size_t) below];
    const auto level = a + (levels[(size_t) above] - a) * fraction;
    return std::clamp (level, FrequencyAnalyser::floorDb, 0.0f);
}

juce::Path makeSpectrumPath (const SpectrumLevels& levels, juce::Rectangle<float> area, double lowHz, double span,
                             int points, double sampleRate)
{
    const auto left = area.getX();
    const auto bottom = area.getBottom();
    const auto width = area.getWidth();
    const auto height = area.getHeight();
    const auto range = -FrequencyAnalyser::floorDb;

    juce::Path path;
    path.startNewSubPath (left, bottom);

    for (int j = 0; j < points; ++j)
    {
        const auto t = points > 1 ? (double) j / (double) (points - 1) : 0.0;
        const auto level = spectrumLevelAt (levels, lowHz * std::pow (span, t), sampleRate);
        // Maps the floor to the bottom edge and 0 dB to the top; -33 dB lands at half height.
        path.lineTo (left + width * (float) t, bottom - height * (level + range) / range);
    }

    path.lineTo (left + width, bottom);
    path.closeSubPath();
    return path;
}
