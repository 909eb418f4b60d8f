#pragma once

// Component property keys: components set them on themselves and the look-and-feel and the
// knob read them when painting. A missing key reads as false, 0 or the default named.
namespace ComponentKeys
{
    constexpr const char* glassChip = "glassChip";     // bool, text button: small chip lettering
    constexpr const char* glassDial = "glassDial";     // int, rotary slider: dial diameter in px
    constexpr const char* glassInside = "glassInside"; // bool, rotary slider: value and unit inside the dial
    constexpr const char* glassOff = "glassOff";       // bool, rotary slider: owning module off, drawn grey
    constexpr const char* glassSilver = "glassSilver"; // bool, rotary slider: silver ramp instead of teal
    constexpr const char* bipolar = "bipolar";         // bool, rotary slider: arc starts at the neutral value
    constexpr const char* neutral = "neutral";         // double, rotary slider: neutral proportion, default 0.5
}
