#pragma once

#include "dsp/ReverbModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The reverb panel's "Tail" view: a small picture of the space (plate, room or hall) over a
// sketch of the first 600 ms of the response, drawn with the reverb module's own voicing,
// geometry and decay law. A type change cross-fades the old picture into the new one.
class ReverbVisual : public juce::Component
{
public:
    static constexpr float sketchMs = 600.0f;
    static constexpr float morphStep = 0.12f; // per refresh: a type change fades over nine

    ReverbVisual();
    ~ReverbVisual() override;

    // Repaints when the type, the on state or a setting the drawing shows changed, and
    // on every step of a cross-fade.
    void update (const ReverbSettings& s, bool on);

    void paint (juce::Graphics& g) override;

    void drawSpaceDiagram (juce::Graphics& g, juce::Rectangle<float> area, int type, float alpha);
    void drawResponse (juce::Graphics& g, juce::Rectangle<float> area, int type, float alpha);

    juce::Colour accentColour { 0xff2ad6c6 };
    ReverbSettings settings;
    int previousType = 0;
    float morph = 1.0f; // 0..1 of the fade from previousType to settings.type
    bool moduleOn = true;

private:
    juce::Colour ink (float alpha) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbVisual)
};

// "Plate", "Room" or "Hall" for a type limited to 0..2.
juce::String reverbTypeName (int type);

// round(255 x alpha) as a byte, 0 at or below 0 and 255 at or above 1.
juce::uint8 alphaByte (float alpha) noexcept;
