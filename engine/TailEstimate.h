#pragma once

#include "dsp/DelayModule.h"
#include "dsp/ReverbModule.h"

// The longest ringing of the delay and reverb, in seconds, that the host is told about.
// A module counts only when it is on and its mix is above 0.001.
double estimateTailSeconds (bool delayOn, const DelaySettings& delay, bool reverbOn, const ReverbSettings& reverb, double bpm);
