#pragma once

#include "look/TextStyles.h"

#include <juce_graphics/juce_graphics.h>

// The six typefaces decoded from the fonts embedded in the program; none comes from the system.
struct TypefaceSet
{
    TypefaceSet();

    juce::Typeface::Ptr sansRegular;
    juce::Typeface::Ptr sansMedium;
    juce::Typeface::Ptr sansSemiBold;
    juce::Typeface::Ptr monoSemiBold;
    juce::Typeface::Ptr displayBold;
    juce::Typeface::Ptr displayMedium;

    const juce::Typeface::Ptr& forRole (FontRole role) const noexcept;
};

// The one set of the process, made on first use from any thread and kept until exit.
const TypefaceSet& getTypefaces();
