#pragma once

#include "look/LitButton.h"

// The row of one or two caption switches under a panel's knobs: side by side when they fit,
// else the second on a line of its own below the first.
namespace SwitchRow
{
    inline constexpr int lineHeight = 24;
    inline constexpr int twoLineHeight = 52;
    inline constexpr int spacing = 6;    // between the two side by side
    inline constexpr int lineGap = 4;    // between the two lines

    // Two lines when the row is narrower than the switches need side by side.
    int heightFor (int rowWidth, int neededWidth) noexcept;

    // Each switch takes its caption's width, limited to the row; second may be null.
    void layout (juce::Rectangle<int> row, bool twoLines, LitButton& first, LitButton* second);
}
