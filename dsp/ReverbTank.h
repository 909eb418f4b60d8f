#pragma once

#include "dsp/RingBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

struct ReverbParams;
struct ReverbWetFilter;

// One diffusion stage: eight delay lines, a fixed shuffle and sign pattern, then an
// 8-point Hadamard mix.
struct ReverbDelayGroup
{
    static constexpr int kNumLines = 8;

    RingBuffer rings[kNumLines];
    int length[kNumLines] {};           // whole samples, at least 1
    int outputIndex[kNumLines] {};      // a permutation of 0..7
    float jitter[kNumLines] {};         // 0.15..1
    float sign[kNumLines] {};
    float targetLength[kNumLines] {};   // samples
    float currentLength[kNumLines] {};
};

// Per feedback line of the tank, one entry each.
struct ReverbLineTable
{
    static constexpr int kNumLines = 16;

    float targetLength[kNumLines] {};   // samples
    float currentLength[kNumLines] {};
    float feedbackGain[kNumLines] {};   // target decay gains per pass, below and above damping
    float highGain[kNumLines] {};
    float dampState[kNumLines] {};
    float lengthFactor[kNumLines] {};   // 0.92..1.08
    float lfoRate[kNumLines] {};        // Hz
    float lfoPhase[kNumLines] {};       // radians
};

// Late-reverb core: crossfaded stereo pre-delay, four diffusion stages and a sixteen-line
// feedback network with modulated reads, two-band decay, a Householder matrix and freeze.
class ReverbTank
{
public:
    static constexpr int kNumGroups = 4;
    static constexpr int kNumLines = ReverbLineTable::kNumLines;

    // Allocates the rings and draws the random tables (the same ones on every prepare).
    void prepare (double sampleRate);

    // Clears the audio; keeps the configuration, which the next sample adopts without glides.
    void reset();

    // Recomputes lengths, gains and coefficients when the parameters changed.
    void configure (const ReverbParams& params);

    // Replaces the buffer with the wet signal. A mono buffer feeds both inputs from its one channel.
    // With wet, that filter runs over the output after the tank's own band limit; with
    // unfiltered as well (two channels of the buffer's length), the output before that filter
    // goes there too.
    void process (juce::AudioBuffer<float>& buffer, const ReverbParams& params, ReverbWetFilter* wet = nullptr,
                  float* const* unfiltered = nullptr);

    // One frame in place, for a caller that feeds the tank sample by sample; configure must
    // have run with the same params first.
    void processSample (float& first, float& second, const ReverbParams& params) noexcept;

    // The pre-delay read of one frame, crossfading toward a changed pre-delay.
    void readPreDelay (float& first, float& second) noexcept;

    const ReverbDelayGroup& getGroup (int index) const noexcept { return groups[index]; }
    const ReverbLineTable& getLineTable() const noexcept { return table; }

    // The decay gains the lines apply now, gliding toward the line table's targets.
    const float* getSmoothedFeedbackGains() const noexcept { return smoothedFeedbackGain; }
    const float* getSmoothedHighGains() const noexcept { return smoothedHighGain; }

private:
    // Frames rendered together once every glide has settled; the feedback lines are far longer,
    // so a block never reads what it writes itself.
    static constexpr int kMaxBlockFrames = 128;
    static constexpr int kMinBlockFrames = 4;
    static constexpr int kMaxHistory = kMaxBlockFrames + 4;   // a line read's taps for two whole parts

    struct FrameControls
    {
        float freezeTarget;
        float density;
        float modulationDepth;  // samples
    };

    FrameControls frameControls (const ReverbParams& params) const noexcept;
    void initialiseGlides() noexcept;
    void glideParameters() noexcept;
    void renderFrame (float& first, float& second, const FrameControls& controls) noexcept;
    float bandLimit (int channel, float y) noexcept;

    // How many frames may go through renderBlock now: 0 while anything still glides or fades.
    int blockFramesAvailable (const FrameControls& controls) const noexcept;
    void renderBlock (float* first, float* second, int numFrames, const FrameControls& controls, ReverbWetFilter* wet,
                      float* unfilteredFirst, float* unfilteredSecond) noexcept;
    void readBlock (const RingBuffer& ring, float delay, int numFrames, float gain, float* out) noexcept;
    void diffuseBlock (int numFrames) noexcept;
    void interpolateLineReads (int line, int numFrames, float lowestDelay, float highestDelay) noexcept;
    void runFeedbackNetworkBlock (int numFrames, float modulationDepth) noexcept;
    void mixLinesAcrossFrames (int numFrames) noexcept;
    void diffuse (float (&io)[8]) noexcept;
    void runFeedbackNetwork (const float (&io)[8], float modulationDepth, float& outFirst, float& outSecond) noexcept;

    double sampleRate = 48000.0;
    RingBuffer preDelay[2];
    ReverbDelayGroup groups[kNumGroups];
    RingBuffer lines[kNumLines];
    ReverbLineTable table;

    float lowCutState[2] {}, highCutState[2] {};

    int preDelaySamples = 0;
    float dampingCoefficient = 1.0f, modulationDepthSamples = 0.0f;
    float lowCutCoefficient = 1.0f, highCutCoefficient = 1.0f;
    float earlyLevel = 0.0f, lateLevel = 1.0f, outputGain = 1.0f;
    float inputGain = 1.0f;
    float earlyNorm = 0.35355339f;      // 1 / sqrt (8)
    float lateNorm = 0.25f;             // 1 / sqrt (16)

    bool configured = false;

    float smoothedFeedbackGain[kNumLines] {}, smoothedHighGain[kNumLines] {};
    float preDelayTargetSamples = 0.0f;
    float smoothedDamping = 1.0f, smoothedLowCut = 1.0f, smoothedHighCut = 1.0f;

    // Cleared once a glide has come to rest, so settled glides cost nothing.
    bool parametersGliding = true, groupLengthsGliding = true, lineLengthsGliding = true;

    float groupGlide = 1.0f, parameterGlide = 1.0f, freezeStep = 1.0f, freezeAmount = 0.0f;

    float currentPreDelay = 0.0f, nextPreDelay = 0.0f;
    float crossfadePhase = 0.0f, crossfadeStep = 1.0f;
    bool crossfading = false, initialised = false;

    // The drawn starting phases, restored by every reset so a reset replays identically.
    float initialLfoPhase[kNumLines] {};
    float lfoIncrement[kNumLines] {};   // radians per sample

    // Working arrays of renderBlock.
    struct BlockScratch
    {
        float preDelayed[2][kMaxBlockFrames];
        float io[8][kMaxBlockFrames];
        float history[kMaxHistory];
        float groupHistory[8][kMaxHistory];
        float delays[kMaxBlockFrames][kNumLines];
        float lineDelays[kNumLines][kMaxBlockFrames];
        float lineReads[kNumLines][kMaxBlockFrames];
        float reads[kMaxBlockFrames][kNumLines];
        float lineFeeds[kNumLines][kMaxBlockFrames];
        float late[2][kMaxBlockFrames];
    } block;

    struct
    {
        int type = -1;
        float size = 0.0f, decaySeconds = 0.0f, damping = 0.0f, preDelayMs = 0.0f, diffuse = 0.0f;
    } last;
};
