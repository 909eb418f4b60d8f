/*
 * Places one or two lit buttons in a row, side by side or on two lines.
 */
#include "editor/panels/SwitchRow.h"

#include <algorithm>
#include <cmath>

namespace SwitchRow
{
    // An exact fit stays on one line. The choice must match the twoLines flag given to layout(),
    // which does not work it out itself.
    int heightFor (int rowWidth, int neededWidth) noexcept
    {
        return rowWidth < neededWidth ? twoLineHeight : lineHeight;
    }

    void layout (juce::Rectangle<int> row, bool twoLines, LitButton& first, LitButton* second)
    {
        const auto x = row.getX();
        const auto width = row.getWidth();
        const auto r = row.getHeight();
        const auto firstLine = twoLines ? std::min (r, lineHeight) : r;
        // Rounded up so that a fractional caption width is not cut.
        const auto firstWidth = std::min ((int) std::ceil (first.getCaptionWidth()), width);
        first.setBounds (x, row.getY(), firstWidth, firstLine);

        if (second == nullptr)
            return;

        const auto secondCaption = (int) std::ceil (second->getCaptionWidth());

        // The second line gets the height left after the first and the gap.
        if (twoLines)
            second->setBounds (x, row.getY() + firstLine + lineGap, std::min (secondCaption, width), r - firstLine - lineGap);
        else
            second->setBounds (x + firstWidth + spacing, row.getY(), std::min (secondCaption, width - firstWidth - spacing), r);
    }
}
