#pragma once

#include "engine/ParameterPointers.h"

#include <cmath>

#include "dsp/BeatDivisions.h"
#include "dsp/DelayModule.h"
#include "dsp/DynamicsModule.h"
#include "dsp/EqModule.h"
#include "dsp/FilterModule.h"
#include "dsp/ReverbModule.h"
#include "dsp/SaturationModule.h"
#include "dsp/UtilityModule.h"

// Reads parameters with their macro contributions, for one block. A value that is not finite
// reads as the parameter's default.
struct ParameterReader
{
    const MacroSlot* table;
    const float* macroValues;
    const ParameterDefaults* defaults = nullptr;

    float value (const std::atomic<float>* parameter) const noexcept
    {
        const auto v = macroModulatedValue (table, parameter, macroValues);

        if (std::isfinite (v))
            return v;

        return defaults != nullptr ? defaults->defaultFor (parameter) : 0.0f;
    }

    // A switch is on above 0.5.
    bool flag (const std::atomic<float>* parameter) const noexcept { return value (parameter) > 0.5f; }

    // Choice and integer settings truncate toward zero.
    int integer (const std::atomic<float>* parameter) const noexcept { return (int) value (parameter); }
};

UtilitySettings readUtilitySettings (const ParameterReader&, const ParameterPointers::Utility&);
SaturationSettings readSaturationSettings (const ParameterReader&, const ParameterPointers::Saturation&);
EqSettings readEqSettings (const ParameterReader&, const ParameterPointers::Eq&);
FilterSettings readFilterSettings (const ParameterReader&, const ParameterPointers::Filter&);
DynamicsSettings readDynamicsSettings (const ParameterReader&, const ParameterPointers::Dynamics&);
DelaySettings readDelaySettings (const ParameterReader&, const ParameterPointers::Delay&);

// With pre-delay sync on and a tempo above 0, the pre-delay is the chosen note length.
ReverbSettings readReverbSettings (const ParameterReader&, const ParameterPointers::Reverb&, double bpm);
