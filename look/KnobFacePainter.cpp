/*
 * Paints one knob face from plain values: drawKnobFace derives the sizes from the shorter side of
 * the bounds, turns the value and its neutral point into angles, then layers cap shadow, track,
 * value arc, macro arcs, cap, pointer, inner readout and overflow badge in that order, later
 * layers covering earlier ones. One KnobMetrics carries the geometry to the steps, which have
 * their own size limits, so a shrinking face loses its shadow and pointer first, then its cap, and
 * its track last. What outlives a paint sits in KnobPaintCache, whose shadow images are built on
 * first use.
 */
#include "look/KnobFacePainter.h"

#include "look/GlassGlow.h"
#include "look/GlassPrimitives.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kHalfDegree = 0.008726646f;
    constexpr float kSegmentOverlap = 0.010471975f; // 0.6 degrees, so the segments leave no seams
    constexpr int kArcSegments = 18;
    constexpr float kLargeKnobSize = 60.0f;

    // Hovering takes less off white, so the cap's middle brightens: red is 255 - 213 = 42 at rest
    // and 255 - 213 / 1.08, cut to 57, when hovered.
    juce::Colour capCentreColour (bool hovered) noexcept
    {
        const auto k = 1.0f / (1.0f + (hovered ? 0.08f : 0.0f));
        const auto channel = [k] (float depth) { return (juce::uint8) (255.0f - depth * k); };
        return juce::Colour (channel (213.0f), channel (209.0f), channel (200.0f));
    }
}

float knobAngleFor (float proportion) noexcept
{
    // Proportion 0.25 gives -67.5 degrees and 0.5 points straight up. Nothing is clamped here; the
    // drawing code limits its proportions before it calls.
    return juce::degreesToRadians (270.0f * proportion - 135.0f);
}

KnobMetrics knobMetricsFor (float size) noexcept
{
    KnobMetrics m;
    m.size = size;
    m.large = size >= kLargeKnobSize;
    m.trackWidth = m.large ? 5.0f : 3.2f;

    const auto pad = m.large ? 2.5f : 1.6f;
    const auto capGap = m.large ? 5.0f : 3.0f;

    // Worked from the edge inwards: a 60 px face gets a track radius of 30 - 2.5 - 1 = 26.5 and a
    // cap radius of 26.5 - 2.5 - 5 = 19. Both turn negative on tiny faces, so the drawing steps
    // test them.
    m.radius = size * 0.5f - pad - 1.0f;
    m.capRadius = m.radius - pad - capGap;
    return m;
}

KnobPaintCache::KnobPaintCache()
    : valueFont (getFont (TextStyles::bigValue))
    , unitFont (getFont (TextStyles::knobUnit))
    , badgeFont (getFont (TextStyles::value))
{
}

void drawCentredGlyphs (juce::Graphics& g, const juce::Font& font, const juce::String& text, float centreX,
                        float baselineY)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, baselineY);

    // The text is laid out from x = 0 and then shifted, since its extent is known only after
    // layout. Whitespace counts towards the box, so a trailing space moves the visible glyphs
    // left.
    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, centreX - box.getCentreX(), 0.0f);
    glyphs.draw (g);
}

float proportionToArc (float p, float neutral, float start, float end) noexcept
{
    // A neutral at either end would leave one side with a zero or tiny divisor, so the mapping is
    // plainly linear there.
    if (neutral <= 0.001f || neutral >= 0.999f)
        return start + (end - start) * p;

    const auto mid = (start + end) * 0.5f;

    if (p < neutral)
        return start + (p / neutral) * (mid - start);

    // With neutral 0.25 on -135..135, p = 0.625 is halfway through the upper part and lands at 0 +
    // 0.5 * 135 = 67.5.
    return mid + ((p - neutral) / (1.0f - neutral)) * (end - mid);
}

void drawKnobFace (KnobPaintCache& cache, juce::Graphics& g, juce::Rectangle<float> bounds, float value,
                   const juce::Colour ramp[3], KnobFaceState state, const ValueAndUnit& readout,
                   const std::vector<ModulationArc>& arcs)
{
    const auto metrics = knobMetricsFor (std::min (bounds.getWidth(), bounds.getHeight()));

    // A face too small for its own track has nothing to show.
    if (metrics.radius <= 0.0f)
        return;

    const auto centre = bounds.getCentre();
    const auto valueAngle = knobAngleFor (Glass::clampUnit (value));
    const auto startAngle = knobAngleFor (Glass::clampUnit (state.neutral));

    // On small faces capRadius is size / 2 - 7.2, so the shadow appears above 22.4 px, together
    // with the pointer.
    if (metrics.capRadius > 4.0f)
    {
        const auto& shadow = getKnobShadowImage (cache, metrics);
        // The image is drawn with the context's current opacity, which earlier drawing may have
        // lowered.
        g.setOpacity (1.0f);
        g.drawImageAt (shadow, juce::roundToInt (centre.x - (float) shadow.getWidth() * 0.5f),
                       juce::roundToInt (centre.y + 0.14f * metrics.capRadius - (float) shadow.getHeight() * 0.5f));
    }

    g.setColour (Palette::knobTrack);
    g.strokePath (Glass::arcPath (centre, metrics.radius, knobAngleFor (0.0f), knobAngleFor (1.0f)),
                  Glass::roundStroke (metrics.trackWidth));

    drawValueArc (g, centre, metrics, startAngle, valueAngle, ramp, state);

    if (! arcs.empty())
        drawModulationArcs (g, centre, metrics, arcs, state.off);

    drawKnobCap (g, centre, metrics, state);
    drawKnobPointer (g, centre, metrics, valueAngle, state);

    if (metrics.large && readout.value.isNotEmpty())
        drawKnobInnerReadout (cache, g, centre, metrics, readout, state);

    drawMacroOverflowBadge (g, centre, metrics, (int) arcs.size(), state.off, cache.badgeFont);
}

// A large face with cap radius 19 gives 2 * 76 + 1 = 153. Doubling frees the lowest bit for the
// size class, which must be in the key because it sets the blur.
int knobShadowKey (const KnobMetrics& metrics) noexcept
{
    // Cap radii are told apart to a quarter pixel; small and large faces never share.
    return 2 * juce::roundToInt (4.0f * metrics.capRadius) + (metrics.large ? 1 : 0);
}

const juce::Image& getKnobShadowImage (KnobPaintCache& cache, const KnobMetrics& metrics)
{
    const auto key = knobShadowKey (metrics);

    if (const auto found = cache.shadows.find (key); found != cache.shadows.end())
        return found->second;

    const auto blur = juce::roundToInt ((metrics.large ? 4.0f : 2.5f) * 2.2f);
    const auto diameter = std::max (0.0f, 2.0f * metrics.capRadius);
    // Two blurs of margin on each side give the shadow room to spread: a large cap of radius 19
    // has blur 9 and a side of 38 + 36 = 74 px.
    const auto side = (int) std::ceil (diameter) + 4 * blur;

    juce::Image image (juce::Image::ARGB, side, side, true);

    {
        juce::Graphics ig (image);
        juce::Path disc;
        disc.addEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ (float) side * 0.5f, (float) side * 0.5f }));

        const juce::Colour shade (0x8c000000);
        Glass::drawShadowForPath (ig, disc, shade, blur);
        ig.setColour (shade);
        ig.fillPath (disc);
    }

    // A std::map leaves its elements in place, so the returned reference survives later
    // insertions.
    return cache.shadows.emplace (key, std::move (image)).first->second;
}

void drawValueArc (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, float fromAngle,
                   float toAngle, const juce::Colour ramp[3], KnobFaceState state)
{
    // With the value on its neutral point there is no arc to show, and the pointer alone marks the
    // position.
    if (std::abs (toAngle - fromAngle) <= kHalfDegree)
        return;

    const auto lo = std::min (fromAngle, toAngle);
    const auto hi = std::max (fromAngle, toAngle);

    if (! state.off)
    {
        const auto glowWidth = (state.hovered ? 1.6f : 1.0f) * (metrics.large ? 3.5f : 2.5f);
        strokeGlowPath (g, Glass::arcPath (centre, metrics.radius, lo, hi), ramp[1], metrics.trackWidth + 2.0f,
                        glowWidth, state.hovered ? 0.55f : 0.45f);
    }

    const auto span = hi - lo;

    for (int i = 0; i < kArcSegments; ++i)
    {
        const auto a0 = lo + span * (float) i / (float) kArcSegments;
        // Each segment runs on under the next one, and the limit keeps the last from passing the
        // arc's end. A full 270 degree arc has steps of 15 degrees, stroked 15.6 long.
        const auto a1 = std::min (hi, lo + span * (float) (i + 1) / (float) kArcSegments + kSegmentOverlap);

        // The brightest segment sits at the value end, on either side of the start.
        auto t = ((float) i + 0.5f) / (float) kArcSegments;

        // Segments run by rising angle, so below the start the ramp must be flipped: the first
        // segment's t = 0.5 / 18 = 0.028 becomes 0.972.
        if (toAngle < fromAngle)
            t = 1.0f - t;

        // Round caps on the inner segments would bulge over their neighbours' colours.
        const auto isEnd = i == 0 || i == kArcSegments - 1;
        g.setColour (state.off ? Palette::arcOff : rampColour (ramp, t));
        g.strokePath (Glass::arcPath (centre, metrics.radius, a0, a1),
                      juce::PathStrokeType (metrics.trackWidth, juce::PathStrokeType::curved,
                                            isEnd ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
    }
}

void drawModulationArcs (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics,
                         const std::vector<ModulationArc>& arcs, bool off)
{
    const auto count = std::min<size_t> (arcs.size(), 2);

    for (size_t i = 0; i < count; ++i)
    {
        const auto& arc = arcs[i];
        // The rings lie outside the track: on a 60 px face their radii are 32 and 35, beyond the
        // face's own half size of 30.
        const auto radius = metrics.trackWidth * 0.5f + metrics.radius + 3.0f + 3.0f * (float) i;
        // The cast picks the overload taking alpha as a byte; the float one expects 0..1.
        const auto colour = (off ? Palette::muted : arc.colour).withAlpha ((juce::uint8) 0xe6);

        const auto a0 = knobAngleFor (Glass::clampUnit (std::min (arc.from, arc.to)));
        const auto a1 = knobAngleFor (Glass::clampUnit (std::max (arc.from, arc.to)));

        g.setColour (colour);

        // A range this narrow, about half a degree, would hardly show as a stroke, so a 2 px dot
        // marks it.
        if (a1 - a0 <= 0.01f)
        {
            const auto start = centre.getPointOnCircumference (radius, a0);
            g.fillEllipse (juce::Rectangle<float> (2.0f, 2.0f).withCentre (start));
        }
        else
        {
            g.strokePath (Glass::arcPath (centre, radius, a0, a1), Glass::roundStroke (2.0f));
        }

        // A current above 1 is held at the track's end, while a negative one draws no dot.
        if (arc.current >= 0.0f && ! off)
        {
            juce::Path dot;
            dot.addEllipse (juce::Rectangle<float> (5.2f, 5.2f)
                                .withCentre (centre.getPointOnCircumference (radius, knobAngleFor (std::min (1.0f, arc.current)))));
            Glass::drawShadowForPath (g, dot, arc.colour.withAlpha ((juce::uint8) 0xe6), 6);
            g.setColour (arc.colour);
            g.fillPath (dot);
        }
    }
}

void drawMacroOverflowBadge (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, int arcCount,
                             bool off, const juce::Font& font)
{
    if (arcCount <= 2)
        return;

    g.setColour (off ? Palette::textDim : Palette::text);
    // Five arcs read "+3". The baseline is 1 px below the face's square, so the badge needs room
    // there.
    drawCentredGlyphs (g, font, "+" + juce::String (arcCount - 2), centre.x, centre.y + metrics.size * 0.5f + 1.0f);
}

void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, KnobFaceState state)
{
    const auto r = metrics.capRadius;

    if (r <= 2.0f)
        return;

    const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
    const juce::Point<float> light (centre.x, centre.y - 0.44f * r);

    // The light sits 0.44 r above the centre, so the disc's farthest point is 1.44 r away and
    // stays within the gradient's 1.56 r.
    juce::ColourGradient body (capCentreColour (state.hovered), light, juce::Colour (0xff0a0b0e),
                               light.translated (1.56f * r, 0.0f), true);
    body.addColour (0.55, juce::Colour (0xff14161b));
    g.setGradientFill (body);
    g.fillEllipse (disc);

    juce::Path rim;
    rim.addEllipse (Glass::outlineBox (disc));
    // The highlight fades to nothing at the centre's height, leaving the lower half of the rim
    // unlit.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (state.hovered ? 0.38f : 0.3f),
                                             centre.x, disc.getY(), juce::Colours::white.withAlpha (0.0f),
                                             centre.x, centre.y, false));
    g.strokePath (rim, Glass::roundStroke (1.0f));
}

void drawKnobPointer (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, float angle,
                      KnobFaceState state)
{
    const auto r = metrics.capRadius;

    if (r <= 4.0f)
        return;

    // A large cap of radius 19 gets a short mark from 17 to 12 px, which leaves the middle to the
    // readout; a small cap's line reaches further in.
    const auto outer = metrics.large ? r - 2.0f : r - 1.5f;
    const auto inner = metrics.large ? r - 7.0f : 0.38f * r;

    juce::Path line;
    line.startNewSubPath (centre.getPointOnCircumference (outer, angle));
    line.lineTo (centre.getPointOnCircumference (inner, angle));

    g.setColour (state.off ? Palette::textDim : Palette::bright);
    g.strokePath (line, Glass::roundStroke (metrics.large ? 2.2f : 2.0f));
}

void drawKnobInnerReadout (KnobPaintCache& cache, juce::Graphics& g, juce::Point<float> centre,
                           const KnobMetrics& metrics, const ValueAndUnit& readout, KnobFaceState state)
{
    const auto maxWidth = 1.7f * metrics.capRadius;

    // A cap with no room for text; a negative width would mirror it.
    if (maxWidth <= 0.0f)
        return;

    auto font = cache.valueFont;
    auto width = font.getStringWidthFloat (readout.value);

    if (width > maxWidth)
    {
        // Shrinks in proportion to the excess, but not below 11 px, so the text may still be too
        // wide and is measured again. The font is a copy, so the cached one keeps its height.
        font = font.withHeight (std::max (11.0f, font.getHeight() * maxWidth / width));
        width = font.getStringWidthFloat (readout.value);
    }

    g.setColour (state.off ? Palette::textDim : Palette::bright);

    // The value's baseline moves up when a unit has to fit beneath it.
    const auto dy = readout.unit.isNotEmpty() ? 3.0f : 5.5f;

    // The half pixel absorbs rounding after the shrink, so only text stopped by the 11 px floor
    // should get here.
    if (width > maxWidth + 0.5f)
    {
        g.setFont (font);
        // The box's top is the wanted baseline less the font's ascent, which keeps the value at
        // the height the other branch gives it. The text may be squeezed to 70 % of its width on
        // its one line.
        g.drawFittedText (readout.value,
                          juce::Rectangle<int> (juce::roundToInt (centre.x - maxWidth * 0.5f),
                                                juce::roundToInt (centre.y + dy - font.getHeight() * font.getAscent()
                                                                                      / (font.getAscent() + font.getDescent())),
                                                juce::roundToInt (maxWidth), juce::roundToInt (font.getHeight())),
                          juce::Justification::centred, 1, 0.7f);
    }
    else
    {
        drawCentredGlyphs (g, font, readout.value, centre.x, centre.y + dy);
    }

    if (readout.unit.isNotEmpty())
    {
        g.setColour (Palette::textDim);
        drawCentredGlyphs (g, cache.unitFont, readout.unit.toUpperCase(), centre.x, centre.y + 16.0f);
    }
}
