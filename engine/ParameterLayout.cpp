/*
 * Builds the plug-in's parameter list by appending one section after another to a single vector,
 * then hands the finished list to the value tree state. Each section function names its IDs,
 * ranges and defaults, and passes them to small typed helpers that end in addFloat, addChoice or
 * addBoolParameter. The order of the calls, both between sections and within them, is the order
 * the host sees, so moving a line renumbers parameters. EQ bands differ in which parameters they
 * get, and the final count is checked against kNumParameters.
 */
#include "engine/ParameterLayout.h"

#include "engine/ModuleIndex.h"
#include "engine/ParameterIds.h"
#include "engine/ValueFormatters.h"

namespace
{
    // JUCE attaches this hint to each parameter ID, where Audio Unit builds use it in ordering
    // parameters; all parameters here share one value.
    constexpr int kVersionHint = 1;

    using TextFunction = juce::String (*) (float, int);

    // The real-unit range of a float parameter. A skew of 1 is linear, and a smaller one gives
    // more travel to the low end: position p maps to minimum + (maximum - minimum) * p^(1 / skew).
    // For 20 to 20000 with skew 0.25, the midpoint is 20 + 19980 * 0.0625, about 1269 Hz instead
    // of 10010 Hz.
    struct FloatSpec
    {
        float minimum, maximum, step, skew;
    };

    juce::ParameterID makeId (const juce::String& id) { return { id, kVersionHint }; }

    // The numeric helpers all end here. The default is in real units, not 0..1, and must lie
    // inside the range; a null text function leaves JUCE's own number formatting in place.
    void addFloat (ParameterList& list, const juce::String& id, const juce::String& name, FloatSpec range,
                   float defaultValue, const juce::String& label, TextFunction text)
    {
        auto attributes = juce::AudioParameterFloatAttributes().withLabel (label);

        // The attribute setters return a modified copy, so the result has to be assigned back.
        if (text != nullptr)
            attributes = attributes.withStringFromValueFunction (text);

        list.push_back (std::make_unique<juce::AudioParameterFloat> (
            makeId (id), name, juce::NormalisableRange<float> (range.minimum, range.maximum, range.step, range.skew),
            defaultValue, attributes));
    }

    // The raw value is the index into the choices, so inserting an entry in the middle changes
    // what a saved index means. Appending also shifts host automation, which is normalised: index
    // 3 of 6 choices is 0.6, but index 3 of 7 is 0.5.
    void addChoice (ParameterList& list, const juce::String& id, const juce::String& name,
                    const juce::StringArray& choices, int defaultIndex)
    {
        list.push_back (std::make_unique<juce::AudioParameterChoice> (makeId (id), name, choices, defaultIndex));
    }

    void addDecibels (ParameterList& list, const juce::String& id, const juce::String& name, FloatSpec range, float defaultValue)
    {
        addFloat (list, id, name, range, defaultValue, "dB", formatDecibels);
    }

    // The raw value is the percentage itself, so the neutral setting reads as 100 and not 1.0.
    // That differs from addUnitParameter, whose raw value runs from 0 to 1 although it is also
    // shown as a percentage.
    void addPercent (ParameterList& list, const juce::String& id, const juce::String& name, float defaultValue)
    {
        addFloat (list, id, name, { 0.0f, 200.0f, 1.0f, 1.0f }, defaultValue, "%", formatPercent);
    }

    void addFrequency (ParameterList& list, const juce::String& id, const juce::String& name, FloatSpec range, float defaultValue)
    {
        addFloat (list, id, name, range, defaultValue, "Hz", formatFrequency);
    }

    void addTime (ParameterList& list, const juce::String& id, const juce::String& name, FloatSpec range, float defaultValue)
    {
        addFloat (list, id, name, range, defaultValue, "ms", formatTime);
    }

    // Seven switches, one more than the six modules with a trim: the utility section has a switch
    // but no place in the module index.
    void addModuleSwitches (ParameterList& list)
    {
        addBoolParameter (list, "util.on", "Utility", true);
        addBoolParameter (list, "sat.on", "Saturation", true);
        addBoolParameter (list, "eq.on", "EQ", true);
        addBoolParameter (list, "flt.on", "Filter", true);
        addBoolParameter (list, "dyn.on", "Dynamics", true);
        addBoolParameter (list, "dly.on", "Delay", true);
        addBoolParameter (list, "rev.on", "Reverb", true);
    }

    void addUtility (ParameterList& list)
    {
        addDecibels (list, "util.gain", "Gain", { -60.0f, 60.0f, 0.1f, 1.0f }, 0.0f);
        addFloat (list, "util.balance", "Balance", { -1.0f, 1.0f, 0.01f, 1.0f }, 0.0f, {}, formatBalance);
        addPercent (list, "util.width", "Width", 100.0f);
        addBoolParameter (list, "util.bassMono", "Bass Mono", false);
        // With skew 0.35 the midpoint of the control is about 112 Hz, close to the default.
        addFrequency (list, "util.bassFreq", "Bass Mono Freq", { 50.0f, 500.0f, 1.0f, 0.35f }, 120.0f);
        addChoice (list, "util.channel", "Channel", { "Stereo", "Mono", "Side", "Left", "Right", "Swap" }, 0);
        addBoolParameter (list, "util.invertL", "Invert L", false);
        addBoolParameter (list, "util.invertR", "Invert R", false);
        addBoolParameter (list, "util.dcBlock", "DC Block", false);
        addBoolParameter (list, "util.mute", "Mute", false);
        // Index 1 makes "Post" the default position.
        addChoice (list, "util.prePost", "Utility Position", { "Pre", "Post" }, 1);
    }

    void addMasterMixAndBypass (ParameterList& list)
    {
        addUnitParameter (list, "main.mix", "Master Mix", 1.0f);
        addBoolParameter (list, "main.bypass", "Bypass", false);
    }

    // Uses the same ID function as the pointer lookup, so the index given to a module here is the
    // one it has there.
    void addTrims (ParameterList& list)
    {
        for (int module = 0; module < kNumModules; ++module)
            addDecibels (list, moduleTrimParamId (module), moduleShortName (module) + " Trim", { -12.0f, 12.0f, 0.1f, 1.0f }, 0.0f);
    }

    void addMacros (ParameterList& list)
    {
        // Macro numbers start at 1 in the ID and the name, while the pointer array starts at 0:
        // "macro.1" ends up in slot 0.
        for (int macro = 1; macro <= 4; ++macro)
            addUnitParameter (list, "macro." + juce::String (macro), "Macro " + juce::String (macro), 0.0f);
    }

    void addSaturation (ParameterList& list)
    {
        addChoice (list, "sat.mode", "Sat Mode",
                   { "Tape", "Tube", "Drive", "Fuzz", "Air", "Console", "Transformer", "Soft", "Hard" }, 0);
        addUnitParameter (list, "sat.drive", "Drive", 0.0f);
        addFloat (list, "sat.color", "Color", { -1.0f, 1.0f, 0.01f, 1.0f }, 0.0f, {}, formatTilt);
        addUnitParameter (list, "sat.mix", "Sat Mix", 1.0f);
    }

    // Adds only what the band's role supports, so the number of parameters varies: a bell gets
    // seven, a shelf or a cut four each. Over eight bands that is 4 * 7 + 2 * 4 + 2 * 4 = 44. An
    // ID left out here later resolves to a null pointer, so changing a condition also changes
    // which pointers a reader may dereference.
    void addEqBand (ParameterList& list, int band)
    {
        const auto name = "EQ " + eqBandShortLabel (band);

        addFrequency (list, eqBandFreqParamId (band), name + " Freq", { 20.0f, 20000.0f, 1.0f, 0.25f }, eqBandDefaultFrequency (band));

        if (eqBandHasGain (band))
            addDecibels (list, eqBandGainParamId (band), name + " Gain", { -18.0f, 18.0f, 0.1f, 1.0f }, 0.0f);

        // The midpoint of this skewed range is a Q of about 2.6, which leaves half the travel for
        // broad curves.
        if (eqBandHasQ (band))
            addFloat (list, eqBandQParamId (band), name + " Q", { 0.1f, 18.0f, 0.01f, 0.35f }, 1.0f, {}, nullptr);

        // Index 3 selects 24 dB/oct, the same for both cuts.
        if (eqBandHasSlope (band))
            addChoice (list, eqBandSlopeParamId (band), name + " Slope",
                       { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct" }, 3);

        addChoice (list, eqBandChannelParamId (band), name + " Channel", { "Stereo", "Mid", "Side", "Left", "Right" }, 0);

        // Dynamic controls follow the Q test, so bells have them and shelves and cuts do not. The
        // default range of 0 dB asks for no dynamic gain change.
        if (eqBandHasQ (band))
        {
            addDecibels (list, eqBandDynThresholdParamId (band), name + " Dyn Threshold", { -60.0f, 0.0f, 0.1f, 1.0f }, -30.0f);
            addDecibels (list, eqBandDynRangeParamId (band), name + " Dyn Range", { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f);
        }

        addBoolParameter (list, eqBandOnParamId (band), name + " On", false);
    }

    void addMasterGains (ParameterList& list)
    {
        addDecibels (list, "main.inGain", "In Gain", { -12.0f, 12.0f, 0.1f, 1.0f }, 0.0f);
        addDecibels (list, "main.outGain", "Out Gain", { -12.0f, 12.0f, 0.1f, 1.0f }, 0.0f);
    }

    void addFilter (ParameterList& list)
    {
        addChoice (list, "flt.mode", "Filter Mode", { "Clean", "DJ", "Ladder", "SVF", "MS-20", "SEM", "Comb" }, 0);
        // A bipolar control resting at its centre, with a finer step than the other -1..1
        // parameters: 0.001 gives 2000 steps end to end.
        addFloat (list, "flt.knob", "Filter", { -1.0f, 1.0f, 0.001f, 1.0f }, 0.0f, {}, formatFilterKnob);
        addFloat (list, "flt.reso", "Resonance", { 0.0f, 1.0f, 0.01f, 1.0f }, 0.0f, {}, formatUnitPercent);
        addUnitParameter (list, "flt.drive", "Filter Drive", 0.0f);
    }

    void addDynamics (ParameterList& list)
    {
        addChoice (list, "dyn.mode", "Dyn Mode", { "Drum", "Glue", "Vocal", "Multi" }, 1);
        addDecibels (list, "dyn.threshold", "Threshold", { -60.0f, 0.0f, 0.1f, 1.0f }, 0.0f);
        // Skew 0.5 squares the position, so the midpoint is 1 + 19 * 0.25 = 5.75 before snapping
        // to the 0.1 step.
        addFloat (list, "dyn.ratio", "Ratio", { 1.0f, 20.0f, 0.1f, 0.5f }, 4.0f, {}, formatRatio);
        addChoice (list, "dyn.glueRatio", "Glue Ratio", { "2:1", "4:1", "10:1" }, 1);
        addUnitParameter (list, "dyn.depth", "Multi Depth", 0.0f);
        // The two split ranges meet at 600 Hz, so the low split can equal the high one but not
        // pass it. Widening either range would lose that ordering.
        addFrequency (list, "dyn.mbLowHz", "Multi Low Split", { 30.0f, 600.0f, 1.0f, 0.4f }, 120.0f);
        addFrequency (list, "dyn.mbHighHz", "Multi High Split", { 600.0f, 12000.0f, 1.0f, 0.4f }, 2500.0f);
        addPercent (list, "dyn.mbUpLow", "Multi Low Up", 100.0f);
        addPercent (list, "dyn.mbUpMid", "Multi Mid Up", 100.0f);
        addPercent (list, "dyn.mbUpHigh", "Multi High Up", 100.0f);
        addPercent (list, "dyn.mbDnLow", "Multi Low Down", 100.0f);
        addPercent (list, "dyn.mbDnMid", "Multi Mid Down", 100.0f);
        addPercent (list, "dyn.mbDnHigh", "Multi High Down", 100.0f);
        addTime (list, "dyn.attack", "Attack", { 0.1f, 100.0f, 0.1f, 0.35f }, 30.0f);
        addTime (list, "dyn.release", "Release", { 10.0f, 1000.0f, 1.0f, 0.4f }, 300.0f);
        addDecibels (list, "dyn.knee", "Knee", { 0.0f, 24.0f, 0.1f, 1.0f }, 2.0f);
        addDecibels (list, "dyn.makeup", "Makeup", { -18.0f, 24.0f, 0.1f, 1.0f }, 0.0f);
        addUnitParameter (list, "dyn.mix", "Dyn Mix", 1.0f);
        addChoice (list, "dyn.stage", "Dyn Stage", { "Limiter", "Clipper" }, 0);
        addDecibels (list, "dyn.stageInput", "Stage Input", { 0.0f, 24.0f, 0.1f, 1.0f }, 0.0f);
        addDecibels (list, "dyn.ceiling", "Ceiling", { -24.0f, 0.0f, 0.1f, 1.0f }, -0.3f);
        addUnitParameter (list, "dyn.clipSoft", "Clip Softness", 0.35f);
        addTime (list, "dyn.limRelease", "Limiter Release", { 10.0f, 1000.0f, 1.0f, 0.4f }, 100.0f);
        addBoolParameter (list, "dyn.autoGain", "Auto Gain", false);
        addBoolParameter (list, "dyn.autoRelease", "Auto Release", true);
    }

    void addDelay (ParameterList& list)
    {
        addTime (list, "dly.time", "Delay Time", { 1.0f, 4000.0f, 1.0f, 0.35f }, 375.0f);
        // Index 10 is "1/8" in noteDivisionNames.
        addChoice (list, "dly.division", "Delay Division", noteDivisionNames(), 10);
        // The upper end stays below 1, the value at which a feedback loop would stop decaying.
        addFloat (list, "dly.feedback", "Feedback", { 0.0f, 0.95f, 0.01f, 1.0f }, 0.3f, {}, formatUnitPercent);
        // Delay and reverb default to a mix of 0 although their switches default to on, while
        // saturation and dynamics default to a full mix.
        addUnitParameter (list, "dly.mix", "Delay Mix", 0.0f);
        addFrequency (list, "dly.highCut", "Delay High Cut", { 500.0f, 20000.0f, 1.0f, 0.3f }, 8000.0f);
        addFrequency (list, "dly.lowCut", "Delay Low Cut", { 20.0f, 2000.0f, 1.0f, 0.3f }, 120.0f);
        addUnitParameter (list, "dly.duck", "Duck", 0.0f);
        addPercent (list, "dly.width", "Delay Width", 100.0f);
        addFloat (list, "dly.offset", "Stereo Offset", { -50.0f, 50.0f, 0.5f, 1.0f }, 0.0f, "ms", formatOffsetMs);
        addUnitParameter (list, "dly.diffusion", "Diffusion", 0.0f);
        addBoolParameter (list, "dly.sync", "Delay Sync", true);
        addBoolParameter (list, "dly.pingPong", "Ping-Pong", false);
    }

    void addReverb (ParameterList& list)
    {
        addChoice (list, "rev.type", "Reverb Type", { "Plate", "Room", "Hall" }, 0);
        addFloat (list, "rev.color", "Reverb Color", { -1.0f, 1.0f, 0.01f, 1.0f }, 0.0f, {}, nullptr);
        addFloat (list, "rev.diffuse", "Reverb Diffuse", { 0.0f, 2.0f, 0.01f, 1.0f }, 1.0f, {}, nullptr);
        addUnitParameter (list, "rev.size", "Reverb Size", 0.5f);
        addUnitParameter (list, "rev.decay", "Reverb Decay", 0.5f);
        addUnitParameter (list, "rev.damping", "Reverb Damping", 0.5f);
        addUnitParameter (list, "rev.width", "Reverb Width", 1.0f);
        addUnitParameter (list, "rev.mix", "Reverb Mix", 0.0f);
        addFloat (list, "rev.preDelay", "Pre-Delay", { 0.0f, 250.0f, 1.0f, 0.5f }, 0.0f, "ms", formatPlusMs);
        addFrequency (list, "rev.lowCut", "Reverb Low Cut", { 20.0f, 2000.0f, 1.0f, 0.3f }, 20.0f);
        addFrequency (list, "rev.highCut", "Reverb High Cut", { 500.0f, 20000.0f, 1.0f, 0.3f }, 20000.0f);
        addBoolParameter (list, "rev.freeze", "Freeze", false);
        addBoolParameter (list, "rev.pdSync", "Pre-Delay Sync", false);

        // Pre-delay offers just the first 14 divisions, "1/64T" to "1/4". Because it is a prefix
        // of the delay's list, the same index means the same note value in both, and 10 is again
        // "1/8".
        juce::StringArray preDelayDivisions;
        for (int i = 0; i < 14; ++i)
            preDelayDivisions.add (noteDivisionNames()[i]);

        addChoice (list, "rev.pdDiv", "Pre-Delay Division", preDelayDivisions, 10);
        addPercent (list, "rev.mod", "Reverb Mod", 100.0f);
        addPercent (list, "rev.density", "Reverb Density", 100.0f);
        addUnitParameter (list, "rev.shimmer", "Shimmer", 0.0f);
    }
}

// Declared in the header, which lets the section functions above call it before this definition.
void addUnitParameter (ParameterList& list, const juce::String& id, const juce::String& name, float defaultValue)
{
    addFloat (list, id, name, { 0.0f, 1.0f, 0.01f, 1.0f }, defaultValue, {}, formatUnitPercent);
}

// Its raw value is a float like the others, 0 for off and 1 for on.
void addBoolParameter (ParameterList& list, const juce::String& id, const juce::String& name, bool defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (makeId (id), name, defaultValue));
}

// The array is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order defines the indices stored by both division parameters; reordering it would
// change the meaning of saved states.
const juce::StringArray& noteDivisionNames()
{
    static const juce::StringArray names { "1/64T", "1/64", "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16", "1/8T",
                                           "1/16D", "1/8", "1/4T", "1/8D", "1/4", "1/2T", "1/4D", "1/2", "1/2D" };
    return names;
}

// The section order is part of the host-visible contract. By section the counts are 7 + 11 + 2 + 6
// + 4 + 4 + 44 + 2 + 4 + 25 + 12 + 17 = 138.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    ParameterList list;
    list.reserve (kNumParameters);

    addModuleSwitches (list);
    addUtility (list);
    addMasterMixAndBypass (list);
    addTrims (list);
    addMacros (list);
    addSaturation (list);

    for (int band = 0; band < kNumEqBands; ++band)
        addEqBand (list, band);

    addMasterGains (list);
    addFilter (list);
    addDynamics (list);
    addDelay (list);
    addReverb (list);

    // Checked in debug builds alone; adding or removing a parameter means updating kNumParameters
    // too.
    jassert ((int) list.size() == kNumParameters);
    // The layout moves the owning pointers out of the list, so the list holds nulls afterwards and
    // must not be used again.
    return { list.begin(), list.end() };
}
