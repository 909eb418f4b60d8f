/*
 * Writes the frequency captions along the bottom of a graph. The caller supplies the mapping from
 * Hz to x, so the captions line up with that graph's own axis.
 */
#include "editor/panels/FrequencyAxisLabels.h"

#include "look/TextStyles.h"

namespace
{
    constexpr float kLabelFontSize = 11.0f;   // px
    constexpr float kLabelWidth = 40.0f;
    constexpr float kLabelHeight = 13.0f;
    constexpr float kLabelRise = 15.0f;       // the label box's top above the graph's bottom

    const juce::Colour kLabelColour (0xff949dab);
}

juce::String frequencyAxisLabel (int hz)
{
    // Integer division drops the remainder: 2000 becomes "2k", but 1500 would become "1k", so
    // captions from 1000 up suit whole thousands only.
    return hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k";
}

void drawFrequencyAxisLabels (juce::Graphics& g, juce::Rectangle<float> area,
                              const std::function<float (float)>& frequencyToX)
{
    g.setFont (getFont (TextStyles::axisLabel, kLabelFontSize));
    g.setColour (kLabelColour);

    for (const auto hz : frequencyAxisLabelHz)
    {
        const auto x = frequencyToX ((float) hz);
        g.drawText (frequencyAxisLabel (hz),
                    juce::Rectangle<float> (x - 0.5f * kLabelWidth, area.getBottom() - kLabelRise, kLabelWidth, kLabelHeight),
                    juce::Justification::centred, false);
    }
}
