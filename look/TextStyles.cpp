/*
 * Builds a font from a style's role, size and tracking; colour, line height and capitals are left
 * to the caller.
 */
#include "look/TextStyles.h"

#include "look/Typefaces.h"

juce::Font getFont (const TextStyle& style, float heightOverride)
{
    const auto height = heightOverride > 0.0f ? heightOverride : style.size;

    return juce::Font (getTypefaces().forRole (style.role))
        .withHeight (height)
        .withExtraKerningFactor (style.tracking);
}
