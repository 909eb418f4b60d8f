/*
 * Draws three band gains as rows and lets a click choose one of them. The gains, colour and
 * selection are plain public fields that repaint nothing by themselves, so code that sets them
 * must call repaint. A click does it all: it updates the selection, repaints and then calls
 * onBandSelected.
 */
#include "editor/panels/PressBandStrip.h"

#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kLabelWidth = 30;
    constexpr float kSelectedBrightening = 0.06f;
    constexpr float kBrightening = 0.03f;
    constexpr juce::uint8 kBarAlpha = 0xd9;
    constexpr juce::uint8 kOutlineAlpha = 0xe6;

    const char* const kBandLabels[PressBandStrip::numBands] { "LO", "MID", "HI" };
}

PressBandStrip::PressBandStrip() = default;

PressBandStrip::~PressBandStrip() = default;

void PressBandStrip::mouseDown (const juce::MouseEvent& e)
{
    // At a height of 90 a click at y 45 gives 3 * 45 / 90 = band 1. The limits cover positions
    // outside the strip, and the divisor is at least 1.
    const auto band = juce::jlimit (0, numBands - 1, numBands * e.getPosition().y / std::max (getHeight(), 1));

    if (band == selectedBand)
        return;

    // Stored before the callback, so the callback already reads the new selection.
    selectedBand = band;
    repaint();

    if (onBandSelected != nullptr)
        onBandSelected (band);
}

void PressBandStrip::paint (juce::Graphics& g)
{
    const auto w = std::max (getWidth(), 0);
    const auto h = getHeight();
    const auto labelWidth = std::min (w, kLabelWidth);
    const auto barWidth = w - labelWidth;
    const auto centreX = (float) labelWidth + (float) barWidth * 0.5f;
    const auto font = getFont (TextStyles::caption);
    auto rowTop = 0;

    for (int band = 0; band < numBands; ++band)
    {
        const auto rowHeight = std::min (std::max (h - rowTop, 0), h / numBands);
        const auto selected = band == selectedBand;
        const auto y0 = rowTop + 1;
        const auto cellHeight = std::max (rowHeight - 2, 0);
        rowTop += rowHeight;

        g.setFont (font);
        g.setColour (selected ? Palette::accent : Palette::textDim);
        g.drawText (kBandLabels[band], 0, y0, labelWidth, cellHeight, juce::Justification::centredLeft, false);

        g.setColour (Palette::well.brighter (selected ? kSelectedBrightening : kBrightening));
        g.fillRect (labelWidth, y0, barWidth, cellHeight);

        // In a strip 200 px wide the bar area is 170 px about x 115. A gain of 9 dB is half of
        // full scale and reaches 42.5 px right, to 157.5; -9 dB reaches as far left.
        const auto gain = juce::jlimit (-1.0f, 1.0f, bandGainDb[(size_t) band] / fullScaleDb);
        const auto reach = gain * (float) barWidth * 0.5f;
        g.setColour ((gain >= 0.0f ? Palette::green : Palette::amber).withAlpha (kBarAlpha));
        // A negative reach would give a negative width, so the left edge is the smaller x.
        g.fillRect (juce::Rectangle<float> (std::min (centreX, centreX + reach), (float) y0, std::abs (reach), (float) cellHeight));

        g.setColour (Palette::divider);
        g.fillRect (juce::roundToInt (centreX), y0, 1, cellHeight);

        if (selected)
        {
            g.setColour (accentColour.withAlpha (kOutlineAlpha));
            g.drawRect (labelWidth - 1, y0, barWidth + 2, cellHeight, 1);
        }
    }
}
