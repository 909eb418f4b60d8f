#include "dsp/FilterModule.h"

void FilterModule::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    reset();
}

void FilterModule::reset()
{
}

void FilterModule::process (juce::AudioBuffer<float>&, const FilterSettings&)
{
}
