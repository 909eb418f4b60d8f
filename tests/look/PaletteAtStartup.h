#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The derived palette colours (outline, plot fill, divider) as ARGB words, read through a
// function so that a file can reach them without including the palette.
std::array<juce::uint32, 3> derivedPaletteWords();

// What derivedPaletteWords gave inside the static initialiser of a file that does not include
// the palette and whose initialisers run before those of every file that does.
std::array<juce::uint32, 3> derivedPaletteWordsSeenAtStartup();
