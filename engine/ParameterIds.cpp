/*
 * Turns a module or EQ band index into a parameter's string ID, and answers from fixed tables what
 * a band offers, how it is labelled and where its frequency starts. The layout creates parameters
 * with these strings and the pointer lookup finds them with the same ones, so both sides depend on
 * one spelling.
 */
#include "engine/ParameterIds.h"

#include "engine/ModuleIndex.h"

namespace
{
    // Band 3 with ".freq" gives "eq.band3.freq". The index is not clamped, unlike in the table
    // lookups below.
    juce::String eqBandParamId (int band, const char* suffix)
    {
        return "eq.band" + juce::String (band) + suffix;
    }

    int clampBand (int band) { return juce::jlimit (0, kNumEqBands - 1, band); }
}

juce::String moduleTrimParamId (int moduleIndex)
{
    // Entries stand in module order, and the clamp relies on kNumModules matching their count.
    static const char* const ids[] = { "sat.trim", "eq.trim", "flt.trim", "dyn.trim", "dly.trim", "rev.trim" };
    return ids[juce::jlimit (0, kNumModules - 1, moduleIndex)];
}

juce::String eqBandFreqParamId (int band)         { return eqBandParamId (band, ".freq"); }
juce::String eqBandGainParamId (int band)         { return eqBandParamId (band, ".gain"); }
juce::String eqBandQParamId (int band)            { return eqBandParamId (band, ".q"); }
juce::String eqBandSlopeParamId (int band)        { return eqBandParamId (band, ".slope"); }
juce::String eqBandChannelParamId (int band)      { return eqBandParamId (band, ".chan"); }
juce::String eqBandDynThresholdParamId (int band) { return eqBandParamId (band, ".dynThr"); }
juce::String eqBandDynRangeParamId (int band)     { return eqBandParamId (band, ".dynRange"); }
juce::String eqBandOnParamId (int band)           { return eqBandParamId (band, ".active"); }

bool eqBandHasGain (int band)  { return band != 0 && band != 7; }
bool eqBandHasQ (int band)     { return band != 0 && band != 1 && band != 6 && band != 7; }
bool eqBandHasSlope (int band) { return band == 0 || band == 7; }

juce::String eqBandShortLabel (int band)
{
    static const char* const labels[] = { "LC", "LS", "1", "2", "3", "4", "HS", "HC" };
    return labels[clampBand (band)];
}

float eqBandDefaultFrequency (int band)
{
    // The cuts start at the ends of the audible range, 20 Hz and 20000 Hz.
    static const float frequencies[] = { 20.0f, 90.0f, 250.0f, 1000.0f, 3500.0f, 8000.0f, 12000.0f, 20000.0f };
    return frequencies[clampBand (band)];
}
