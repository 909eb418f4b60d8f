#pragma once

#include "dsp/FilterCharacters.h"
#include "dsp/FilterDisplaySnapshot.h"
#include "dsp/FilterMs20.h"
#include "dsp/LadderPair.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Per-block settings of the SWEEP module.
struct FilterSettings
{
    int mode = 0;           // 0 Clean, 1 DJ, 2 Ladder, 3 SVF, 4 MS-20, 5 SEM, 6 Comb
    float knob = 0.0f;      // -1 low-pass .. 0 through .. +1 high-pass
    float reso = 0.0f;      // 0..1
    float drive = 0.0f;     // 0..1
};

class FilterModule
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    void reset();

    // In place on the first min(prepared, buffer) channels.
    void process (juce::AudioBuffer<float>& buffer, const FilterSettings& settings);

    // Safe from the message thread; fields of two consecutive blocks may mix.
    FilterDisplaySnapshot getDisplaySnapshot() const noexcept;

    // Q for a side engaged by `amount` (0..1): 0.707 at rest, opening to qMax with reso.
    static float shapeResonance (const FilterCharacter& character, float reso, float amount) noexcept;

    // TPT one-pole gain g / (1 + g), g = tan(pi f / fs), f clamped to 5 Hz .. 0.45 fs.
    static float onePoleCoefficient (double sampleRate, float frequency) noexcept;

    static void resetOnePoles (Ms20Channel& channel) noexcept;

    // The characters keep state for this many channels; further channels pass untouched.
    static constexpr int kMaxChannels = 2;

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // One step of every ramp, in the order they are declared.
    struct RampValues
    {
        float lowCutoff, highCutoff, lowQ, highQ, cleanGain, drive, djBandAmount, lowEngage, highEngage;
        float ms20Feedback, ms20Saturation, combFrequency, combWet, combFeedback, combQ, engage;
        float modeWeight[kNumFilterModes];
    };

    struct Targets
    {
        int mode;
        float lowAmount, highAmount, lowQ, highQ;
    };

    Targets setTargets (const FilterSettings& settings);
    void activateCharacters();
    void resetCharacter (int mode);
    void processLadder (int numChannels, int numSamples, float lowCutoff, float highCutoff, const FilterSettings& settings);

    bool anyRampSmoothing() const noexcept;
    RampValues currentRampValues() const noexcept;
    RampValues nextRampValues() noexcept;
    // Lists the ramps that move, and takes the tangents of the cutoffs that move in the next
    // `count` steps.
    void prepareChunk (int count) noexcept;
    // `step` indexes the chunk's tangents; -1 when the ramps are at rest.
    void tuneActiveCharacters (const RampValues& v, int step = -1) noexcept;
    float processFrame (int channel, float x, int sampleIndex, const RampValues& v) noexcept;
    float characterOutput (int mode, int channel, float x, int sampleIndex, const RampValues& v) noexcept;
    template <int mode> float characterOutput (int channel, float x, int sampleIndex, const RampValues& v) noexcept;
    void processFrames (float* const* out, const float* const* dry, int channels, int i, const RampValues& v) noexcept;
    template <int mode>
    void processLoneFrame (float* const* out, const float* const* dry, int channels, int i, const RampValues& v) noexcept;
    template <int mode>
    void processSteadyStereo (float* const* out, const float* const* dry, int n, const RampValues& v) noexcept;
    template <int mode, bool moving, typename Step>
    void runLocalStates (float* const* out, const float* const* dry, int channels, int start, int count, Step&& step) noexcept;
    // `held` gives the ramp values unless `moving`, when the swept chunk gives them step by step.
    template <int mode, bool moving>
    void runStereo (float* const* out, const float* const* dry, int start, int count, const RampValues& held) noexcept;
    // Steps every moving ramp through the next `count` steps into the swept chunk, with the
    // coefficients of `mode`'s state-variable filters (Clean, DJ, SVF or SEM) at every step, and
    // leaves `v` at the last step. The filters keep their own tunings, which their caches name,
    // for the next block that tunes them.
    void prepareSweptChunk (int mode, int count, RampValues& v) noexcept;
    // The MS-20 alone while ramps move, chunk by chunk of a block of n: `v` steps on as in
    // process; the output of the chunks gathered comes when a run is full or the block ends.
    void runMs20Chunk (float* const* out, const float* const* dry, int channels, int start, int count, int n,
                       RampValues& v) noexcept;
    bool processSteadyBlock (float* const* out, const float* const* dry, int channels, int n, const RampValues& v) noexcept;
    template <int mode>
    void processSteadyCharacter (float* const* out, const float* const* dry, int channels, int n, const RampValues& v) noexcept;

    void publishSnapshot (const Targets& targets, const RampValues& reached) noexcept;
    void resetAfterNonFiniteOutput (const juce::AudioBuffer<float>& buffer, int channels) noexcept;
    // The highest cutoff of the state-variable filters and the ladders: below Nyquist for the
    // low rates, and above 20 kHz from 44.1 kHz up, so that those rates keep the full range.
    float cutoffLimit() const noexcept { return (float) (0.49 * sampleRate); }

    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    int numPreparedChannels = 0;

    TunedSvf cleanLow1, cleanLow2, cleanHigh1, cleanHigh2;
    TunedSvf djLow, djHigh, djBand;
    TunedSvf svfLow, svfHigh;
    TunedSvf semLow, semHigh;
    LadderPair ladders;
    Ms20Channel ms20[kMaxChannels];
    FilterDelayChannel delayChannels[kMaxChannels];

    juce::AudioBuffer<float> dryBuffer, ladderBuffer;

    Ramp lowCutoff, highCutoff, lowQ, highQ, cleanGain, drive, djBandAmount, lowEngage, highEngage;
    Ramp ms20Feedback, ms20Saturation, combFrequency, combWet, combFeedback, combQ, engage;
    Ramp modeWeight[kNumFilterModes];

    bool modeActive[kNumFilterModes] { true };
    int activeModes[kNumFilterModes] {};
    int numActiveModes = 0;

    bool djBandOnLowSide = false;
    float ladderCompensation = 1.0f;
    bool ladderCompensationSet = false;
    bool engageSet = false;

    // Per-sample coefficients derived from the ramps, recomputed only when those move.
    float ms20LowCoefficient = 0.0f, ms20HighCoefficient = 0.0f;
    float ms20TunedLow = -1.0f, ms20TunedHigh = -1.0f;
    float svfLowGain = 0.0f, svfHighGain = 0.0f;
    float svfTunedLow = -1.0f, svfTunedHigh = -1.0f;
    Ms20Tuning ms20Tuning;
    float djDriveGain = 1.0f, djDriveNormaliser = 1.0f, djTunedDrive = -1.0f;
    float combDelay = 2.0f;
    float combTunedFrequency = -1.0f, combTunedQ = -1.0f;

    // The ramps that move, and the gains of the cutoffs that move in the chunk ahead.
    struct RampField
    {
        Ramp FilterModule::*ramp;
        float RampValues::*value;
    };

    RampField movingRamps[16] {};
    int numMovingRamps = 0;
    int movingWeights[kNumFilterModes] {};
    int numMovingWeights = 0;

    static constexpr int kChunk = 64;

    // Steps every moving ramp `count` times, ramp by ramp; columns[r] gets the values of
    // movingRamps[r], then those of the moving weights.
    void stepRampsAhead (int count, float (*columns)[kChunk]) noexcept;
    void runRampsAhead (int mode, float* const* out, const float* const* dry, int channels, int start, int count,
                        RampValues& v) noexcept;

    float chunkLowGain[kChunk], chunkHighGain[kChunk], chunkMs20Low[kChunk], chunkMs20High[kChunk];

    struct ChunkGains
    {
        bool lowStateVariable, highStateVariable, lowOnePole, highOnePole, notch;
    };

    ChunkGains chunkGains { false, false, false, false, false };
    float chunkNotch[4][kChunk];    // a1, a2, a3, k

    // The ramp values and the state-variable coefficients of a chunk, step by step, for the
    // stereo loops; filters in their loop's order (Clean low 1, low 2, high 1, high 2; DJ low,
    // high, band; SVF and SEM low, high).
    struct SweptChunk
    {
        float engage[kChunk], weight[kChunk], lowEngage[kChunk], highEngage[kChunk], cleanGain[kChunk];
        float drive[kChunk], bandAmount[kChunk], driveGain[kChunk], driveNormaliser[kChunk];
        float lowQ[kChunk], highQ[kChunk], heldLowGain[kChunk], heldHighGain[kChunk];
        const float* g[4];
        float damping[4][kChunk], h[4][kChunk], gR2[4][kChunk];
    };

    SweptChunk swept {};

    Ms20Run ms20Run;
    int ms20RunStart = 0;

    FilterDisplaySnapshot shown;

    PublishedFilterSnapshot published;
};
