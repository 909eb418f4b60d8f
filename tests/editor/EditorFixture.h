#pragma once

#include "editor/QuorvAudioProcessorEditor.h"
#include "engine/QuorvAudioProcessor.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryConfigHome.h"

#include <memory>

// A real processor in a temporary configuration folder, without the window's start-up
// variables, and the window open on it.
struct EditorFixture
{
    EditorFixture() { open(); }

    void open() { editor = std::make_unique<QuorvAudioProcessorEditor> (processor); }
    void close() { editor.reset(); }
    void tick() { editor->timerCallback(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    // In the parameter's own units, as a host would set it.
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float get (const juce::String& id) { return processor.getParameterValue (id); }

    // A user preset file holding the current state with one parameter changed, the live
    // value left as it was.
    void writeUserPreset (const juce::String& name, const juce::String& id = "sat.drive", float value = 0.0f)
    {
        const auto before = get (id);
        set (id, value);
        auto xml = processor.createStateTree().createXml();
        set (id, before);
        home.presetFolder().getChildFile (name + ".xml").replaceWithText (xml->toString());
    }

    TemporaryConfigHome home;
    ScopedEnvironment noScale { "KELVO_UI_SCALE", nullptr };
    ScopedEnvironment noSize { "KELVO_UI_SIZE", nullptr };
    ScopedEnvironment noMacroMap { "QV_MACROMAP", nullptr };
    ScopedEnvironment noAdvanced { "QV_ADVANCED", nullptr };
    QuorvAudioProcessor processor;
    std::unique_ptr<QuorvAudioProcessorEditor> editor;
};
