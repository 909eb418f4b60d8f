#pragma once

#include "dsp/Diffuser.h"
#include "dsp/RingBuffer.h"
#include "dsp/TptFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Per-block settings of the RELAY module.
struct DelaySettings
{
    float timeMs = 375.0f;
    float feedback = 0.3f;
    float mix = 0.25f;
    float highCutHz = 8000.0f;
    float lowCutHz = 120.0f;
    float duck = 0.0f;
    float width = 1.0f;         // 0..2
    float offsetMs = 0.0f;      // -50..50
    float diffusion = 0.0f;
    int division = 10;          // index into beatDivisions
    bool sync = false;
    bool pingPong = false;
};

// Stereo feedback delay: free or tempo-synced time, channel offset, ping-pong, cut filters
// and an optional all-pass diffusion chain in the loop, ducking and width of the echoes.
class DelayModule
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset();

    // hostBpm is 0 or less when the host gives no tempo. Channels beyond the first two, or
    // beyond those prepared, are left untouched.
    void process (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double hostBpm);

    // The same processing one frame at a time, without the runs process takes where the reads
    // reach back past them: the plain form of the loop, which process keeps bit for bit.
    void processFrameByFrame (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double hostBpm);

    // Cleared in every processed block; the engine resets an idle module once and sets it.
    bool idleResetDone = false;

private:
    static constexpr int kDiffusersPerChannel = 4;

    void render (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double hostBpm, bool inRuns);
    void updateTargets (const DelaySettings& settings, double hostBpm);
    void updateDiffusionSwitch();
    void updateFilters (const DelaySettings& settings);
    float diffuse (int channel, float x) noexcept;
    void trackDuckLevel (float inL, float inR) noexcept;
    void feedLoop (float inL, float inR, float wetL, float wetR, float fb, bool stereo, bool pingPong) noexcept;
    void writeOutput (float* left, float* right, int i, float wetL, float wetR, float m, float envelope) noexcept;

    // Runs of frames whose reads all reach back past the frames before them in the run, and
    // while diffusion runs, its all-passes' reads too; settled or gliding.
    static constexpr int kMaxRunFrames = Diffuser::kMaxBlock;
    static constexpr int kMinRunFrames = 4;
    int glidingRunFrames (int remaining, bool stereo) const noexcept;
    void processRun (float* left, float* right, int numFrames, bool pingPong, bool outputIsDry,
                     TptFilter& high, TptFilter& low) noexcept;
    void writeOutputRun (float* left, float* right, int numFrames, const float* wetL, const float* wetR,
                         const float* envelopes) noexcept;

    template <typename Alongside>
    static void runLoopFilters (float* wetL, float* wetR, int numFrames, TptFilter& high, TptFilter& low,
                                Alongside&& alongside) noexcept;

    double sampleRate = 48000.0;
    // The framework's linearly interpolated delay line and state-variable filters, as inline
    // equivalents with the same arithmetic: one ring per channel, read before it is written.
    RingBuffer delayLines[2];
    TptFilter highCut, lowCut;
    Diffuser diffusers[2 * kDiffusersPerChannel];

    juce::SmoothedValue<float> delaySamples, mix, feedback, offsetSamples, width, duck, diffusion;

    float duckEnvelope = 0.0f;
    float duckAttack = 0.0f, duckRelease = 0.0f;
    bool diffusionActive = false;
    int preparedChannels = 0;
    int shortestDiffuserDelay = 2;
};
