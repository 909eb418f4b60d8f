/*
 * Draws two scrolling histories and a readout from ring buffers that are public fields. Whoever
 * feeds the scope stores an entry in the same slot of the three arrays, points writeIndex at it
 * and repaints; nothing here advances the index. slotOfEntry and entryX map entry k of the newest
 * count to its slot and its x, and the fill, line and stage marks all go through them, so the
 * traces stay aligned in time.
 */
#include "editor/panels/PressScope.h"

#include "look/GlassDrawing.h"
#include "look/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kCornerRadius = 8.0f;
    constexpr float kTitleHeight = 22.0f; // above the plot: title and readout
    constexpr float kFloorDb = -60.0f;
    constexpr float kFullReductionDb = 24.0f; // at the plot's bottom edge
    constexpr float kVisibleReduction = 0.002f; // of full scale, below which no trace is drawn
    constexpr float kStageMarkHeight = 4.0f;
    constexpr float kReadoutZeroDb = 0.05f;

    constexpr juce::uint8 kLevelFillAlpha = 0x57;
    constexpr juce::uint8 kLevelStrokeAlpha = 0xd9;
    constexpr juce::uint8 kReductionFillAlpha = 0x38;
    constexpr juce::uint8 kTraceAlpha = 0xe6;
}

ValueAndUnit pressScopeReadout (float valueDb)
{
    auto text = splitValueAndUnit ((valueDb > 0.0f ? "+" : "") + juce::String (valueDb, 1) + " dB");

    // Values this small would otherwise print as "+0.0" or "-0.0"; the unit is kept.
    if (std::abs (valueDb) <= kReadoutZeroDb)
        text.value = "0.0";

    return text;
}

PressScope::PressScope()
{
    // The arrays have no initial values of their own. At the floor the level band has no height
    // until entries arrive.
    levelHistory.fill (kFloorDb);
    reductionHistory.fill (0.0f);
    stageHistory.fill (false);
    setInterceptsMouseClicks (false, false);
}

PressScope::~PressScope() = default;

void PressScope::paint (juce::Graphics& g)
{
    if (getWidth() > 0 && getHeight() > 0)
        drawScope (g, getLocalBounds().toFloat());
}

int PressScope::slotOfEntry (int count, int k) const noexcept
{
    // writeIndex is the newest entry's slot, not the next free one. With writeIndex 2 and count 5,
    // entry 0 gives -2; the remainder keeps the sign, so historySize is added to reach slot 218.
    return ((writeIndex - count + 1 + k) % historySize + historySize) % historySize;
}

float PressScope::entryX (juce::Rectangle<float> plot, int count, int k) const noexcept
{
    return plot.getRight() - (float) (count - 1 - k);
}

void PressScope::drawScope (juce::Graphics& g, juce::Rectangle<float> r)
{
    drawScopeBackground (g, r, kCornerRadius);

    const juce::Rectangle<float> plot (r.getX() + 1.0f, r.getY() + kTitleHeight + 1.0f, std::max (r.getWidth() - 2.0f, 0.0f),
                                       std::max (r.getHeight() - kTitleHeight - 2.0f, 0.0f));
    // At one pixel per entry, a plot wider than 220 px shows the full history at its right and
    // stays empty on the left.
    const auto n = std::min ((int) plot.getWidth(), historySize);

    if (n > 1)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot.toNearestInt());
        drawHistoryFill (g, plot, n);
        drawHistoryLine (g, plot, n);

        g.setColour (Palette::red.withAlpha (kTraceAlpha));

        for (int k = 0; k < n; ++k)
            if (stageHistory[(size_t) slotOfEntry (n, k)])
                g.fillRect (entryX (plot, n, k), plot.getY(), 1.0f, kStageMarkHeight);
    }

    drawScopeTitle (g, r, multiband ? "Mov" : "GR");
    drawScopeReadout (g, r, pressScopeReadout (currentValue));
    drawScopeBorder (g, r, kCornerRadius);
}

void PressScope::drawHistoryFill (juce::Graphics& g, juce::Rectangle<float> plot, int count)
{
    if (count < 1)
        return;

    const auto half = plot.getHeight() * 0.5f;
    const auto centre = plot.getY() + half;
    const auto amplitude = half - 1.0f;

    const auto extent = [this, count, amplitude] (int k)
    {
        const auto dB = levelHistory[(size_t) slotOfEntry (count, k)];
        // Linear in dB: -30 dB is halfway from the floor to 0 dB. In a plot 102 px high the
        // amplitude is 50 px, so the band reaches 25 px either side of the centre.
        return juce::jlimit (0.0f, 1.0f, (dB - kFloorDb) / -kFloorDb) * amplitude;
    };

    juce::Path band;
    band.startNewSubPath (entryX (plot, count, 0), centre - extent (0));

    for (int k = 1; k < count; ++k)
        band.lineTo (entryX (plot, count, k), centre - extent (k));

    for (int k = count - 1; k >= 0; --k)
        band.lineTo (entryX (plot, count, k), centre + extent (k));

    band.closeSubPath();

    g.setColour (accentColour.withAlpha (kLevelFillAlpha));
    g.fillPath (band);
    g.setColour (accentColour.withAlpha (kLevelStrokeAlpha));
    g.strokePath (band, juce::PathStrokeType (1.0f));
}

void PressScope::drawHistoryLine (juce::Graphics& g, juce::Rectangle<float> plot, int count)
{
    if (count < 1)
        return;

    auto visible = false;
    juce::Path line;
    line.startNewSubPath (entryX (plot, count, 0), plot.getY());

    for (int k = 0; k < count; ++k)
    {
        // 12 dB hangs halfway down the plot, and 24 dB or more stays on the bottom edge. Nothing
        // is drawn unless an entry exceeds 0.002 * 24 = 0.048 dB.
        const auto q = juce::jlimit (0.0f, 1.0f, reductionHistory[(size_t) slotOfEntry (count, k)] / kFullReductionDb);
        visible = visible || q > kVisibleReduction;
        line.lineTo (entryX (plot, count, k), plot.getY() + q * plot.getHeight());
    }

    if (! visible)
        return;

    // A closed copy serves the fill; the stroke keeps the open line, so closing adds no stroke
    // along the top edge.
    auto area = line;
    area.lineTo (entryX (plot, count, count - 1), plot.getY());
    area.closeSubPath();

    g.setColour (Palette::amber.withAlpha (kReductionFillAlpha));
    g.fillPath (area);
    g.setColour (Palette::amber.withAlpha (kTraceAlpha));
    g.strokePath (line, juce::PathStrokeType (1.2f));
}
