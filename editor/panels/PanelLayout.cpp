#include "editor/panels/PanelLayout.h"

#include <algorithm>
#include <cmath>

const KnobSizeSet& knobSizesForSpareHeight (int spareHeight) noexcept
{
    return spareHeight >= KnobSizes::minimumSpareHeight ? KnobSizes::regular : KnobSizes::compact;
}

int layoutGrid (juce::Rectangle<int> area, const std::vector<juce::Component*>& items, int columns, int cellWidth,
                int rowHeight, int gap)
{
    const auto n = (int) std::count_if (items.begin(), items.end(), [] (const auto* item) { return item != nullptr; });

    if (n == 0 || columns < 1)
        return 0;

    const auto rows = (n + columns - 1) / columns;
    const auto columnWidth = (float) area.getWidth() / (float) columns;
    const auto knobWidth = std::min ((int) columnWidth, cellWidth);
    auto k = 0;

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        const auto row = k / columns;
        const auto column = k % columns;
        const auto freeCells = columns - std::min (n - row * columns, columns);
        const auto centreX =
            (float) area.getX() + (float) freeCells * columnWidth * 0.5f + ((float) column + 0.5f) * columnWidth;

        item->setBounds (juce::roundToInt (centreX) - knobWidth / 2, area.getY() + row * (rowHeight + gap), knobWidth,
                         rowHeight);
        ++k;
    }

    return rows * rowHeight + (rows - 1) * gap;
}
