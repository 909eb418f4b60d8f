#pragma once

#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/GlassSegments.h"
#include "look/Knob.h"
#include "look/LitSwitch.h"
#include "look/PillSelector.h"

#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

// Checks that a panel's controls are bound to the parameters they name, both ways, and carry
// the texts they are given; each takes one row of a panel's table of controls. The selectors'
// macro marks are checked through the processor's own mappings.
namespace bindingtest
{
    struct KnobCase
    {
        Knob& knob;
        const char* id;
        const char* label;
        bool bipolar;
        const char* tooltip;
    };

    struct SwitchCase
    {
        LitSwitch& button;
        const char* id;
        const char* caption;
        const char* tooltip;
    };

    struct PillCase
    {
        PillSelector& pills;
        const char* id;
        juce::StringArray labels;
        const char* tooltip;
    };

    // The last mapping of a macro: where a new one is appended, after the default macros' own.
    inline std::pair<juce::String, float> newestMacroMapping (QuorvAudioProcessor& processor, int macro)
    {
        return processor.getMacroMapping (macro, processor.getNumMacroMappings (macro) - 1);
    }

    // Two positions of the parameter reach the slider, and a slider move reaches the parameter:
    // a knob bound to any other parameter misses at least one of them.
    inline void expectKnobBound (juce::AudioProcessorValueTreeState& state, juce::Component& panel, const KnobCase& k)
    {
        EXPECT_EQ (k.knob.getParentComponent(), &panel) << k.id;
        EXPECT_EQ (k.knob.getLabel(), k.label) << k.id;
        EXPECT_EQ ((bool) k.knob.slider.getProperties()[ComponentKeys::bipolar], k.bipolar) << k.id;
        EXPECT_EQ (k.knob.getTooltip(), k.tooltip) << k.id;

        auto* parameter = state.getParameter (k.id);
        ASSERT_NE (parameter, nullptr) << k.id;
        const auto& range = parameter->getNormalisableRange();
        const auto tolerance = 1.0e-4 * (double) (range.end - range.start);

        for (const auto proportion : { 0.1f, 0.9f })
        {
            parameter->setValueNotifyingHost (proportion);
            EXPECT_NEAR (k.knob.slider.getValue(), (double) parameter->convertFrom0to1 (proportion), tolerance)
                << k.id << " at " << proportion;
        }

        const auto moved = parameter->convertFrom0to1 (0.6f);
        k.knob.slider.setValue ((double) moved, juce::sendNotificationSync);
        EXPECT_NEAR ((double) state.getRawParameterValue (k.id)->load(), (double) moved, tolerance) << k.id;
    }

    inline void expectSwitchBound (juce::AudioProcessorValueTreeState& state, juce::Component& panel, const SwitchCase& s)
    {
        EXPECT_EQ (s.button.getParentComponent(), &panel) << s.id;
        EXPECT_EQ (s.button.getCaption(), s.caption) << s.id;
        EXPECT_EQ (s.button.getTooltip(), s.tooltip) << s.id;

        auto* found = state.getParameter (s.id);
        ASSERT_NE (found, nullptr) << s.id;
        auto& parameter = *found;

        for (const auto on : { true, false, true })
        {
            parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
            EXPECT_EQ (s.button.getToggleState(), on) << s.id;
        }

        s.button.setToggleState (false, juce::sendNotificationSync);
        EXPECT_LT (parameter.getValue(), 0.5f) << s.id;
    }

    // The panel must be shown in the window at its origin; a click on cell k sets the choice k.
    inline void expectPillsBound (juce::AudioProcessorValueTreeState& state, juce::Component& panel, HeadlessWindow& window,
                                  const PillCase& p)
    {
        auto& segments = p.pills.getSegments();
        EXPECT_EQ (p.pills.getParentComponent(), &panel) << p.id;
        EXPECT_EQ (segments.labels, p.labels) << p.id;
        EXPECT_EQ (segments.getTooltip(), p.tooltip) << p.id;

        auto* found = state.getParameter (p.id);
        ASSERT_NE (found, nullptr) << p.id;
        auto& parameter = *found;
        const auto choice = [&] { return juce::roundToInt (state.getRawParameterValue (p.id)->load()); };

        for (int k = 0; k < p.labels.size(); ++k)
        {
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) k));
            EXPECT_EQ (segments.selected, k) << p.id;
        }

        for (int k = p.labels.size() - 1; k >= 0; --k)
        {
            const auto other = k == 0 ? 1 : 0;
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) other));

            const auto cell = segmentCellBounds (segments.getLocalBounds().toFloat(), p.labels.size(),
                                                 segments.getColumns(), k);
            window.click (panel.getLocalPoint (&segments, cell.getCentre()));
            EXPECT_EQ (choice(), k) << p.id << " cell " << k;
        }
    }
}
