#pragma once

#include "dsp/Diffuser.h"
#include "dsp/RingBuffer.h"

#include <cstdint>

// Pitch-shifted copy of the reverb's output for feeding back into its input: five windowed
// read heads (three an octave up, two an octave and a fifth up), all-pass smearing and a
// band limit.
class ShimmerStage
{
public:
    static constexpr int kNumHeads = 5;
    static constexpr int kDiffusersPerChannel = 4;

    void prepare (double sampleRate);

    // Restarts the heads with the same windows, offsets and random sequence every time.
    void reset();

    // Low-pass and high-pass cutoffs of the output, Hz.
    void setFilters (float lowPassHz, float highPassHz);

    void processSample (float& outFirst, float& outSecond) noexcept
    {
        advanceHeads();
        renderHeads (0, outFirst, outSecond);
    }

    // The two steps of processSample. advanceHeads moves every head on by one sample and
    // returns how far back, in whole samples, the nearest head now reads; renderHeads gives the
    // output for a caller that holds back its latest `unpushed` inputs, which must not exceed
    // that distance.
    int advanceHeads() noexcept;
    void renderHeads (uint32_t unpushed, float& outFirst, float& outSecond) noexcept
    {
        mixHeads (unpushed, outFirst, outSecond);
        smearAndBandLimit (&outFirst, &outSecond, 1);
    }

    // The two halves of renderHeads, for a caller that collects the heads' mixes of several
    // samples and then smears and band-limits them together, in order and each once.
    void mixHeads (uint32_t unpushed, float& outFirst, float& outSecond) noexcept;
    void smearAndBandLimit (float* first, float* second, int numSamples) noexcept;

    // The heads' course over the next numSamples (up to kMaxPlan) samples, worked out in one
    // go: where they read and with which window is independent of the signal, so the steps of
    // advanceHeads run along the samples instead of sample by sample. Afterwards the heads
    // stand where numSamples calls of advanceHeads would leave them.
    static constexpr int kMaxPlan = 256;
    void planHeads (int numSamples) noexcept;

    // What advanceHeads would have returned for planned sample k.
    int plannedNearest (int k) const noexcept { return plan.nearest[k]; }

    // mixHeads for planned samples from..to-1 into outFirst/outSecond[from..to); sample k holds
    // back its latest k - heldFrom inputs, which may not exceed plannedNearest (k).
    void mixPlanned (int from, int to, int heldFrom, float* outFirst, float* outSecond) noexcept;

    // The tank's output of the sample just rendered.
    void pushInput (float first, float second) noexcept
    {
        inputL.push (first);
        inputR.push (second);
    }

    void pushInputBlock (const float* first, const float* second, int numSamples) noexcept
    {
        inputL.pushBlock (first, numSamples);
        inputR.pushBlock (second, numSamples);
    }

    float getBaseWindow (int head) const noexcept { return baseWindow[head]; }
    float getWindow (int head) const noexcept { return window[head]; }
    float getJitterRange() const noexcept { return jitterRange; }
    int getInputSize() const noexcept { return inputL.size(); }
    const Diffuser& getDiffuser (int index) const noexcept { return diffusers[index]; }

private:
    float nextRandom() noexcept;

    RingBuffer inputL, inputR;
    Diffuser diffusers[2 * kDiffusersPerChannel];

    float lowPassState[2] {}, highPassState[2] {};
    float lowPassCoefficient[2] { 1.0f, 1.0f }, highPassCoefficient[2] { 0.0f, 0.0f };

    // The per-head arrays run to a whole vector; the lanes past the heads stand still (speed 0,
    // phase 0, window 1) and are never read.
    static constexpr int kLanes = 8;

    float baseWindow[kLanes] {};        // samples
    float window[kLanes] { 1, 1, 1, 1, 1, 1, 1, 1 };
    float speed[kLanes] {};             // read-position advance per sample beyond real time
    float phase[kLanes] {};             // 0..window
    float offset[kLanes] {};            // samples added to the read delay
    float headGain[kLanes] {};          // window value and read delay at the current sample
    RingBuffer::FractionalDelay headDelay[kNumHeads] {};

    // planHeads' results: per head and sample the window value and read delay, per sample the
    // two groups' power normalisations and the nearest read.
    struct HeadPlan
    {
        float phaseRows[kMaxPlan][kLanes];  // per sample the lanes' phases, as they are stepped
        float phase[kNumHeads][kMaxPlan];
        float window[kNumHeads][kMaxPlan];
        float offset[kNumHeads][kMaxPlan];
        float gain[kNumHeads][kMaxPlan];
        uint32_t whole[kNumHeads][kMaxPlan];
        float frac[kNumHeads][kMaxPlan];
        float groupGain[2][kMaxPlan];
        int nearest[kMaxPlan];
    };

    HeadPlan plan {};

    float jitterRange = 1440.0f;        // samples
    int shortestDiffuserRun = 2;
    float rateScale = 1.0f;
    uint32_t randomState = 0x9E3779B9u;
    double sampleRate = 48000.0;
};
