/*
 * Decodes the six embedded fonts once per process and hands them out by role. The first
 * getTypefaces call builds the whole set and later calls share it, so getFont does not decode
 * anything again.
 */
#include "look/Typefaces.h"

#include "QuorvelFontData.h"

namespace
{
    juce::Typeface::Ptr fromResource (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

TypefaceSet::TypefaceSet()
    : sansRegular (fromResource (QuorvelFontData::IBMPlexSansRegular_ttf, QuorvelFontData::IBMPlexSansRegular_ttfSize))
    , sansMedium (fromResource (QuorvelFontData::IBMPlexSansMedium_ttf, QuorvelFontData::IBMPlexSansMedium_ttfSize))
    , sansSemiBold (fromResource (QuorvelFontData::IBMPlexSansSemiBold_ttf, QuorvelFontData::IBMPlexSansSemiBold_ttfSize))
    , monoSemiBold (fromResource (QuorvelFontData::JetBrainsMonoSemiBold_ttf, QuorvelFontData::JetBrainsMonoSemiBold_ttfSize))
    , displayBold (fromResource (QuorvelFontData::SpaceGroteskBold_ttf, QuorvelFontData::SpaceGroteskBold_ttfSize))
    , displayMedium (fromResource (QuorvelFontData::SpaceGroteskMedium_ttf, QuorvelFontData::SpaceGroteskMedium_ttfSize))
{
    // Decoding one glyph here sets up the framework's leak counters for glyphs and paths
    // before this set is complete, so they outlive it at exit and see its glyphs released.
    for (const auto* face : { &sansRegular, &sansMedium, &sansSemiBold, &monoSemiBold, &displayBold, &displayMedium })
        if (*face != nullptr)
            (*face)->getStringWidth ("0");
}

// The reference points into this set and lives as long as it does. The pointer can be null, a case
// the constructor also allows for.
const juce::Typeface::Ptr& TypefaceSet::forRole (FontRole role) const noexcept
{
    // Without a default case, a compiler that warns about unhandled enum values points out a new
    // role; the return after the switch serves integers cast from outside the enum.
    switch (role)
    {
        case FontRole::displayBold:   return displayBold;
        case FontRole::displayMedium: return displayMedium;
        case FontRole::sansRegular:   return sansRegular;
        case FontRole::sansMedium:    return sansMedium;
        case FontRole::sansSemiBold:  return sansSemiBold;
        case FontRole::monoSemiBold:  return monoSemiBold;
    }

    return sansRegular;
}

const TypefaceSet& getTypefaces()
{
    // Initialised once even when several threads arrive together, the others waiting until it is
    // complete. Being built on first call, it is also ready for static objects that ask for it
    // during start-up.
    static const TypefaceSet typefaces;
    return typefaces;
}
