#pragma once

#include "engine/MacroSlot.h"
#include "engine/ModuleIndex.h"
#include "engine/ModuleTap.h"
#include "engine/ParameterPointers.h"

#include "dsp/DelayModule.h"
#include "dsp/DryPath.h"
#include "dsp/DynamicsModule.h"
#include "dsp/EqModule.h"
#include "dsp/FilterModule.h"
#include "dsp/LevelAnalyser.h"
#include "dsp/ReverbModule.h"
#include "dsp/SampleDelay.h"
#include "dsp/SaturationModule.h"
#include "dsp/UtilityModule.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <utility>
#include <vector>

struct ParameterReader;

// The root object of both deliverables: parameters, the module chain around the DSP
// modules, and the fields the editor polls.
class QuorvAudioProcessor : public juce::AudioProcessor,
                            public MacroHost,
                            private juce::Timer
{
public:
    QuorvAudioProcessor();
    ~QuorvAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using AudioProcessor::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // MacroHost
    const MacroSlot* getMacroSlots() const override;
    float getMacroValue (int index) const override;

    // The chain order decoded from moduleRoute.
    ModuleOrder getModuleOrder() const;

    // Samples of look-ahead while the dynamics module runs its limiter, else 0.
    // Called by prepare, which never runs alongside a block.
    int computeLatencySamples();

    // Message-thread lookups by parameter ID; an unknown ID gives a neutral result.
    std::atomic<float>* getRawParameterPointer (const juce::String& id) const;
    float getParameterValue (const juce::String& id) const;
    float getParameterSpan (const juce::String& id) const;
    juce::String getParameterValueText (const juce::String& id, float value) const;
    juce::String getParameterDisplayName (const juce::String& id) const;
    float getValueWithOffset (const juce::String& id, float offset) const;
    bool isDiscreteParameter (const juce::String& id) const;

    // Macros: names and assignments live in the state's "MACROS" tree (message thread).
    juce::ValueTree getMacrosTree (bool create);
    juce::String getMacroName (int index) const;
    void setMacroName (int index, const juce::String& name);
    juce::StringArray getMappableParameterIds() const;
    float getDefaultMappingAmount (const juce::String& id) const;
    void addMacroMapping (int macro, const juce::String& id);
    int getNumMacroMappings (int macro) const;
    std::pair<juce::String, float> getMacroMapping (int macro, int k) const;
    void removeMacroMapping (int macro, int k);
    void setMacroMappingAmount (int macro, int k, float amount);
    void createDefaultMacros();
    void applyPresetMacro (const juce::String& macroName, const std::vector<std::pair<juce::String, float>>& assignments);

    // Builds the assignment table from the "MACROS" tree and publishes it to the audio thread.
    void rebuildMacroSlots();

    // State: the live tree stamped with editor size, route and schema; restored with migration.
    juce::ValueTree createStateTree();
    void applyStateTree (const juce::ValueTree& tree);
    void loadRouteFromState();

    // A/B comparison slots (message thread).
    void selectSlot (int slot);
    void copyStateToOtherSlot();
    void resetToUnprocessed();

    juce::AudioProcessorValueTreeState parameters;

    // Held while the state tree is copied or changed outside the parameter tree's own updates:
    // hosts save the state from threads of their own while the message thread edits macros,
    // the preset name or the whole state. The audio thread never takes it.
    juce::CriticalSection stateLock;

    std::atomic<int> editorWidth { 1440 }, editorHeight { 940 };

    UtilityModule utility;
    SaturationModule saturation;
    EqModule eq;
    FilterModule filter;
    DynamicsModule dynamics;
    DelayModule delay;
    ReverbModule reverb;

    DryPath dryPath;
    LevelAnalyser inputAnalyser, outputAnalyser;

    // Read by the editor while the audio side may be preparing.
    std::atomic<double> currentSampleRate { 48000.0 };

    std::atomic<int> pendingLatency { 0 };
    std::atomic<double> tailSeconds { 0.0 };

    ModuleTap moduleTaps[kNumModules];
    std::atomic<float> moduleOutputPeaks[kNumModules] {};

    std::atomic<int> soloModule { -1 };
    std::atomic<bool> deltaMonitoring { false };

    juce::ValueTree abSlots[2];
    int currentSlot = 0;

    std::atomic<RouteWord> moduleRoute { kDefaultRouteWord };

private:
    struct ChainContext;

    void timerCallback() override;
    void replaceLiveState (juce::ValueTree newState);
    void applyStartupSettings();

    void processSubBlock (juce::AudioBuffer<float>& buffer);
    bool processInputStage (juce::AudioBuffer<float>& buffer, const ParameterReader& read);
    void processChain (juce::AudioBuffer<float>& buffer, const ChainContext& context);
    void processModule (int module, juce::AudioBuffer<float>& buffer, const ChainContext& context);
    void runModule (int module, juce::AudioBuffer<float>& buffer, const ChainContext& context);
    void refillDynamicsLookahead (int numChannels, const ChainContext& context);
    void applyModuleTrim (int module, juce::AudioBuffer<float>& buffer, const ParameterReader& read);
    void resetIdleModule (int module);
    void processOutputStage (juce::AudioBuffer<float>& buffer, const ChainContext& context);
    void fadeModuleOutput (int module, juce::AudioBuffer<float>& buffer, int numChannels, float target, float step);
    int latencyForSettings (bool dynamicsOn, int stage) const;

    const ParameterPointers pointers;
    juce::AudioProcessorParameter* const bypassParameter;

    bool hostBypassed = false;
    double hostBpm = 0.0;
    int preparedBlockSize = 0;
    float moduleGains[kNumModules] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    juce::AudioBuffer<float> crossfadeBuffer;

    // Holds the chain as late as the limiter's look-ahead while dynamics is faded out by solo,
    // and the input it missed, run through it as it fades back in.
    SampleDelay soloLatencyDelay;
    juce::AudioBuffer<float> dynamicsHistory;
    bool soloDelayFed = false;

    MacroSlotTable macroSlots;
    float macroValues[kNumMacros] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvAudioProcessor)
};
