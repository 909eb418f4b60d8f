#pragma once

#include "engine/MacroSlot.h"
#include "engine/ModuleIndex.h"
#include "engine/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

using RawValue = std::atomic<float>*;

// The default of every parameter by its raw-value pointer: what a block uses in place of a
// value that is not finite (a host may send NaN, and the framework passes it through).
class ParameterDefaults
{
public:
    explicit ParameterDefaults (juce::AudioProcessorValueTreeState& state);

    float defaultFor (const std::atomic<float>* parameter) const noexcept;

private:
    std::vector<std::pair<const std::atomic<float>*, float>> defaults;
};

// The raw (real-unit) value of every parameter the audio callback reads, looked up once
// by ID so that the callback never searches. A pointer is also the parameter's identity
// in the macro table.
struct ParameterPointers
{
    explicit ParameterPointers (juce::AudioProcessorValueTreeState& state);

    struct Utility
    {
        RawValue on, gain, balance, width, bassMono, bassFreq, channel, invertL, invertR, dcBlock, mute, prePost;
    } utility;

    struct Saturation
    {
        RawValue on, mode, drive, color, mix;
    } saturation;

    // Null where a band has no such parameter.
    struct Eq
    {
        RawValue on;
        RawValue freq[kNumEqBands], gain[kNumEqBands], q[kNumEqBands], slope[kNumEqBands],
                 chan[kNumEqBands], dynThr[kNumEqBands], dynRange[kNumEqBands];
    } eq;

    struct Main
    {
        RawValue inGain, outGain, mix, bypass;
    } main;

    struct Filter
    {
        RawValue on, mode, knob, reso, drive;
    } filter;

    struct Dynamics
    {
        RawValue on, mode, threshold, ratio, glueRatio, depth, attack, release, autoRelease, knee, makeup,
                 autoGain, mix, stage, stageInput, ceiling, clipSoft, limRelease, mbLowHz, mbHighHz,
                 mbUp[3], mbDown[3];
    } dynamics;

    struct Delay
    {
        RawValue on, time, division, feedback, mix, highCut, lowCut, duck, width, offset, diffusion, sync, pingPong;
    } delay;

    struct Reverb
    {
        RawValue on, type, size, decay, preDelay, damping, lowCut, highCut, width, mix, freeze, pdSync, pdDiv,
                 mod, density, shimmer, color, diffuse;
    } reverb;

    RawValue moduleOn[kNumModules];
    RawValue moduleTrim[kNumModules];
    RawValue macroParams[kNumMacros];

    ParameterDefaults defaults;
};
