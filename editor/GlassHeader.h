#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header's own buttons: the chevrons that step through the presets and the field that
// shows the current preset and opens the preset menu.
namespace GlassHeader
{
    class ChevronButton : public juce::Button
    {
    public:
        // -1 points left (previous preset), +1 right (next preset).
        explicit ChevronButton (int direction);
        ~ChevronButton() override;

        const int direction;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChevronButton)
    };

    class PresetField : public juce::Button
    {
    public:
        explicit PresetField (const juce::String& name);
        ~PresetField() override;

        // Written by the editor's header refresh; the tag is "User" or "Factory".
        juce::String displayName;
        juce::String displayTag;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetField)
    };
}
