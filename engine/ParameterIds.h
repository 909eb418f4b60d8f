#pragma once

#include <juce_core/juce_core.h>

// Parameter ID builders and the EQ band table. IDs are the host-visible interface:
// once published they never change.
juce::String moduleTrimParamId (int moduleIndex);

juce::String eqBandFreqParamId (int band);
juce::String eqBandGainParamId (int band);
juce::String eqBandQParamId (int band);
juce::String eqBandSlopeParamId (int band);
juce::String eqBandChannelParamId (int band);
juce::String eqBandDynThresholdParamId (int band);
juce::String eqBandDynRangeParamId (int band);
juce::String eqBandOnParamId (int band);

// Band roles: 0 low cut, 1 low shelf, 2..5 bells, 6 high shelf, 7 high cut.
bool eqBandHasGain (int band);
bool eqBandHasQ (int band);
bool eqBandHasSlope (int band);

juce::String eqBandShortLabel (int band);
float eqBandDefaultFrequency (int band);

constexpr int kNumEqBands = 8;
