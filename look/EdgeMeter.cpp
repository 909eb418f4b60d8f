/*
 * Draws a two-channel level meter from readings copied out of an analyser. The refresh call takes
 * the readings, latches the over flag and asks for a repaint; painting uses only those copies, so
 * bars, ticks and readout come from the same refresh. A click clears the flag. Levels stay linear
 * in the members and become decibels only when drawn.
 */
#include "look/EdgeMeter.h"

#include "look/GlassSliderMeter.h"
#include "look/Palette.h"
#include "look/TextStyles.h"
#include "look/ValueAndUnit.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kFloorDb = -60.0f;
    constexpr float kShownFloorDb = -59.95f;   // one decimal above the floor, so -60.0 never shows
    constexpr float kMovedReading = 0.0001f;   // linear amplitude
    constexpr float kFullScale = 1.0f;
    constexpr int kFooterHeight = 28;          // px
    constexpr int kBarGap = 4;
    constexpr int kBarWidth = 24;
    constexpr int kReadoutHeight = 14;
    constexpr int kCaptionHeight = 13;
    constexpr float kReadoutPoints = 11.0f;
}

EdgeMeter::EdgeMeter (LevelAnalyser& analyser, const juce::String& labelText)
    : source (analyser)
    , label (labelText)
{
    setTooltip (label + " level - click to clear the over indicator");
}

EdgeMeter::~EdgeMeter() = default;

// An amplitude of 0.1 is -20 dB, 40 dB above the floor, and gives 40 / 60, about 0.67. Silence is
// handled apart because its logarithm is not finite, and levels above full scale are held at 1.
float EdgeMeter::gainToProportion (float gain) noexcept
{
    const auto db = gain <= 0.0f ? kFloorDb : std::max (kFloorDb, 20.0f * std::log10 (gain));
    return juce::jlimit (0.0f, 1.0f, (db - kFloorDb) / -kFloorDb);
}

juce::String EdgeMeter::peakReadout (float peak)
{
    // Unlike the bar, the readout has no upper limit: 0.5 reads as 6.0 below zero, and a peak of 2
    // as 6.0 above it.
    const auto db = peak > 0.0f ? std::max (kFloorDb, 20.0f * std::log10 (peak)) : kFloorDb;
    const auto text = peak > 0.0f && db > kShownFloorDb ? juce::String (db, 1) : juce::String ("-inf");
    return splitValueAndUnit (text).value;
}

void EdgeMeter::refresh()
{
    auto changed = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto peak = source.getPeak (ch);
        const auto rms = source.getRms (ch);

        // Compare before the copies below are overwritten, or no movement would ever be seen.
        changed = changed || std::abs (peak - peaks[ch]) > kMovedReading || std::abs (rms - levels[ch]) > kMovedReading;
        peaks[ch] = peak;
        levels[ch] = rms;

        // Strictly above full scale, so a peak of exactly 1.0 does not light it. Only a click
        // resets the flag, and a peak still too high lights it again at the next refresh.
        if (peak > kFullScale && ! over)
        {
            over = true;
            changed = true;
        }
    }

    if (changed)
        repaint();
}

void EdgeMeter::mouseDown (const juce::MouseEvent&)
{
    if (over)
    {
        over = false;
        repaint();
    }
}

void EdgeMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The footer claims its height first. At 200 px the bar gets 200 - 28 - 4 = 168; at 28 px or
    // less nothing is left and no bar is drawn. The min calls keep the heights from going
    // negative.
    const auto footer = std::min (h, kFooterHeight);
    const auto meterHeight = h - footer;
    const auto barHeight = meterHeight - std::min (meterHeight, kBarGap);

    if (barHeight > 0)
    {
        // Bars follow the RMS levels and ticks the peaks, both on the same scale.
        const float barLevels[2] { gainToProportion (levels[0]), gainToProportion (levels[1]) };
        const float ticks[2] { gainToProportion (peaks[0]), gainToProportion (peaks[1]) };
        drawMeterBar (g, juce::Rectangle<int> ((w - kBarWidth) / 2, 0, kBarWidth, barHeight).toFloat(), barLevels, ticks,
                      over);
    }

    const auto readoutHeight = std::min (footer, kReadoutHeight);

    g.setColour (Palette::text);
    g.setFont (getFont (TextStyles::value).withPointHeight (kReadoutPoints));
    // One number serves both channels, taken from the louder peak.
    g.drawText (peakReadout (std::max (peaks[0], peaks[1])), juce::Rectangle<int> (0, h - footer, w, readoutHeight),
                juce::Justification::centred, false);

    g.setColour (Palette::textDim);
    g.setFont (getFont (TextStyles::subCaption));
    // The caption takes what the readout leaves: a full footer has 14 px left, of which it uses
    // 13. In a footer of 14 px or less its height is zero.
    g.drawText (label, juce::Rectangle<int> (0, h - footer + readoutHeight, w, std::min (footer - readoutHeight, kCaptionHeight)),
                juce::Justification::centred, false);
}
