#pragma once

#include "dsp/ReverbTank.h"
#include "dsp/ReverbWetFilter.h"
#include "dsp/ShimmerStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Per-block settings of the SPACE module.
struct ReverbSettings
{
    float size = 0.5f;
    float decay = 0.5f;
    float preDelayMs = 0.0f;
    float damping = 0.5f;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    float width = 1.0f;
    float mix = 0.0f;
    int type = 0;               // 0 Plate, 1 Room, otherwise Hall
    bool freeze = false;
    float modulation = 1.0f;
    float density = 1.0f;
    float shimmer = 0.0f;
    float color = 0.0f;         // tilt -1..1
    float diffuse = 1.0f;       // 0..2
};

// Per-type voicing; the editor draws with the same numbers.
struct ReverbVoicing
{
    float preDelayOffsetMs;
    float minDecaySeconds;
    float maxDecaySeconds;
    float hfDampingHz;          // with lfDampingHz, the range of the shimmer low-pass
    float lfDampingHz;
};

// Per-type constants of the tank.
struct ReverbGeometry
{
    float preDelayBaseMs;
    float diffusionMsAtSize0, diffusionMsAtSize1;
    float lineMsAtSize0, lineMsAtSize1;
    float fallbackDecayLowSeconds, fallbackDecayHighSeconds;
    float highDecayRatio;
    float dampingHz;
    float modulationDepthMs;
    float earlyLevel;
    float lateLevel;
    float tankLowCutHz, tankHighCutHz;
    float outputGain;
};

// What the tank runs on, derived once per block from the settings.
struct ReverbParams
{
    int type = 0;
    float size = 0.5f;              // 0..1
    float damping = 0.5f;           // 0..1
    float preDelayMs = 0.0f;        // on top of the type's base pre-delay
    bool freeze = false;
    float effectiveDecaySeconds = 0.0f;
    float density = 1.0f;           // 0..2
    float modulation = 1.0f;        // 0.25..2
    float diffuseScale = 1.0f;
};

// Decay-time divisors at damping 0, 0.25, 0.5, 0.75 and 1.
inline constexpr float dampingDivisors[5] = { 0.98f, 0.95f, 0.87f, 0.85f, 0.845f };

ReverbVoicing reverbVoicing (int type);
ReverbGeometry reverbGeometry (int type);

// Decay time in seconds from type, decay and damping.
float reverbDecaySeconds (const ReverbSettings& settings);

ReverbParams deriveReverbParams (const ReverbSettings& settings);

// Gain in dB that keeps the wet level steady across types and decay times.
float reverbLevelMatchDb (const ReverbSettings& settings);

// Cutoff of the shimmer feed's low-pass, Hz: darker as damping rises.
float reverbShimmerLowPassHz (const ReverbSettings& settings);

// Algorithmic stereo reverb: the tank, an optional pitch-shifted feed back into it, cut
// filters, tilt, width, level match and dry/wet mix.
class ReverbModule
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    // Blocks longer than the prepared size run in chunks. Channels beyond the first two are
    // left untouched.
    void process (juce::AudioBuffer<float>& buffer, const ReverbSettings& settings);

    // Cleared in every processed block; the engine resets an idle module once and sets it.
    bool idleResetDone = false;

private:
    struct OnePole
    {
        float state = 0.0f;
        float coefficient = 1.0f;
    };

    static constexpr int kCutStages = ReverbWetFilter::kCutStages;

    void updateParameters (const ReverbSettings& settings);
    void copyTankInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples, bool stereo) noexcept;
    void renderWet (float* first, float* second, int numSamples, const ReverbParams& params, ReverbWetFilter& filter);
    void renderTank (float* first, float* second, int start, int end, const ReverbParams& params, ReverbWetFilter& filter);
    void addShimmerFeed (float* first, float* second, int start, int end) noexcept;
    void mixChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool stereo);
    // The cut filters and the tilt of the tank's output, and their states kept after a run.
    ReverbWetFilter wetFilter() const noexcept;
    void keepWetFilterStates (const ReverbWetFilter& filter) noexcept;

    double sampleRate = 48000.0;
    ReverbTank tank;
    ShimmerStage shimmer;

    OnePole lowCut[2][kCutStages], highCut[2][kCutStages];
    juce::AudioBuffer<float> scratch;

    // The shimmer's output pair, its feed amount, the saturated feed and the tank's output pair
    // before the wet filters, per frame of a chunk.
    juce::AudioBuffer<float> shimmerFeed;

    float color = 0.0f;
    float tiltCoefficient = 0.05f;
    float lowGain = 1.0f, highGain = 1.0f;
    float tiltState[2] {};
    float wetGainTarget = 1.0f;

    juce::SmoothedValue<float> mix, width, freeze, shimmerAmount, wetGain;

    bool shimmerActive = false;
    bool tankConfigured = false;
};
