#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The knob sizes every module panel shares, px: the cell and row of an ordinary knob, the
// large knob some panels centre on their own, the small knob of dense rows, and the gap
// between rows and parts.
struct KnobSizeSet
{
    int cellWidth;
    int rowHeight;
    int largeWidth;
    int largeHeight;
    int smallWidth;
    int gap;
};

namespace KnobSizes
{
    inline constexpr KnobSizeSet regular { 60, 78, 72 + 24, 94, 42, 10 };
    inline constexpr KnobSizeSet compact { 52, 72, 60 + 24, 82, 36, 4 };

    // The height a panel's graph keeps at least before its knobs take the regular size.
    inline constexpr int minimumSpareHeight = 96;
}

// The regular set while spareHeight (what a panel's graph would keep with the regular set)
// is at least the minimum, else the compact one.
const KnobSizeSet& knobSizesForSpareHeight (int spareHeight) noexcept;

// Knob columns (1 to 3) of a body `width` px wide, estimated at 56 px a knob before the
// size set is chosen.
int estimatedKnobColumns (int width) noexcept;

// Knob columns (1 to 3) of a body `width` px wide in a size set, each cell taking 4 px
// less than the set's cell width.
int knobColumnsFor (int width, const KnobSizeSet& sizes) noexcept;

// The height of `count` knobs in rows of `columns`: rows x rowHeight + (rows - 1) x gap, 0
// without knobs or columns.
int knobGridHeight (int count, int columns, const KnobSizeSet& sizes) noexcept;

// Heights taken one after another from what is left of a total, each never below 0 nor
// beyond what is left.
class HeightBudget
{
public:
    explicit HeightBudget (int total) noexcept
        : rest (total)
    {
    }

    int take (int wanted) noexcept;
    int remaining() const noexcept { return rest; }

private:
    int rest;
};

// Places the non-null items row by row in `columns` columns of equal share of the area's
// width, each at most cellWidth wide and centred on its column; an incomplete last row is
// centred. Returns the height used: rows x rowHeight + (rows - 1) x gap, 0 when nothing
// was placed.
int layoutGrid (juce::Rectangle<int> area, const std::vector<juce::Component*>& items, int columns, int cellWidth,
                int rowHeight, int gap);
