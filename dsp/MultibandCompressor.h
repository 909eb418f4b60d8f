#pragma once

// Second-order Butterworth section {b0, b1, b2, a1, a2} (a0 normalised to 1) at
// `frequency` Hz, limited to 10 Hz .. 0.45 fs; two in series make half a
// fourth-order Linkwitz-Riley crossover.
void designCrossoverSection (float coefficients[5], float frequency, double sampleRate, bool highPass);

// Three bands per channel split by Linkwitz-Riley crossovers, each compressed downward
// above an upper threshold and lifted upward below a lower one, then summed again.
class MultibandCompressor
{
public:
    static constexpr int kNumBands = 3;

    MultibandCompressor();

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }
    void setSplitFrequencies (float lowHz, float highHz) noexcept;
    float getLowSplitHz() const noexcept { return lowSplitHz; }
    float getHighSplitHz() const noexcept { return highSplitHz; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Redesigns every section from the split frequencies; the section states stay.
    void updateCrossovers() noexcept;

    void setBandTargets (float attackCoefficient, float releaseCoefficient, float detectorCoefficient,
                         const float upAmounts[kNumBands], const float downAmounts[kNumBands]) noexcept;

    // One sample in place; the second channel only when stereo. Depth 0..1 scales every gain.
    void process (float& first, float& second, bool stereo, float depth) noexcept;

    // process() over up to kMaxBlock samples in place (second only when stereo), with
    // depth[i] for sample i; reduction[i] gets the largest of 0 and each band's negated gain
    // in dB for the first channel after sample i.
    static constexpr int kMaxBlock = 64;
    void processBlock (float* first, float* second, int numSamples, const float* depth, float* reduction) noexcept;

    void reset() noexcept;

    // dB, the first channel's, current after every sample.
    float getBandGainDb (int band) const noexcept { return bandGainDb[band]; }

private:
    // Transposed direct form II.
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float process (float x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    // Two identical low-pass then two identical high-pass sections at one frequency.
    struct CrossoverSet
    {
        Section lowPass[2], highPass[2];

        void design (float frequency, double rate) noexcept;
        void clear() noexcept;
    };

    struct Band
    {
        float levelDb = -100.0f;
        float gainDb = 0.0f;
        float shownGainDb = 0.0f;
        float attackCoefficient = 0.0f, releaseCoefficient = 0.0f, detectorCoefficient = 0.0f;
        float upperThresholdDb = 0.0f, lowerThresholdDb = 0.0f;
        float downwardFactor = 0.75f, upwardFactor = 0.75f;
        float maxUpwardGainDb = 18.0f;
        float upAmount = 0.0f, downAmount = 0.0f;
    };

    static void splitSample (CrossoverSet& set, float x, float& low, float& high) noexcept;
    void crossoverBlock (const float* in, float* frames, int numSamples, bool stereo) noexcept;
    void bandsBlock (const float* frames, float* first, float* second, int numSamples, const float* depth,
                     float* reduction) noexcept;
    static float allpassSample (CrossoverSet& set, float x) noexcept;
    static float applyBand (Band& band, float x, float depth) noexcept;
    float processChannel (int channel, float x, float depth) noexcept;

    CrossoverSet firstSplit[2], secondSplit[2], allpass[2];
    Band bands[2][kNumBands];
    float bandGainDb[kNumBands] {};
    float lowSplitHz = 120.0f, highSplitHz = 2500.0f;
    double sampleRate = 48000.0;
};
