#pragma once

#include "engine/MacroSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One parameter of each kind:
// "fx.amount" 0..10 in steps of 0.1 (text "7.0 dB"), default 0;
// "fx.offset" -1..1 in steps of 0.01, default -0.5 (a bipolar knob's neutral at 0.25);
// "fx.mode" a choice of six, "One" to "Six", default "One";
// "fx.on" a switch, default off.
juce::AudioProcessorValueTreeState::ParameterLayout controlTestLayout();

// A small processor for the controls' tests, with the parameters above or those of a given layout.
class ControlTestProcessor : public juce::AudioProcessor
{
public:
    explicit ControlTestProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout = controlTestLayout());

    void set (const juce::String& id, float value); // in the parameter's own units, as a host would
    float get (const juce::String& id) const;
    juce::RangedAudioParameter& parameter (const juce::String& id) const;

    const juce::String getName() const override { return "ControlTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

// The same processor offering the macro interface, with a table and macro values the test sets.
class MacroTestProcessor : public ControlTestProcessor,
                           public MacroHost
{
public:
    // Appends a slot as the engine's rebuild would fill it.
    void assign (const juce::String& id, int macro, float amount);
    void clearAssignments();
    void setMacro (int index, float value) { macroValues[index] = value; }

    const MacroSlot* getMacroSlots() const override { return slots.data(); }
    float getMacroValue (int index) const override { return macroValues[juce::jlimit (0, kNumMacros - 1, index)]; }

private:
    MacroSlotArray slots {};
    float macroValues[kNumMacros] {};
};
