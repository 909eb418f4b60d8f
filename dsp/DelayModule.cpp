#include "dsp/DelayModule.h"

void DelayModule::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    reset();
}

void DelayModule::reset()
{
}

void DelayModule::process (juce::AudioBuffer<float>& buffer, const DelaySettings&, double)
{
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    idleResetDone = false;
}
