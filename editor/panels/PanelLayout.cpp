/*
 * Does the arithmetic for fitting a panel's knobs: which size set, how many columns, how high the
 * grid, and where each knob goes. The size set comes first, since column count and row height
 * depend on it. knobGridHeight and layoutGrid share stackHeight, so the height reserved and the
 * height used agree for the same number of knobs.
 */
#include "editor/panels/PanelLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kEstimatedKnobWidth = 56;
    constexpr int kCellSqueeze = 4;
    constexpr int kMaxKnobColumns = 3;

    // Rows of count items in columns, each rowHeight high and gap apart.
    int stackHeight (int count, int columns, int rowHeight, int gap) noexcept
    {
        // Rounds up: 7 items in 3 columns make 3 rows, which at 78 px and a gap of 10 is 254 px. A
        // count of 0 would give minus one gap, so both callers return before that.
        const auto rows = (count + columns - 1) / columns;
        return rows * rowHeight + (rows - 1) * gap;
    }
}

const KnobSizeSet& knobSizesForSpareHeight (int spareHeight) noexcept
{
    return spareHeight >= KnobSizes::minimumSpareHeight ? KnobSizes::regular : KnobSizes::compact;
}

int estimatedKnobColumns (int width) noexcept { return juce::jlimit (1, kMaxKnobColumns, width / kEstimatedKnobWidth); }

int knobColumnsFor (int width, const KnobSizeSet& sizes) noexcept
{
    // A width of 150 holds 2 columns of the regular set (150 / 56) but 3 of the compact one (150 /
    // 48).
    return juce::jlimit (1, kMaxKnobColumns, width / std::max (sizes.cellWidth - kCellSqueeze, 1));
}

int knobGridHeight (int count, int columns, const KnobSizeSet& sizes) noexcept
{
    if (count <= 0 || columns < 1)
        return 0;

    return stackHeight (count, columns, sizes.rowHeight, sizes.gap);
}

int HeightBudget::take (int wanted) noexcept
{
    const auto taken = std::max (std::min (rest, wanted), 0);
    rest -= taken;
    return taken;
}

int layoutGrid (juce::Rectangle<int> area, const std::vector<juce::Component*>& items, int columns, int cellWidth,
                int rowHeight, int gap)
{
    const auto n = (int) std::count_if (items.begin(), items.end(), [] (const auto* item) { return item != nullptr; });

    if (n == 0 || columns < 1)
        return 0;

    const auto columnWidth = (float) area.getWidth() / (float) columns;
    const auto knobWidth = std::min ((int) columnWidth, cellWidth);
    auto k = 0;

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        const auto row = k / columns;
        const auto column = k % columns;
        // An incomplete row moves right by half a column per empty cell: 5 items in 3 columns of
        // 60 px put the last two centres 60 and 120 px from the left.
        const auto freeCells = columns - std::min (n - row * columns, columns);
        const auto centreX =
            (float) area.getX() + (float) freeCells * columnWidth * 0.5f + ((float) column + 0.5f) * columnWidth;

        item->setBounds (juce::roundToInt (centreX) - knobWidth / 2, area.getY() + row * (rowHeight + gap), knobWidth,
                         rowHeight);
        ++k;
    }

    return stackHeight (n, columns, rowHeight, gap);
}
