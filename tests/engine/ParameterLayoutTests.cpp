/*
 * Pins the processor's published parameters against a hand-written table of ids, names, kinds,
 * ranges, defaults and display texts. The fixture's tests walk that table and look up the matching
 * parameter, by position where order matters and by id elsewhere. Another test hashes the ids to
 * show that no two share a VST3 number. The last one needs no processor and checks the free
 * functions that build ids and describe the EQ bands. A deliberate parameter change has to be made
 * in the table as well.
 */
#include "engine/ParameterIds.h"
#include "engine/ParameterLayout.h"
#include "engine/QuorvAudioProcessor.h"
#include "engine/ValueFormatters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    // Selects the parameter class a row must have, and whether its range and choice fields mean
    // anything.
    enum class Kind { real, choice, boolean };

    // One row of the table. Rows are brace-initialised by position, so moving or inserting a field
    // here shifts the meaning of every row below.
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        // Only real rows have their range and text rule checked, and only choice rows have their
        // choices checked.
        Kind kind;
        // The first four stay 0 in boolean and choice rows and are not read there. The default is
        // in the parameter's own units: dB or Hz for a real one, the index for a choice, 0 or 1
        // for a switch. So "dly.division" with 10 starts at "1/8".
        float minimum, maximum, step, skew, defaultValue;
        // The unit the parameter reports to the host separately from its text; it is empty where
        // there is none.
        const char* label;
        const char* textRule;       // empty: the framework's own text
        // In index order. A choice parameter's value is its index, so swapping two entries would
        // change what a stored value selects even though the count stays the same.
        std::vector<const char*> choices;
    };

    // The published parameter set, in declaration order. Changing any row breaks hosts'
    // saved automation and projects.
    const std::vector<ExpectedParameter> expectedParameters {
    { "util.on", "Utility", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "sat.on", "Saturation", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "eq.on", "EQ", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "flt.on", "Filter", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "dyn.on", "Dynamics", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "dly.on", "Delay", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "rev.on", "Reverb", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "util.gain", "Gain", Kind::real, -60, 60, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "util.balance", "Balance", Kind::real, -1, 1, 0.01, 1, 0, "", "formatBalance", {} },
    { "util.width", "Width", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "util.bassMono", "Bass Mono", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "util.bassFreq", "Bass Mono Freq", Kind::real, 50, 500, 1, 0.35, 120, "Hz", "formatFrequency", {} },
    { "util.channel", "Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mono", "Side", "Left", "Right", "Swap"} },
    { "util.invertL", "Invert L", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "util.invertR", "Invert R", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "util.dcBlock", "DC Block", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "util.mute", "Mute", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "util.prePost", "Utility Position", Kind::choice, 0, 0, 0, 0, 1, "", "", {"Pre", "Post"} },
    { "main.mix", "Master Mix", Kind::real, 0, 1, 0.01, 1, 1, "", "formatUnitPercent", {} },
    { "main.bypass", "Bypass", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "sat.trim", "HEAT Trim", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.trim", "SCULPT Trim", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "flt.trim", "SWEEP Trim", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "dyn.trim", "PRESS Trim", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "dly.trim", "RELAY Trim", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "rev.trim", "SPACE Trim", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "macro.1", "Macro 1", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "macro.2", "Macro 2", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "macro.3", "Macro 3", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "macro.4", "Macro 4", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "sat.mode", "Sat Mode", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Tape", "Tube", "Drive", "Fuzz", "Air", "Console", "Transformer", "Soft", "Hard"} },
    { "sat.drive", "Drive", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "sat.color", "Color", Kind::real, -1, 1, 0.01, 1, 0, "", "formatTilt", {} },
    { "sat.mix", "Sat Mix", Kind::real, 0, 1, 0.01, 1, 1, "", "formatUnitPercent", {} },
    { "eq.band0.freq", "EQ LC Freq", Kind::real, 20, 20000, 1, 0.25, 20, "Hz", "formatFrequency", {} },
    { "eq.band0.slope", "EQ LC Slope", Kind::choice, 0, 0, 0, 0, 3, "", "", {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"} },
    { "eq.band0.chan", "EQ LC Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band0.active", "EQ LC On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "eq.band1.freq", "EQ LS Freq", Kind::real, 20, 20000, 1, 0.25, 90, "Hz", "formatFrequency", {} },
    { "eq.band1.gain", "EQ LS Gain", Kind::real, -18, 18, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band1.chan", "EQ LS Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band1.active", "EQ LS On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "eq.band2.freq", "EQ 1 Freq", Kind::real, 20, 20000, 1, 0.25, 250, "Hz", "formatFrequency", {} },
    { "eq.band2.gain", "EQ 1 Gain", Kind::real, -18, 18, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band2.q", "EQ 1 Q", Kind::real, 0.1, 18, 0.01, 0.35, 1, "", "", {} },
    { "eq.band2.chan", "EQ 1 Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band2.dynThr", "EQ 1 Dyn Threshold", Kind::real, -60, 0, 0.1, 1, -30, "dB", "formatDecibels", {} },
    { "eq.band2.dynRange", "EQ 1 Dyn Range", Kind::real, -24, 24, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band2.active", "EQ 1 On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "eq.band3.freq", "EQ 2 Freq", Kind::real, 20, 20000, 1, 0.25, 1000, "Hz", "formatFrequency", {} },
    { "eq.band3.gain", "EQ 2 Gain", Kind::real, -18, 18, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band3.q", "EQ 2 Q", Kind::real, 0.1, 18, 0.01, 0.35, 1, "", "", {} },
    { "eq.band3.chan", "EQ 2 Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band3.dynThr", "EQ 2 Dyn Threshold", Kind::real, -60, 0, 0.1, 1, -30, "dB", "formatDecibels", {} },
    { "eq.band3.dynRange", "EQ 2 Dyn Range", Kind::real, -24, 24, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band3.active", "EQ 2 On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "eq.band4.freq", "EQ 3 Freq", Kind::real, 20, 20000, 1, 0.25, 3500, "Hz", "formatFrequency", {} },
    { "eq.band4.gain", "EQ 3 Gain", Kind::real, -18, 18, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band4.q", "EQ 3 Q", Kind::real, 0.1, 18, 0.01, 0.35, 1, "", "", {} },
    { "eq.band4.chan", "EQ 3 Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band4.dynThr", "EQ 3 Dyn Threshold", Kind::real, -60, 0, 0.1, 1, -30, "dB", "formatDecibels", {} },
    { "eq.band4.dynRange", "EQ 3 Dyn Range", Kind::real, -24, 24, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band4.active", "EQ 3 On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "eq.band5.freq", "EQ 4 Freq", Kind::real, 20, 20000, 1, 0.25, 8000, "Hz", "formatFrequency", {} },
    { "eq.band5.gain", "EQ 4 Gain", Kind::real, -18, 18, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band5.q", "EQ 4 Q", Kind::real, 0.1, 18, 0.01, 0.35, 1, "", "", {} },
    { "eq.band5.chan", "EQ 4 Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band5.dynThr", "EQ 4 Dyn Threshold", Kind::real, -60, 0, 0.1, 1, -30, "dB", "formatDecibels", {} },
    { "eq.band5.dynRange", "EQ 4 Dyn Range", Kind::real, -24, 24, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band5.active", "EQ 4 On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "eq.band6.freq", "EQ HS Freq", Kind::real, 20, 20000, 1, 0.25, 12000, "Hz", "formatFrequency", {} },
    { "eq.band6.gain", "EQ HS Gain", Kind::real, -18, 18, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "eq.band6.chan", "EQ HS Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band6.active", "EQ HS On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "eq.band7.freq", "EQ HC Freq", Kind::real, 20, 20000, 1, 0.25, 20000, "Hz", "formatFrequency", {} },
    { "eq.band7.slope", "EQ HC Slope", Kind::choice, 0, 0, 0, 0, 3, "", "", {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"} },
    { "eq.band7.chan", "EQ HC Channel", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Stereo", "Mid", "Side", "Left", "Right"} },
    { "eq.band7.active", "EQ HC On", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "main.inGain", "In Gain", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "main.outGain", "Out Gain", Kind::real, -12, 12, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "flt.mode", "Filter Mode", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Clean", "DJ", "Ladder", "SVF", "MS-20", "SEM", "Comb"} },
    { "flt.knob", "Filter", Kind::real, -1, 1, 0.001, 1, 0, "", "formatFilterKnob", {} },
    { "flt.reso", "Resonance", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "flt.drive", "Filter Drive", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "dyn.mode", "Dyn Mode", Kind::choice, 0, 0, 0, 0, 1, "", "", {"Drum", "Glue", "Vocal", "Multi"} },
    { "dyn.threshold", "Threshold", Kind::real, -60, 0, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "dyn.ratio", "Ratio", Kind::real, 1, 20, 0.1, 0.5, 4, "", "formatRatio", {} },
    { "dyn.glueRatio", "Glue Ratio", Kind::choice, 0, 0, 0, 0, 1, "", "", {"2:1", "4:1", "10:1"} },
    { "dyn.depth", "Multi Depth", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "dyn.mbLowHz", "Multi Low Split", Kind::real, 30, 600, 1, 0.4, 120, "Hz", "formatFrequency", {} },
    { "dyn.mbHighHz", "Multi High Split", Kind::real, 600, 12000, 1, 0.4, 2500, "Hz", "formatFrequency", {} },
    { "dyn.mbUpLow", "Multi Low Up", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "dyn.mbUpMid", "Multi Mid Up", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "dyn.mbUpHigh", "Multi High Up", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "dyn.mbDnLow", "Multi Low Down", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "dyn.mbDnMid", "Multi Mid Down", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "dyn.mbDnHigh", "Multi High Down", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "dyn.attack", "Attack", Kind::real, 0.1, 100, 0.1, 0.35, 30, "ms", "formatTime", {} },
    { "dyn.release", "Release", Kind::real, 10, 1000, 1, 0.4, 300, "ms", "formatTime", {} },
    { "dyn.knee", "Knee", Kind::real, 0, 24, 0.1, 1, 2, "dB", "formatDecibels", {} },
    { "dyn.makeup", "Makeup", Kind::real, -18, 24, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "dyn.mix", "Dyn Mix", Kind::real, 0, 1, 0.01, 1, 1, "", "formatUnitPercent", {} },
    { "dyn.stage", "Dyn Stage", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Limiter", "Clipper"} },
    { "dyn.stageInput", "Stage Input", Kind::real, 0, 24, 0.1, 1, 0, "dB", "formatDecibels", {} },
    { "dyn.ceiling", "Ceiling", Kind::real, -24, 0, 0.1, 1, -0.3, "dB", "formatDecibels", {} },
    { "dyn.clipSoft", "Clip Softness", Kind::real, 0, 1, 0.01, 1, 0.35, "", "formatUnitPercent", {} },
    { "dyn.limRelease", "Limiter Release", Kind::real, 10, 1000, 1, 0.4, 100, "ms", "formatTime", {} },
    { "dyn.autoGain", "Auto Gain", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "dyn.autoRelease", "Auto Release", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "dly.time", "Delay Time", Kind::real, 1, 4000, 1, 0.35, 375, "ms", "formatTime", {} },
    { "dly.division", "Delay Division", Kind::choice, 0, 0, 0, 0, 10, "", "", {"1/64T", "1/64", "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4", "1/2T", "1/4D", "1/2", "1/2D"} },
    { "dly.feedback", "Feedback", Kind::real, 0, 0.95, 0.01, 1, 0.3, "", "formatUnitPercent", {} },
    { "dly.mix", "Delay Mix", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "dly.highCut", "Delay High Cut", Kind::real, 500, 20000, 1, 0.3, 8000, "Hz", "formatFrequency", {} },
    { "dly.lowCut", "Delay Low Cut", Kind::real, 20, 2000, 1, 0.3, 120, "Hz", "formatFrequency", {} },
    { "dly.duck", "Duck", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "dly.width", "Delay Width", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "dly.offset", "Stereo Offset", Kind::real, -50, 50, 0.5, 1, 0, "ms", "formatOffsetMs", {} },
    { "dly.diffusion", "Diffusion", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "dly.sync", "Delay Sync", Kind::boolean, 0, 0, 0, 0, 1, "", "", {} },
    { "dly.pingPong", "Ping-Pong", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "rev.type", "Reverb Type", Kind::choice, 0, 0, 0, 0, 0, "", "", {"Plate", "Room", "Hall"} },
    { "rev.color", "Reverb Color", Kind::real, -1, 1, 0.01, 1, 0, "", "", {} },
    { "rev.diffuse", "Reverb Diffuse", Kind::real, 0, 2, 0.01, 1, 1, "", "", {} },
    { "rev.size", "Reverb Size", Kind::real, 0, 1, 0.01, 1, 0.5, "", "formatUnitPercent", {} },
    { "rev.decay", "Reverb Decay", Kind::real, 0, 1, 0.01, 1, 0.5, "", "formatUnitPercent", {} },
    { "rev.damping", "Reverb Damping", Kind::real, 0, 1, 0.01, 1, 0.5, "", "formatUnitPercent", {} },
    { "rev.width", "Reverb Width", Kind::real, 0, 1, 0.01, 1, 1, "", "formatUnitPercent", {} },
    { "rev.mix", "Reverb Mix", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    { "rev.preDelay", "Pre-Delay", Kind::real, 0, 250, 1, 0.5, 0, "ms", "formatPlusMs", {} },
    { "rev.lowCut", "Reverb Low Cut", Kind::real, 20, 2000, 1, 0.3, 20, "Hz", "formatFrequency", {} },
    { "rev.highCut", "Reverb High Cut", Kind::real, 500, 20000, 1, 0.3, 20000, "Hz", "formatFrequency", {} },
    { "rev.freeze", "Freeze", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "rev.pdSync", "Pre-Delay Sync", Kind::boolean, 0, 0, 0, 0, 0, "", "", {} },
    { "rev.pdDiv", "Pre-Delay Division", Kind::choice, 0, 0, 0, 0, 10, "", "", {"1/64T", "1/64", "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4"} },
    { "rev.mod", "Reverb Mod", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "rev.density", "Reverb Density", Kind::real, 0, 200, 1, 1, 100, "%", "formatPercent", {} },
    { "rev.shimmer", "Shimmer", Kind::real, 0, 1, 0.01, 1, 0, "", "formatUnitPercent", {} },
    };

    using TextRule = juce::String (*) (float, int);

    // Turns the rule names of the table into the functions themselves. Every non-empty textRule
    // needs an entry here, and each function takes the value in the parameter's own units plus a
    // maximum text length.
    const std::map<juce::String, TextRule> textRules {
        { "formatDecibels", formatDecibels }, { "formatPercent", formatPercent },
        { "formatUnitPercent", formatUnitPercent }, { "formatRatio", formatRatio },
        { "formatFrequency", formatFrequency }, { "formatTime", formatTime },
        { "formatPlusMs", formatPlusMs }, { "formatOffsetMs", formatOffsetMs },
        { "formatBalance", formatBalance }, { "formatTilt", formatTilt },
        { "formatFilterKnob", formatFilterKnob },
    };

    // The framework's VST3 parameter ID: h = 31 h + c over the code points, bit 31 cleared.
    uint32_t vst3ParameterHash (const juce::String& id)
    {
        // Unsigned on purpose: long ids overflow 32 bits, and unsigned arithmetic wraps in a
        // defined way, which the hash relies on.
        uint32_t h = 0;

        // The pointer moves inside the body, since getAndAdvance returns the current code point
        // and steps past it. An empty id skips the loop and hashes to 0.
        for (auto p = id.getCharPointer(); ! p.isEmpty();)
            h = 31u * h + (uint32_t) p.getAndAdvance();

        // VST3 reserves parameter numbers with the top bit set for the host, so a plug-in's own
        // must stay below 2^31.
        return h & 0x7fffffffu;
    }

    // GoogleTest builds a new fixture for each test, so every test starts from a processor whose
    // parameters nobody has moved. The default checks depend on that.
    class ParameterLayoutTest : public ::testing::Test
    {
    protected:
        QuorvAudioProcessor processor;
    };
}

// Compares by position, because the order is part of what hosts see. A parameter inserted in the
// middle fails at its own row and at the rows it pushes down.
TEST_F (ParameterLayoutTest, PublishesEveryParameterInOrderWithItsIdNameAndKind)
{
    const auto& published = processor.getParameters();
    // Has to be an assert: the loop below indexes the published list by table row, so the sizes
    // must agree first.
    ASSERT_EQ (published.size(), (int) expectedParameters.size());
    // Ties the constant to the real list as well, since other code may size or count by it.
    ASSERT_EQ (published.size(), kNumParameters);

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        // The processor hands out base-class pointers, while the id and the range belong to
        // juce::RangedAudioParameter. A parameter of any other type gives null and ends the test
        // on the next line.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (published[(int) i]);
        ASSERT_NE (parameter, nullptr) << i;

        // Adds the parameter id to each failure message in this pass; without it a mismatch would
        // not say which row it belongs to.
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (parameter->getParameterID(), juce::String (expected.id));
        // The argument is a maximum length. 100 is longer than any name in the table, so nothing
        // is cut before the comparison.
        EXPECT_EQ (parameter->getName (100), juce::String (expected.name));
        EXPECT_EQ (parameter->getLabel(), juce::String (expected.label));
        // Each parameter has to be open to host automation, must not claim to change others, and
        // must not be shown upside down.
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        // JUCE uses the version hint to order Audio Unit parameters. Every row expects the same
        // value, so a parameter added with another hint needs a field for it in the table.
        EXPECT_EQ (parameter->getVersionHint(), 1);

        switch (expected.kind)
        {
            case Kind::boolean:
                // The cast is the whole check: it yields null when the parameter is of a different
                // class, even if its name and id are right.
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
                break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
                ASSERT_NE (choice, nullptr);
                // Asserted before the loop, which would otherwise index past the end of a shorter
                // list.
                ASSERT_EQ (choice->choices.size(), (int) expected.choices.size());
                for (size_t c = 0; c < expected.choices.size(); ++c)
                    EXPECT_EQ (choice->choices[(int) c], juce::String (expected.choices[c]));
                break;
            }
            case Kind::real:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
                break;
        }
    }
}

// Here the lookup goes by id, so a wrong order does not disturb these checks; the order has its
// own test.
TEST_F (ParameterLayoutTest, RangesStepsSkewsAndDefaultsMatch)
{
    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* parameter = processor.parameters.getParameter (expected.id);
        ASSERT_NE (parameter, nullptr);

        // The framework stores defaults normalised, so -0.3 comes back as -0.29999924.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue, 1.0e-5f);
        // Reads the current value, as opposed to the declared default above. The two agree only
        // while nothing has changed the parameter since construction.
        EXPECT_NEAR (processor.getParameterValue (expected.id), expected.defaultValue, 1.0e-5f);

        // Booleans and choices hold placeholder zeros in their range columns, so comparing those
        // would fail for a correct parameter.
        if (expected.kind != Kind::real)
            continue;

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        // JUCE raises the proportion to 1 / skew, so a skew below 1 gives the low end more travel.
        // With 0.25 the middle of a 20 to 20000 Hz control is 0.5^4 = 0.0625 of the way up, about
        // 1269 Hz.
        EXPECT_FLOAT_EQ (range.skew, expected.skew);
        EXPECT_FALSE (range.symmetricSkew);
    }
}

// Goes through the parameter's own getText, so it catches a correct formatter attached to the
// wrong parameter as well as a missing one.
TEST_F (ParameterLayoutTest, EachParameterShowsItsValuesThroughItsOwnTextRule)
{
    for (const auto& expected : expectedParameters)
    {
        if (expected.kind != Kind::real)
            continue;

        SCOPED_TRACE (expected.id);
        auto* parameter = processor.parameters.getParameter (expected.id);
        const auto& range = parameter->getNormalisableRange();

        // Both ends and three points between them. The proportions are taken along the plain
        // range, before any skew.
        for (const auto proportion : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
        {
            // Snapping first matters because the parameter can only hold values on its step grid.
            // For an EQ frequency, 0.13 gives 20 + 19980 * 0.13 = 2617.4 Hz, which snaps to 2617;
            // formatting the unsnapped value could expect a different text.
            const auto value = range.snapToLegalValue (range.start + (range.end - range.start) * proportion);
            // getText expects the normalised value and converts it back itself, so this also
            // exercises the round trip through the skew. The 0 is the maximum length, passed to
            // the expected rule in the same way.
            const auto shown = parameter->getText (range.convertTo0to1 (value), 0);

            if (*expected.textRule == 0)
            {
                // The framework's default: as many decimals as the step has.
                const auto decimals = expected.step >= 1.0f ? 0 : expected.step >= 0.1f ? 1 : expected.step >= 0.01f ? 2 : 3;
                // The EQ Q rows, "rev.color" and "rev.diffuse" come through here. All have a step
                // of 0.01 and so show two decimals: the lowest Q must read 0.10, not 0.1.
                EXPECT_EQ (shown, juce::String (value, decimals));
            }
            else
            {
                // A rule name missing from the map makes at() throw, which fails the test instead
                // of skipping the row.
                EXPECT_EQ (shown, textRules.at (expected.textRule) (value, 0)) << value;
            }
        }
    }
}

// Ids and hashes are checked apart, because different ids can still share a hash. Under this rule
// "Aa" and "BB" both give 2112: 65 * 31 + 97 and 66 * 31 + 66.
TEST_F (ParameterLayoutTest, Vst3IdsAreTheHashesOfTheParameterIdsAndNeverCollide)
{
    // A set drops duplicates, so a set smaller than the table means at least two rows collide.
    std::set<uint32_t> hashes;
    std::set<juce::String> ids;

    for (const auto& expected : expectedParameters)
    {
        ids.insert (expected.id);
        hashes.insert (vst3ParameterHash (expected.id));
    }

    EXPECT_EQ (ids.size(), expectedParameters.size());
    EXPECT_EQ (hashes.size(), expectedParameters.size());

    // Fixed values pin the hash rule itself (computed by hand from the rule).
    EXPECT_EQ (vst3ParameterHash ("a"), 97u);
    // This comes to 3105. Two characters are enough to show that order counts, since "ba" would
    // give 98 * 31 + 97 = 3135.
    EXPECT_EQ (vst3ParameterHash ("ab"), 97u * 31u + 98u);
}

TEST (ParameterIds, BuildersAndBandTable)
{
    // The module index is clamped to 0 to 5, so -1 lands on the first module and 9 on the last.
    EXPECT_EQ (moduleTrimParamId (-1), "sat.trim");
    EXPECT_EQ (moduleTrimParamId (3), "dyn.trim");
    EXPECT_EQ (moduleTrimParamId (9), "rev.trim");

    EXPECT_EQ (eqBandFreqParamId (3), "eq.band3.freq");
    EXPECT_EQ (eqBandDynThresholdParamId (2), "eq.band2.dynThr");
    EXPECT_EQ (eqBandOnParamId (12), "eq.band12.active");   // written as given, no clamping

    // Labels and default frequencies clamp the band to 0 to 7, whereas the id builder above does
    // not. A caller looping past the last band would get plausible labels but ids that match no
    // parameter.
    EXPECT_EQ (eqBandShortLabel (-3), "LC");
    // The four bells are bands 2 to 5 but are labelled 1 to 4, so the label is one below the band
    // index.
    EXPECT_EQ (eqBandShortLabel (4), "3");
    EXPECT_EQ (eqBandShortLabel (12), "HC");
    EXPECT_FLOAT_EQ (eqBandDefaultFrequency (-1), 20.0f);
    // Matches the default of "eq.band5.freq" in the table; the two have to change together.
    EXPECT_FLOAT_EQ (eqBandDefaultFrequency (5), 8000.0f);
    EXPECT_FLOAT_EQ (eqBandDefaultFrequency (8), 20000.0f);

    // Each array is indexed by band. Gain belongs to the shelves and bells, bands 1 to 6, and not
    // to the cuts at either end.
    const bool gain[] = { false, true, true, true, true, true, true, false };
    // Only the bells have a Q, the same bands that have the dynamic threshold and range in the
    // table.
    const bool q[] = { false, false, true, true, true, true, false, false };
    // Exactly the bands without gain, as a cut is shaped by its slope instead. These flags mirror
    // the table: a band that gains or loses such a parameter must change in both places.
    const bool slope[] = { true, false, false, false, false, false, false, true };

    for (int band = 0; band < 8; ++band)
    {
        EXPECT_EQ (eqBandHasGain (band), gain[band]) << band;
        EXPECT_EQ (eqBandHasQ (band), q[band]) << band;
        EXPECT_EQ (eqBandHasSlope (band), slope[band]) << band;
    }
}
