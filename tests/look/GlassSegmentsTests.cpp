#include "look/GlassSegments.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour black (0xff000000);
}

TEST (GlassSegments, CellsFillRowsAndCentreAnIncompleteLastRow)
{
    struct Case
    {
        juce::Rectangle<float> area;
        int count, maxColumns, index;
        juce::Rectangle<float> cell;
    };

    // Seven cells in four columns of a 204 x 64 area: cells 48.5 x 29, the second row of three
    // shifted right by half a cell plus 1 px (25.25).
    const Case cases[] = {
        { { 0, 0, 204, 64 }, 7, 4, 0, { 2.0f, 2.0f, 48.5f, 29.0f } },
        { { 0, 0, 204, 64 }, 7, 4, 3, { 153.5f, 2.0f, 48.5f, 29.0f } },
        { { 0, 0, 204, 64 }, 7, 4, 4, { 27.25f, 33.0f, 48.5f, 29.0f } },
        { { 0, 0, 204, 64 }, 7, 4, 6, { 128.25f, 33.0f, 48.5f, 29.0f } },
        { { 10, 20, 104, 24 }, 2, 8, 1, { 63.0f, 22.0f, 49.0f, 20.0f } },
        { { 0, 0, 54, 68 }, 3, 0, 2, { 2.0f, 46.0f, 50.0f, 20.0f } },
        { { 0, 0, 3, 3 }, 1, 1, 0, { 2.0f, 2.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (segmentCellBounds (c.area, c.count, c.maxColumns, c.index), c.cell)
            << c.count << " in " << c.maxColumns << ", cell " << c.index;

    // No cells: no geometry, and nothing to hit.
    for (auto columns : { 0, 1, 4 })
    {
        const auto cell = segmentCellBounds ({ 0, 0, 100, 30 }, 0, columns, 0);
        EXPECT_TRUE (cell.isEmpty());
        EXPECT_TRUE (std::isfinite (cell.getX()) && std::isfinite (cell.getY()));
        EXPECT_EQ (segmentIndexAt ({ 0, 0, 100, 30 }, 0, columns, { 50.0f, 15.0f }), -1);
    }
}

TEST (GlassSegments, HitAreasReachOnePixelBeyondEachCell)
{
    // Two cells of 49 px: 2..51 and 53..102 across a 104 px area.
    const juce::Rectangle<float> area (0, 0, 104, 24);

    const std::pair<juce::Point<float>, int> cases[] = {
        { { 51.5f, 10.0f }, 0 },  { { 51.99f, 10.0f }, 0 }, { { 52.0f, 10.0f }, 1 }, { { 52.5f, 10.0f }, 1 },
        { { 1.0f, 10.0f }, 0 },   { { 0.5f, 10.0f }, -1 },  { { 102.9f, 10.0f }, 1 }, { { 103.0f, 10.0f }, -1 },
        { { 30.0f, 1.0f }, 0 },   { { 30.0f, 0.5f }, -1 },  { { 30.0f, 22.9f }, 0 },  { { 30.0f, 23.0f }, -1 },
        { { -5.0f, 10.0f }, -1 },
    };

    for (const auto& [point, index] : cases)
        EXPECT_EQ (segmentIndexAt (area, 2, 2, point), index) << point.toString();

    // Left of a centred last row there is no cell.
    EXPECT_EQ (segmentIndexAt ({ 0, 0, 204, 64 }, 7, 4, { 20.0f, 45.0f }), -1);
    EXPECT_EQ (segmentIndexAt ({ 0, 0, 204, 64 }, 7, 4, { 30.0f, 45.0f }), 4);
}

TEST (GlassSegments, ColumnsToFitKeepEightyPercentOfTheWidestLabel)
{
    const juce::StringArray labels { "LOW", "MID", "HIGH", "AIR" };
    const auto font = getFont (TextStyles::segmentLabel).withPointHeight (10.0f);
    auto widest = 0.0f;

    for (const auto& label : labels)
        widest = std::max (widest, font.getStringWidthFloat (label));

    // The narrowest area whose c columns each hold 0.8 x widest + 4.
    const auto widthFor = [widest] (int c) { return (0.8f * widest + 4.0f) * (float) c + 4.0f + 2.0f * (float) (c - 1); };

    EXPECT_EQ (segmentColumnsToFit (labels, widthFor (3) + 0.01f, 4), 3);
    EXPECT_EQ (segmentColumnsToFit (labels, widthFor (3) - 0.1f, 4), 2);
    EXPECT_EQ (segmentColumnsToFit (labels, widthFor (2) - 0.1f, 4), 1);
    EXPECT_EQ (segmentColumnsToFit (labels, 5000.0f, 4), 4);
    EXPECT_EQ (segmentColumnsToFit (labels, 5000.0f, 10), 4);
    EXPECT_EQ (segmentColumnsToFit (labels, 5000.0f, 2), 2);
    EXPECT_EQ (segmentColumnsToFit (labels, 5000.0f, 0), 1);
    EXPECT_EQ (segmentColumnsToFit ({}, 5000.0f, 4), 1);
}

TEST (GlassSegments, SelectedCellIsLiftedAndUnderlinedAndMarkedCellOutlined)
{
    // Three cells of 98.67 px in a 304 x 40 area, 36 px high from y = 2.
    const juce::Rectangle<float> area (0, 0, 304, 40);
    const juce::StringArray labels { "OFF", "ON", "AUTO" };

    for (auto active : { true, false })
    {
        SCOPED_TRACE (active ? "active" : "inactive");
        const auto image = probe::render (304, 40, [&] (juce::Graphics& g) { drawSegments (g, area, labels, 1, 3, 2, active); });

        const auto chip = [] (int row) { return probe::mix (Palette::chipTop, Palette::chipBottom, ((float) row + 0.5f - 2.0f) / 36.0f); };
        EXPECT_TRUE (probe::near (probe::at (image, 120, 8), chip (8), 1));
        EXPECT_TRUE (probe::near (probe::at (image, 120, 30), chip (30), 1));

        const auto bar = active ? Palette::accent : Palette::muted;
        EXPECT_TRUE (probe::near (probe::at (image, 150, 36), bar, 1));
        EXPECT_TRUE (probe::near (probe::at (image, 150, 37), bar, 1));
        EXPECT_TRUE (probe::near (probe::at (image, 150, 35), chip (35), 1));

        // The marked cell's outline covers its top row; the plain cell is the bare well.
        EXPECT_TRUE (probe::near (probe::at (image, 250, 2), probe::over (Palette::accent.withAlpha ((juce::uint8) 0xcc), Palette::well), 6));
        EXPECT_TRUE (probe::near (probe::at (image, 210, 20), Palette::well, 1));
        EXPECT_TRUE (probe::near (probe::at (image, 10, 20), Palette::well, 1));

        // A shadow band darkens the top 3 px of the well.
        EXPECT_TRUE (probe::near (probe::at (image, 40, 6), Palette::well, 0));
        EXPECT_TRUE (probe::near (probe::at (image, 40, 0), probe::over (juce::Colour (0x99000000).withMultipliedAlpha (2.5f / 3.0f), Palette::well), 1));

        // The selected label is bright, the others dim.
        const auto selectedInk = probe::brightest (image, { 110, 6, 80, 28 });
        const auto plainInk = probe::brightest (image, { 10, 6, 80, 28 });
        EXPECT_GT (selectedInk.getBrightness(), plainInk.getBrightness() + 0.15f);
        EXPECT_LE (plainInk.getBrightness(), Palette::textDim.getBrightness() + 0.01f);
        EXPECT_GT (plainInk.getBrightness(), 0.3f);
    }
}

TEST (GlassSegments, LabelsStayInsideTheirCellsAndNoLabelsDrawNothing)
{
    const juce::StringArray labels { "STEREO", "MID SIDE", "LEFT ONLY", "RIGHT ONLY" };
    const juce::Rectangle<float> area (0, 0, 124, 24);
    const auto image = probe::render (124, 24, [&] (juce::Graphics& g) { drawSegments (g, area, labels, 0, 4, -1, true); });

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto cell = segmentCellBounds (area, labels.size(), 4, i).toNearestInt();
        const auto ink = probe::inkBounds (image.getClippedImage (cell.reduced (0, 4)), Palette::well, 60);
        EXPECT_FALSE (ink.isEmpty()) << i;
    }

    // Between the cells, only the well.
    for (int i = 0; i + 1 < labels.size(); ++i)
    {
        const auto right = segmentCellBounds (area, labels.size(), 4, i).getRight();
        const auto gap = juce::Rectangle<int> ((int) std::ceil (right) + 1, 6, 0, 12).withWidth (1);
        EXPECT_TRUE (probe::inkBounds (image.getClippedImage (gap), Palette::well, 40).isEmpty()) << i;
    }

    const auto nothing = probe::render (100, 30, [] (juce::Graphics& g) { drawSegments (g, { 0, 0, 100, 30 }, {}, 0, 4, -1, true); });
    EXPECT_TRUE (probe::inkBounds (nothing, black, 0).isEmpty());
}

// Disabled until the kit sizes its refitted label font in points, as this rule does: with pixel
// heights the 10 point floor is drawn as 10 px.
TEST (GlassSegments, LabelsTooWideForTheirCellsAreRefittedWithATenPixelFloor)
{
    const juce::StringArray labels { "STEREO", "MID SIDE", "MONO" };
    const auto natural = getFont (TextStyles::segmentLabel);
    auto widest = 0.0f;

    for (const auto& label : labels)
        widest = std::max (widest, natural.getStringWidthFloat (label));

    struct Case
    {
        const char* name;
        float room; // a cell's width less 4 px, as a fraction of the widest label
    };

    const Case cases[] = { { "a little too wide", 0.98f }, { "far too wide: the floor", 0.6f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Three cells in one row: 2 px margins and 2 px gaps.
        const auto cellWidth = 4.0f + c.room * widest;
        const juce::Rectangle<float> area (0.0f, 0.0f, 3.0f * cellWidth + 8.0f, 24.0f);
        const auto w = (int) std::ceil (area.getWidth());

        // The floor is a pixel height: at ten points it would be larger than the labels' own size.
        const auto font = natural.withHeight (std::max (10.0f, natural.getHeight() * (cellWidth - 4.0f) / widest));
        const auto drawn = probe::render (w, 24, [&] (juce::Graphics& g) { drawSegments (g, area, labels, 1, 3, -1, true); });

        // The same well and selected chip with empty labels, then the labels in the rule's font.
        const auto expected = probe::render (w, 24, [&] (juce::Graphics& g)
        {
            drawSegments (g, area, { "", "", "" }, 1, 3, -1, true);
            g.setFont (font);

            for (int i = 0; i < labels.size(); ++i)
            {
                g.setColour (i == 1 ? Palette::bright : Palette::textDim);
                g.drawFittedText (labels[i], segmentCellBounds (area, 3, 3, i).toNearestInt(), juce::Justification::centred, 1, 0.8f);
            }
        });

        EXPECT_EQ (probe::countDifferences (drawn, expected), 0);
    }
}
