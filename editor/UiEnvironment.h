#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The window's start-up settings from the environment: "KELVO_UI_SCALE" and "KELVO_UI_SIZE".
namespace UiEnvironment
{
    constexpr const char* scaleVariable = "KELVO_UI_SCALE";
    constexpr const char* sizeVariable = "KELVO_UI_SIZE";

    // The global UI scale a value asks for, 1 to 4; nothing for an empty value. A value that
    // does not start with a finite number asks for 1.
    std::optional<float> scaleFromText (const juce::String& text);

    // Width and height from "WIDTHxHEIGHT" (lower-case x, not first); nothing otherwise. Each
    // side is read as atoi reads it, so "1600x1000px" gives 1600 by 1000 and "ax5" 0 by 5.
    std::optional<juce::Point<int>> sizeFromText (const juce::String& text);

    // Optional white space and sign, then digits, limited to the int range; 0 without digits.
    int leadingInteger (const juce::String& text);

    // The variable's text, empty when unset.
    juce::String read (const char* name);
}
