#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The toggle button of the glass look: a chip with an LED and a caption in capitals, or a
// round power dot. Clicking toggles it.
class LitButton : public juce::Button
{
public:
    static constexpr int captionStyle = 0;
    static constexpr int powerDotStyle = 1;

    // Named after the caption, or "enable" without one; any style but the power dot is a caption chip.
    LitButton (const juce::String& caption, int style);
    ~LitButton() override;

    // The LED on the silver ramp instead of the teal one.
    void setSilver (bool shouldBeSilver);
    bool isSilver() const noexcept { return silver; }

    const juce::String& getCaption() const noexcept { return caption; }
    int getStyle() const noexcept { return style; }

    // The width a caption chip wants: its caption in capitals plus the LED and margins.
    float getCaptionWidth() const;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool silver = false;
    juce::String caption;
    int style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LitButton)
};
