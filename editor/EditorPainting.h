#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's dark backdrop: a near-black fill under a wide glow whose centre sits above
// the top edge, so that only its lower half shows.
void drawEditorBackdrop (juce::Graphics& g, juce::Rectangle<float> area);

// The glass plate behind the header and the chain bar.
void drawHeaderBar (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// The sample-rate readout: whole kilohertz and " kHz"; a rate that is not a positive number
// reads as 48 kHz, the rate the modules run at then.
juce::String sampleRateText (double sampleRate);

// A master slider's readout: its parameter's text for the current value, with a plus sign in
// front for the trims unless the text starts with a minus.
juce::String masterReadoutText (juce::Slider& slider, bool signedTrim);
