#include "dsp/EqModule.h"

void EqModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
}

void EqModule::process (juce::AudioBuffer<float>&, const EqSettings&)
{
}
