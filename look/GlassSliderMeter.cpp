/*
 * Paints a horizontal slider and a two-bar level meter from plain numbers, keeping nothing between
 * calls. Both pass their positions through Glass::clampUnit, so values outside 0..1, or NaN, still
 * land on the track or inside the well. The order of painting matters: thumb over track, and bars,
 * peaks and over strip on top of the well.
 */
#include "look/GlassSliderMeter.h"

#include "look/GlassPrimitives.h"
#include "look/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kThumbDiameter = 14.0f;
    constexpr float kTrackHeight = 6.0f;

    // Red over the top 12 %, amber down to 30 %, green below.
    juce::ColourGradient meterGradient (juce::Rectangle<float> inner)
    {
        // The stop at 0.3 and the end colour are the same, so the lower 70 % is plain green.
        juce::ColourGradient gradient (Palette::red, 0.0f, inner.getY(), Palette::green, 0.0f, inner.getBottom(), false);
        gradient.addColour (0.12, Palette::amber);
        gradient.addColour (0.3, Palette::green);
        return gradient;
    }
}

void drawGlassLinearSlider (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, bool highlighted)
{
    // The track is inset by half a thumb at each end, so the thumb stays within bounds at 0 and 1.
    // A width of 114 gives a 100 px track starting at 7, and proportion 0.25 puts the thumb centre
    // at 32.
    const juce::Rectangle<float> track (bounds.getX() + kThumbDiameter * 0.5f, bounds.getCentreY() - kTrackHeight * 0.5f,
                                        std::max (0.0f, bounds.getWidth() - kThumbDiameter), kTrackHeight);

    g.setColour (Palette::well);
    g.fillRoundedRectangle (track, 3.0f);

    // The shadow line skips the 3 px corners, so a track of 6 px or less has no room for it.
    if (track.getWidth() > 6.0f)
    {
        g.setColour (juce::Colour (0x80000000));
        g.fillRect (juce::Rectangle<float> (track.getX() + 3.0f, std::round (track.getY()), track.getWidth() - 6.0f, 1.0f));
    }

    g.setColour (Palette::muted);
    g.fillRect (juce::Rectangle<float> (1.0f, 12.0f).withCentre (track.getCentre()));

    const auto p = Glass::clampUnit (proportion);
    const auto thumb = juce::Rectangle<float> (kThumbDiameter, kThumbDiameter)
                           .withCentre ({ track.getX() + track.getWidth() * p, track.getCentreY() });

    juce::Path circle;
    circle.addEllipse (thumb);
    Glass::drawShadowForPath (g, circle, juce::Colour (0x99000000), 6, { 0, 2 });

    // At rest the thumb is the bright colour dimmed by 1.04.
    g.setColour (highlighted ? juce::Colour (0xfff2f4f7) : juce::Colour (0xffe8eaed));
    g.fillPath (circle);
}

void drawMeterBar (juce::Graphics& g, juce::Rectangle<float> bounds, const float levels[2], const float peaks[2],
                   bool over)
{
    Glass::fillWell (g, bounds, 6.0f, 0xb2, 5.0f);

    const auto inner = bounds.reduced (3.0f);
    // Two bars share the inner width with a 2 px gap: bounds 20 px wide leave 14 inside and 6 for
    // each bar.
    const auto barWidth = std::max (0.0f, (inner.getWidth() - 2.0f) * 0.5f);
    // The gradient spans the full inner height, not the bar, so a colour marks a fixed level: a
    // bar at 0.5 is all green.
    const auto gradient = meterGradient (inner);

    for (int i = 0; i < 2; ++i)
    {
        const auto barX = inner.getX() + (float) i * (barWidth + 2.0f);
        const auto levelHeight = inner.getHeight() * Glass::clampUnit (levels[i]);

        if (levelHeight > 1.0f)
        {
            g.setGradientFill (gradient);
            // The opacity must follow the gradient, since setting a new fill replaces it.
            g.setOpacity (0.9f);
            g.fillRoundedRectangle (barX, inner.getBottom() - levelHeight, barWidth, levelHeight, 2.0f);
        }

        const auto peakHeight = inner.getHeight() * Glass::clampUnit (peaks[i]);

        // The line hangs 1.5 px down from the peak height, so the 2 px minimum keeps it above the
        // floor of the well.
        if (peakHeight > 2.0f)
        {
            g.setColour (juce::Colour (0xe6f2f4f7));
            g.fillRect (juce::Rectangle<float> (barX, inner.getBottom() - peakHeight, barWidth, 1.5f));
        }
    }

    if (over)
    {
        g.setColour (Palette::red);
        // Painted after the bars, so the strip stays visible across the top of both at full level.
        g.fillRoundedRectangle (inner.withHeight (4.0f), 2.0f);
    }

    Glass::strokeOutline (g, bounds, 6.0f, juce::Colour (0x0dffffff));
}
