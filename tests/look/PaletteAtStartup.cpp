#include "PaletteAtStartup.h"

// No palette header here: its inline colours are not ordered before this initialiser, so it
// sees them set only when they are constant-initialised.
namespace
{
    const std::array<juce::uint32, 3> seenAtStartup = derivedPaletteWords();
}

std::array<juce::uint32, 3> derivedPaletteWordsSeenAtStartup()
{
    return seenAtStartup;
}
