#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Counts what a host hears from one parameter: change gestures begun and ended, and value
// changes, with those that came outside a gesture counted apart.
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    // Exactly one begin and one end, with every value change between them.
    bool sawOneGesture() const noexcept { return begins == 1 && ends == 1 && changes > 0 && changesOutside == 0; }
    bool sawNothing() const noexcept { return begins == 0 && ends == 0 && changes == 0; }

    int begins = 0;
    int ends = 0;
    int changes = 0;
    int changesOutside = 0;

private:
    void parameterValueChanged (int, float) override
    {
        ++changes;
        changesOutside += begins > ends ? 0 : 1;
    }

    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};
