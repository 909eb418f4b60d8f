/*
 * Places the chips of a chain bar and the parts inside each chip, keeping no state. Layout runs
 * left to right, so a chip's x depends on the names before it and changes with the order. The
 * nearest-chip search works on those bounds, and the parts are offsets from a single chip's
 * rectangle.
 */
#include "editor/RouteChipGeometry.h"

#include "look/TextStyles.h"

#include <cmath>

namespace
{
    constexpr float kChipHeight = 28.0f;
    constexpr float kFirstChipX = 68.0f; // right of the "CHAIN" caption
    constexpr float kChipGap = 18.0f;    // room for the arrow between two chips

    // Grip, power dot and gap before the name; gap, "S" box and margin after it.
    constexpr float kBeforeName = 33.0f;
    // 33 before the name plus 31 after it: a 7 px gap, the 18 px box and a 6 px margin.
    constexpr float kAroundName = 64.0f;

    constexpr float kSoloBoxSize = 18.0f;
    constexpr float kHeatDotDiameter = 5.0f;
}

RouteChipBounds layoutRouteChips (const ModuleOrder& order, float barHeight)
{
    const auto font = getFont (TextStyles::chip);
    const auto y = (barHeight - kChipHeight) / 2.0f;

    RouteChipBounds chips;
    auto x = kFirstChipX;

    for (size_t i = 0; i < chips.size(); ++i)
    {
        const auto nameWidth = std::ceil (font.getStringWidthFloat (moduleShortName (order[i])));
        // A name 40 px wide gives a chip of 104 px from 68 to 172, and the next chip starts at
        // 190.
        chips[i] = { x, y, nameWidth + kAroundName, kChipHeight };
        x = chips[i].getRight() + kChipGap;
    }

    return chips;
}

int nearestRouteChip (const RouteChipBounds& chips, float barWidth, float x)
{
    // Written as a negated comparison so that a NaN width also gives -1.
    if (! (barWidth >= 1.0f))
        return -1;

    int nearest = 0;
    auto nearestDistance = std::abs (chips[0].getCentreX() - x);

    for (size_t i = 1; i < chips.size(); ++i)
    {
        const auto distance = std::abs (chips[i].getCentreX() - x);

        if (distance < nearestDistance)
        {
            nearest = (int) i;
            nearestDistance = distance;
        }
    }

    return nearest;
}

RouteChipParts routeChipParts (juce::Rectangle<float> chip)
{
    const auto x = chip.getX();
    const auto w = chip.getWidth();
    const auto cy = chip.getCentreY();

    RouteChipParts parts {};
    parts.centreY = cy;

    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 2; ++column)
            parts.gripDots[row * 2 + column] = { x + 5.0f + 4.0f * (float) column, cy - 5.0f + 4.0f * (float) row,
                                                 2.0f, 2.0f };

    parts.powerDot = { x + 19.0f, cy - 3.5f, 7.0f, 7.0f };
    // Shares the dot's centre and reaches 4 px further on each side.
    parts.powerHitArea = { x + 15.0f, cy - 7.5f, 15.0f, 15.0f };
    parts.name = { x + kBeforeName, chip.getY(), w - kAroundName, chip.getHeight() };
    parts.soloBox = { x + w - 24.0f, cy - kSoloBoxSize / 2.0f, kSoloBoxSize, kSoloBoxSize };
    // Centred 28 px from the right edge, in the gap between the name (ends at 31) and the box
    // (starts at 24).
    parts.heatDot = juce::Rectangle<float> (kHeatDotDiameter, kHeatDotDiameter)
                        .withCentre ({ x + w - 28.0f, chip.getY() + 5.0f });
    return parts;
}
