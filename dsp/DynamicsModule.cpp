#include "dsp/DynamicsModule.h"

#include <cmath>

int lookaheadLatencySamples (double sampleRate)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    return std::max (2, (int) std::lround (rate * 0.002)) - 1;
}

void DynamicsModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    lookahead.prepare (lookaheadLatencySamples (sampleRate), 2);
    reset();
}

void DynamicsModule::reset()
{
    lookahead.reset();
}

void DynamicsModule::process (juce::AudioBuffer<float>& buffer, const DynamicsSettings& settings)
{
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    idleResetDone = false;

    // Until the compressor lands the limiter stage is its look-ahead delay alone.
    if (settings.stage == 0)
        lookahead.process (buffer, 2, lookaheadLatencySamples (sampleRate));
}
