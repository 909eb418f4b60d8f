#include "dsp/SaturationModule.h"

void SaturationModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
}

void SaturationModule::process (juce::AudioBuffer<float>&, const SaturationSettings&)
{
}
