/*
 * Supplies the constants of each filter mode and the setup behind the header's inline per-sample
 * code. Both prepare methods come before tuning and audio, since they set the sample rate that
 * later calculations use. setNotch then writes the coefficients that processCombSample reads,
 * leaving the delay lines and filter state untouched.
 */
#include "dsp/FilterCharacters.h"

#include "dsp/OnePole.h"

const FilterCharacter& filterCharacter (int mode) noexcept
{
    static constexpr FilterCharacter characters[kNumFilterModes] = {
        { 20.0f, 20000.0f, 4.0f, 0.0f, 1.0f, 4 },     // Clean
        { 25.0f, 16000.0f, 12.0f, 0.45f, 1.0f, 2 },   // DJ
        { 30.0f, 14000.0f, 1.0f, 0.0f, 1.0f, 4 },     // Ladder
        { 20.0f, 18000.0f, 16.0f, 0.0f, 1.0f, 2 },    // SVF
        { 25.0f, 15000.0f, 4.0f, 0.0f, 1.0f, 2 },     // MS-20
        { 20.0f, 18000.0f, 3.2f, 0.0f, 1.6f, 2 },     // SEM
        { 20.0f, 20000.0f, 1.0f, 0.0f, 1.0f, 2 },     // Comb
    };

    return characters[juce::jlimit (0, kNumFilterModes - 1, mode)];
}

void TunedSvf::prepare (double sampleRate, TptFilter::Type type)
{
    filter.prepare (sampleRate, type);
    // Seeding the cache from the filter's own values means tune() skips only settings the filter
    // already holds.
    tunedCutoff = filter.getCutoffFrequency();
    tunedResonance = filter.getResonance();
}

void FilterDelayChannel::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // Room for the longest comb delay, fs / 100 at the 50 Hz end of the knob.
    const auto length = 12 + (int) (sampleRate / 90.0);
    inputRing.resize (length);
    outputRing.resize (length);
    feedbackCoefficient = onePoleCoefficient (150.0, sampleRate);
    clear();
}

void FilterDelayChannel::clear() noexcept
{
    inputRing.clear();
    outputRing.clear();
    ic1 = ic2 = 0.0f;
    feedbackLowPass = 0.0f;
}

void FilterDelayChannel::setNotch (float frequency, float q) noexcept
{
    // The upper limit keeps the tangent's argument short of pi / 2: at 48 kHz, a request for 30
    // kHz becomes 21.6 kHz.
    const auto fc = juce::jlimit (20.0, 0.45 * sampleRate, (double) frequency);
    const auto g = std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
    const auto damping = 1.0 / std::max (0.05, (double) q);
    const auto g1 = 1.0 / (1.0 + g * (g + damping));

    k = (float) damping;
    a1 = (float) g1;
    a2 = (float) (g * g1);
    a3 = (float) (g * g * g1);
}
