/*
 * Lays out, hit-tests and paints a grid of labelled cells. segmentCellBounds is the one source of
 * geometry: segmentIndexAt and drawSegments both ask it for each cell, so clicks and pixels agree
 * as long as they get the same area, count and maxColumns. segmentColumnsToFit repeats its cell
 * width formula and must change along with it.
 */
#include "look/GlassSegments.h"

#include "look/GlassPrimitives.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kMargin = 2.0f;
    constexpr float kGap = 2.0f;
    constexpr float kMinLabelHeight = 10.0f; // px
    constexpr float kMeasuredLabelPoints = 10.0f;

    float widestLabel (const juce::StringArray& labels, const juce::Font& font)
    {
        auto widest = 0.0f;

        for (const auto& label : labels)
            widest = std::max (widest, font.getStringWidthFloat (label));

        return widest;
    }
}

juce::Rectangle<float> segmentCellBounds (juce::Rectangle<float> area, int count, int maxColumns, int index)
{
    if (count <= 0)
        return {};

    // At least one column, so a maxColumns of 0 or less cannot cause a division by zero below.
    const auto cols = std::max (1, std::min (count, maxColumns));
    const auto rows = (count + cols - 1) / cols;

    const auto cellW = (std::max (0.0f, area.getWidth() - 2.0f * kMargin) - kGap * (float) (cols - 1)) / (float) cols;
    const auto cellH = (std::max (0.0f, area.getHeight() - 2.0f * kMargin) - kGap * (float) (rows - 1)) / (float) rows;

    const auto row = index / cols;
    const auto col = index % cols;
    const auto itemsInRow = std::min (cols, count - cols * row);

    // Five cells in three columns make two rows; the last holds two, so it moves right by half a
    // cell and gap. In an area 100 px wide a cell is (96 - 4) / 3 = 30.7 px and the shift 16.3 px.
    return { area.getX() + kMargin + (float) (cols - itemsInRow) * (cellW + kGap) * 0.5f + (float) col * (cellW + kGap),
             area.getY() + kMargin + (float) row * (cellH + kGap), cellW, cellH };
}

int segmentIndexAt (juce::Rectangle<float> area, int count, int maxColumns, juce::Point<float> p)
{
    // Growing each cell by 1 px shares out the 2 px gaps, so no dead strip lies between
    // neighbours. The first match wins.
    for (int i = 0; i < count; ++i)
        if (segmentCellBounds (area, count, maxColumns, i).expanded (1.0f).contains (p))
            return i;

    return -1;
}

int segmentColumnsToFit (const juce::StringArray& labels, float width, int maxColumns)
{
    const auto widest = std::max (1.0f, widestLabel (labels, getFont (TextStyles::segmentLabel).withPointHeight (kMeasuredLabelPoints)));

    // Tries the most columns first. With width 200, a widest label of 60 and a limit of 4, four
    // columns offer 190 / 4 - 4 = 43.5 px for the needed 48, so three are taken, offering 60. One
    // column is the fallback even if the label does not fit it.
    for (auto c = std::min (maxColumns, labels.size()); c > 1; --c)
        if (0.8f * widest <= (width - 2.0f * kMargin - kGap * (float) (c - 1)) / (float) c - 4.0f)
            return c;

    return 1;
}

void drawSegments (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels, int selected,
                   int maxColumns, int marked, bool active)
{
    if (labels.isEmpty())
        return;

    Glass::fillWell (g, area, 7.0f, 0x99, 3.0f);

    const auto count = labels.size();
    auto font = getFont (TextStyles::segmentLabel);
    const auto widest = widestLabel (labels, font);
    const auto firstCellWidth = segmentCellBounds (area, count, maxColumns, 0).getWidth();

    // All cells are equally wide, so one shrink by the widest label keeps every label the same
    // size. Label 60 in a cell of 44 scales the height by 40 / 60, so 15 px becomes 10.
    if (widest > firstCellWidth - 4.0f)
        font = font.withHeight (std::max (kMinLabelHeight, font.getHeight() * (firstCellWidth - 4.0f) / widest));

    g.setFont (font);

    for (int i = 0; i < count; ++i)
    {
        const auto cell = segmentCellBounds (area, count, maxColumns, i);

        if (i == selected)
        {
            juce::Path chip;
            chip.addRoundedRectangle (cell, 5.0f);
            Glass::fillVerticalGradient (g, chip, cell, Palette::chipTop, Palette::chipBottom);

            // The clip makes the underline follow the chip's round corners and ends with this
            // block, before the label is drawn.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (chip);
            g.setColour (active ? Palette::accent : Palette::muted);
            g.fillRect (cell.withTop (cell.getBottom() - 2.0f));
        }
        else if (i == marked)
        {
            Glass::strokeOutline (g, cell, 5.0f, Palette::accent.withAlpha ((juce::uint8) 0xcc), 1.2f);
        }

        g.setColour (i == selected ? Palette::bright : Palette::textDim);
        g.drawFittedText (labels[i], cell.toNearestInt(), juce::Justification::centred, 1, 0.8f);
    }
}
