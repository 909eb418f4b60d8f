#include "dsp/ReverbModule.h"

#include <algorithm>

ReverbVoicing reverbVoicing (int type)
{
    switch (type)
    {
        case 0:  return { 2.0f, 0.8f, 5.0f, 14000.0f, 3500.0f };
        case 1:  return { 10.0f, 0.25f, 1.2f, 9000.0f, 2200.0f };
        default: return { 32.0f, 1.2f, 6.0f, 6500.0f, 1400.0f };
    }
}

float reverbDecaySeconds (const ReverbSettings& settings)
{
    const auto d = std::clamp (settings.decay, 0.0f, 1.0f);
    const auto p = std::clamp (settings.damping, 0.0f, 1.0f) - 0.5f;
    const auto voicing = reverbVoicing (settings.type);

    const auto factor = settings.type == 0 ? (0.71f - 0.06f * d) * (1.0f - 0.25f * p)
                      : settings.type == 1 ? 0.77f * (1.0f - 0.16f * p)
                                           : 0.95f;

    return (voicing.minDecaySeconds + (voicing.maxDecaySeconds - voicing.minDecaySeconds) * d) * factor;
}

void ReverbModule::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    reset();
}

void ReverbModule::reset()
{
}

void ReverbModule::process (juce::AudioBuffer<float>& buffer, const ReverbSettings&)
{
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    idleResetDone = false;
}
