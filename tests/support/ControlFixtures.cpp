/*
 * Provides small processors with a fixed set of parameters for testing controls without the real
 * plug-in. Tests set and read plain values by parameter ID, and the macro variant also fills a
 * table of modulation slots.
 */
#include "support/ControlFixtures.h"

namespace
{
    // Covers the kinds a control may meet: a range with a unit in its text, a range around zero
    // with a default off centre, a choice and a switch.
    juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        const auto decibels = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float v, int) { return juce::String (v, 1) + " dB"; });

        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "fx.amount", 1 }, "Amount",
                                                                 juce::NormalisableRange<float> (0.0f, 10.0f, 0.1f), 0.0f, decibels));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "fx.offset", 1 }, "Offset",
                                                                 juce::NormalisableRange<float> (-1.0f, 1.0f, 0.01f), -0.5f));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "fx.mode", 1 }, "Mode",
                                                                  juce::StringArray { "One", "Two", "Three", "Four", "Five", "Six" }, 0));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "fx.on", 1 }, "On", false));
        return layout;
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout controlTestLayout()
{
    return makeLayout();
}

// The layout owns its parameters and can only be moved, so each processor needs a fresh one.
ControlTestProcessor::ControlTestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : state (*this, nullptr, "FIXTURE", std::move (layout))
{
}

juce::RangedAudioParameter& ControlTestProcessor::parameter (const juce::String& id) const
{
    auto* p = state.getParameter (id);
    jassert (p != nullptr);
    return *p;
}

void ControlTestProcessor::set (const juce::String& id, float value)
{
    auto& p = parameter (id);
    // The host side works in 0 to 1: 2.5 for fx.amount is sent as 0.25, and 3 for fx.mode as 0.6.
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// Returns the plain value, the counterpart of set. The ID must exist.
float ControlTestProcessor::get (const juce::String& id) const
{
    return state.getRawParameterValue (id)->load();
}

// Takes the first slot without a target; if none is free, nothing changes. Assigning the same ID
// twice uses two slots.
void MacroTestProcessor::assign (const juce::String& id, int macro, float amount)
{
    const auto& p = parameter (id);
    const auto& range = p.getNormalisableRange();

    for (auto& slot : slots)
    {
        if (slot.target == nullptr)
        {
            // Ordering the ends keeps the lower limit first even for a reversed range. The last
            // field is true for choices and switches, whose values move in whole steps.
            slot = { state.getRawParameterValue (id), amount, std::min (range.start, range.end),
                     std::max (range.start, range.end), macro,
                     dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr
                         || dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr };
            return;
        }
    }
}

void MacroTestProcessor::clearAssignments()
{
    // assign finds these slots free again by their null target.
    slots.fill (MacroSlot {});
}
