/*
 * Resolves parameter IDs to the state's atomic values once, at construction, and records the
 * default belonging to each of those atomics. The state must already hold its parameters, and it
 * must outlive both objects, because it owns the atomics they point to. Later reads go straight
 * through the pointers, and the same pointer serves as the key for finding a default.
 */
#include "engine/ParameterPointers.h"

ParameterDefaults::ParameterDefaults (juce::AudioProcessorValueTreeState& state)
{
    for (auto* parameter : state.processor.getParameters())
    {
        // Only ranged parameters have the ID and the conversion needed here; others are skipped.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            // getDefaultValue is normalised while the raw value is in real units, so it is
            // converted first: "util.width" has 0.5 on its 0..200 range and is stored as 100.
            defaults.emplace_back (state.getRawParameterValue (id), ranged->convertFrom0to1 (ranged->getDefaultValue()));
        }
    }
}

// A linear search by address, not by value. A pointer that is not in the table gives 0.
float ParameterDefaults::defaultFor (const std::atomic<float>* parameter) const noexcept
{
    for (const auto& [pointer, value] : defaults)
        if (pointer == parameter)
            return value;

    return 0.0f;
}

ParameterPointers::ParameterPointers (juce::AudioProcessorValueTreeState& state)
    : defaults (state)
{
    const auto get = [&state] (const juce::String& id) { return state.getRawParameterValue (id); };

    // These lists fill the structs by position, and every member has the same type, so a swapped
    // pair would still compile. Keep each list in the order of the struct's declaration, which is
    // not always the layout's order.
    utility = { get ("util.on"), get ("util.gain"), get ("util.balance"), get ("util.width"),
                get ("util.bassMono"), get ("util.bassFreq"), get ("util.channel"), get ("util.invertL"),
                get ("util.invertR"), get ("util.dcBlock"), get ("util.mute"), get ("util.prePost") };

    saturation = { get ("sat.on"), get ("sat.mode"), get ("sat.drive"), get ("sat.color"), get ("sat.mix") };

    eq.on = get ("eq.on");

    // Looking up an ID that does not exist gives null, so no role test is needed: gain is null for
    // bands 0 and 7, slope is null for 1 to 6, and Q and the dynamic pair are set for 2 to 5
    // alone.
    for (int b = 0; b < kNumEqBands; ++b)
    {
        eq.freq[b] = get (eqBandFreqParamId (b));
        eq.gain[b] = get (eqBandGainParamId (b));
        eq.q[b] = get (eqBandQParamId (b));
        eq.slope[b] = get (eqBandSlopeParamId (b));
        eq.chan[b] = get (eqBandChannelParamId (b));
        eq.dynThr[b] = get (eqBandDynThresholdParamId (b));
        eq.dynRange[b] = get (eqBandDynRangeParamId (b));
    }

    main = { get ("main.inGain"), get ("main.outGain"), get ("main.mix"), get ("main.bypass") };

    filter = { get ("flt.on"), get ("flt.mode"), get ("flt.knob"), get ("flt.reso"), get ("flt.drive") };

    dynamics = { get ("dyn.on"), get ("dyn.mode"), get ("dyn.threshold"), get ("dyn.ratio"),
                 get ("dyn.glueRatio"), get ("dyn.depth"), get ("dyn.attack"), get ("dyn.release"),
                 get ("dyn.autoRelease"), get ("dyn.knee"), get ("dyn.makeup"), get ("dyn.autoGain"),
                 get ("dyn.mix"), get ("dyn.stage"), get ("dyn.stageInput"), get ("dyn.ceiling"),
                 get ("dyn.clipSoft"), get ("dyn.limRelease"), get ("dyn.mbLowHz"), get ("dyn.mbHighHz"),
                 { get ("dyn.mbUpLow"), get ("dyn.mbUpMid"), get ("dyn.mbUpHigh") },
                 { get ("dyn.mbDnLow"), get ("dyn.mbDnMid"), get ("dyn.mbDnHigh") } };

    delay = { get ("dly.on"), get ("dly.time"), get ("dly.division"), get ("dly.feedback"), get ("dly.mix"),
              get ("dly.highCut"), get ("dly.lowCut"), get ("dly.duck"), get ("dly.width"), get ("dly.offset"),
              get ("dly.diffusion"), get ("dly.sync"), get ("dly.pingPong") };

    reverb = { get ("rev.on"), get ("rev.type"), get ("rev.size"), get ("rev.decay"), get ("rev.preDelay"),
               get ("rev.damping"), get ("rev.lowCut"), get ("rev.highCut"), get ("rev.width"), get ("rev.mix"),
               get ("rev.freeze"), get ("rev.pdSync"), get ("rev.pdDiv"), get ("rev.mod"), get ("rev.density"),
               get ("rev.shimmer"), get ("rev.color"), get ("rev.diffuse") };

    // Must follow the module order of moduleTrimParamId and hold kNumModules entries. The utility
    // switch is left out, as it has no module index.
    const RawValue switches[] = { saturation.on, eq.on, filter.on, dynamics.on, delay.on, reverb.on };

    for (int m = 0; m < kNumModules; ++m)
    {
        moduleOn[m] = switches[m];
        moduleTrim[m] = get (moduleTrimParamId (m));
    }

    for (int i = 0; i < kNumMacros; ++i)
        macroParams[i] = get ("macro." + juce::String (i + 1));
}
