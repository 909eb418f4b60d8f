#include "dsp/UtilityModule.h"

void UtilityModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
}

void UtilityModule::process (juce::AudioBuffer<float>&, const UtilitySettings&)
{
}

void UtilityModule::removeDc (juce::AudioBuffer<float>&, int, int)
{
}
