/*
 * Checks the route chips' geometry as plain functions, with no component on screen.
 * layoutRouteChips turns a module order and a bar height into rectangles, nearestRouteChip maps an
 * x position back to an index into those rectangles, and routeChipParts splits one rectangle into
 * its drawn and clickable pieces. The expected chip widths are measured with the chip font at run
 * time, so they hold for whatever glyph widths that font has on the machine.
 */
#include "editor/RouteChipGeometry.h"
#include "look/TextStyles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const ModuleOrder defaultOrder { 5, 4, 1, 2, 0, 3 };

    float nameWidth (int module)
    {
        return getFont (TextStyles::chip).getStringWidthFloat (moduleShortName (module));
    }
}

TEST (RouteChipGeometry, ChipsFollowEachOtherSizedToTheirNames)
{
    const std::pair<ModuleOrder, float> cases[] = {
        { defaultOrder, 40.0f },
        { { 0, 1, 2, 3, 4, 5 }, 40.0f },
        { { 3, 0, 5, 1, 4, 2 }, 27.0f }, // odd height: chips sit half a pixel off the grid
        { defaultOrder, 10.0f },         // lower than a chip: centred all the same
    };

    for (const auto& [order, height] : cases)
    {
        const auto chips = layoutRouteChips (order, height);
        // The expected x restarts from each chip's actual right edge, so one wrong width is
        // reported once and not again for the chips after it.
        auto expectedX = 68.0f;

        for (size_t i = 0; i < chips.size(); ++i)
        {
            SCOPED_TRACE (moduleShortName (order[i]).toStdString() + " at " + std::to_string (i));
            EXPECT_FLOAT_EQ (chips[i].getX(), expectedX);
            EXPECT_FLOAT_EQ (chips[i].getWidth(), std::ceil (nameWidth (order[i])) + 64.0f);
            EXPECT_FLOAT_EQ (chips[i].getHeight(), 28.0f);
            // Nothing limits y to the bar: height 27 gives -0.5 and height 10 gives -9.
            EXPECT_FLOAT_EQ (chips[i].getY(), (height - 28.0f) / 2.0f);
            expectedX = chips[i].getRight() + 18.0f;
        }
    }
}

TEST (RouteChipGeometry, NearestChipByCentreOnly)
{
    const auto chips = layoutRouteChips (defaultOrder, 40.0f);
    const auto centre = [&chips] (size_t i) { return chips[i].getCentreX(); };

    // A bar under one pixel wide has no nearest chip, but x itself is not limited to the bar, so
    // 5000 on a 200 px bar still finds chip 5.
    const struct { const char* what; float width; float x; int expected; } cases[] = {
        { "no width", 0.0f, centre (2), -1 },
        { "under a pixel wide", 0.99f, centre (2), -1 },
        { "one pixel wide", 1.0f, centre (2), 2 },
        { "left edge, on the caption", 1352.0f, 0.0f, 0 },
        { "far left", 1352.0f, -500.0f, 0 },
        { "on a centre", 1352.0f, centre (3), 3 },
        { "just right of a midpoint", 1352.0f, (centre (1) + centre (2)) / 2.0f + 0.01f, 2 },
        { "midpoint: lower wins", 1352.0f, (centre (1) + centre (2)) / 2.0f, 1 },
        { "past the last chip", 1352.0f, 1340.0f, 5 },
        { "beyond a narrow bar", 200.0f, 5000.0f, 5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearestRouteChip (chips, c.width, c.x), c.expected) << c.what;
}

TEST (RouteChipGeometry, PartsOfAChip)
{
    const auto parts = routeChipParts ({ 100.0f, 6.0f, 120.0f, 28.0f });

    EXPECT_FLOAT_EQ (parts.centreY, 20.0f);

    const float gripX[] = { 105.0f, 109.0f }, gripY[] = { 15.0f, 19.0f, 23.0f };

    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 2; ++column)
            EXPECT_EQ (parts.gripDots[row * 2 + column], juce::Rectangle<float> (gripX[column], gripY[row], 2.0f, 2.0f));

    EXPECT_EQ (parts.powerDot, juce::Rectangle<float> (119.0f, 16.5f, 7.0f, 7.0f));
    // The power dot grown by 4 px on each side: 119 - 4 = 115 and 7 + 8 = 15.
    EXPECT_EQ (parts.powerHitArea, juce::Rectangle<float> (115.0f, 12.5f, 15.0f, 15.0f));
    // The name gets the chip's width less the 64 px that the layout adds to it: 120 - 64 = 56.
    EXPECT_EQ (parts.name, juce::Rectangle<float> (133.0f, 6.0f, 56.0f, 28.0f));
    EXPECT_EQ (parts.soloBox, juce::Rectangle<float> (196.0f, 11.0f, 18.0f, 18.0f));
    EXPECT_EQ (parts.heatDot.getCentre(), juce::Point<float> (192.0f, 11.0f));
    EXPECT_FLOAT_EQ (parts.heatDot.getWidth(), 5.0f);
    EXPECT_FLOAT_EQ (parts.heatDot.getHeight(), 5.0f);
}
