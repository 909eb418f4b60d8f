/*
 * Draws the reverb's picture from a stored copy of its settings. update() compares the incoming
 * values with that copy, replaces it and asks for a repaint, and paint() works from the copy, so
 * new settings show only after update() has run. A type change starts a fade in which the old and
 * the new type are drawn over each other with alphas that add up to 1. The two drawing methods
 * therefore take type and alpha as arguments, while the remaining settings come from the shared
 * copy. The fade moves one step per update() call, so it needs regular calls to finish.
 */
#include "editor/panels/ReverbVisual.h"

#include "dsp/FloatCompare.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
    constexpr float kCornerRadius = 8.0f;
    constexpr float kInset = 10.0f;
    constexpr float kTop = 24.0f;             // below the title
    constexpr float kMinDiagramViewHeight = 96.0f;
    constexpr float kDiagramShare = 0.42f;
    constexpr float kMinResponseSize = 8.0f;

    constexpr float kOutlineAlpha = 0.85f;
    constexpr float kDetailAlpha = 0.36f;
    constexpr float kTimeZeroAlpha = 0.55f;
    constexpr float kEnvelopeFillAlpha = 0.22f;
    constexpr float kEnvelopeStrokeAlpha = 0.6f;
    constexpr float kNoEarlyAlpha = 0.7f;
    constexpr float kReflectionAlpha = 0.95f;
    constexpr float kMarkerAlpha = 0.5f;

    // 57 points make 56 straight steps; a tail starting at 0 ms gets one about every 10.7 ms.
    constexpr int kEnvelopePoints = 57;
    constexpr float kEnvelopeHeight = 0.72f; // of the sketch's height at the tail's start
    constexpr float kMinDecaySeconds = 0.05f;
    constexpr int kReflections = 28;
    constexpr float kReflectionHeight = 0.82f;
    constexpr float kMarkerDotPitch = 3.0f;

    // A fixed sequence, so the reflections look the same on every paint.
    constexpr uint32_t kReflectionSeed = 0x5eed;

    // A linear congruential step. The unsigned product wraps modulo 2^32 by definition, so the
    // sequence is the same on every platform.
    uint32_t nextRandom (uint32_t seed) noexcept { return seed * 1664525u + 1013904223u; }
}

juce::String reverbTypeName (int type)
{
    static const char* const names[] { "Plate", "Room", "Hall" };
    return names[juce::jlimit (0, 2, type)];
}

juce::uint8 alphaByte (float alpha) noexcept
{
    // The negated test also catches NaN, which would otherwise reach the rounding. An alpha of
    // 0.36 gives 91.8 and so the byte 92.
    if (! (alpha > 0.0f))
        return 0;

    return alpha >= 1.0f ? juce::uint8 (255) : (juce::uint8) juce::roundToInt (255.0f * alpha);
}

ReverbVisual::ReverbVisual() = default;

ReverbVisual::~ReverbVisual() = default;

juce::Colour ReverbVisual::ink (float alpha) const
{
    // The alpha replaces the colour's own, so both states get the same opacity and differ only in
    // hue and brightness.
    return (moduleOn ? accentColour : Palette::textDim).withAlpha (alphaByte (alpha));
}

void ReverbVisual::update (const ReverbSettings& s, bool on)
{
    auto changed = true;

    if (s.type != settings.type)
    {
        // A second change in the middle of a fade restarts it from the type that was fading in;
        // the older picture is dropped at once.
        previousType = settings.type;
        morph = 0.0f;
    }
    else
    {
        // This must run before the copy below, or the new values would be compared with
        // themselves. The tolerance keeps rounding noise from causing repaints.
        changed = on != moduleOn || ! nearlyEqual (s.size, settings.size) || ! nearlyEqual (s.decay, settings.decay)
               || ! nearlyEqual (s.preDelayMs, settings.preDelayMs) || ! nearlyEqual (s.damping, settings.damping)
               || ! nearlyEqual (s.density, settings.density);
    }

    settings = s;
    moduleOn = on;

    if (morph < 1.0f)
    {
        // The first step is taken in the call that sees the change: 0.12, 0.24 and so on to 0.96,
        // then 1.08 held at 1 on the ninth. Settings that change during a fade need no test, since
        // each step repaints anyway.
        morph = std::min (morph + morphStep, 1.0f);
        repaint();
    }
    else if (changed)
    {
        repaint();
    }
}

void ReverbVisual::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const juce::Rectangle<float> r (w, h);
    drawScopeBackground (g, r, kCornerRadius);

    const auto innerWidth = std::max (w - 2.0f * kInset, 0.0f);
    // For heights of 32 and more this is h - 32: 24 above for the title and 8 left free below. The
    // outer limit keeps it from going negative in a very low view.
    const auto available = std::max (std::max (h - 16.0f, 0.0f) + 8.0f - kTop, 0.0f);
    const auto morphing = morph < 1.0f;
    const auto type = settings.type;

    if (h >= kMinDiagramViewHeight)
    {
        // At the minimum height of 96, 64 is available: the diagram gets 26.9, the gap 2 and the
        // response the remaining 35.1. A lower view drops the diagram and gives the response
        // everything.
        const auto diagramHeight = kDiagramShare * available;
        const auto below = available - diagramHeight;
        const auto gap = std::min (below, 2.0f);
        const juce::Rectangle<float> diagram (kInset, kTop, innerWidth, diagramHeight);
        const juce::Rectangle<float> response (kInset, kTop + diagramHeight + gap, innerWidth, below - gap);

        if (morphing)
        {
            // The old type is drawn with the current size, decay and pre-delay, so only what
            // depends on the type fades.
            drawSpaceDiagram (g, diagram, previousType, 1.0f - morph);
            drawResponse (g, response, previousType, 1.0f - morph);
        }

        const auto alpha = morphing ? morph : 1.0f;
        drawSpaceDiagram (g, diagram, type, alpha);
        drawResponse (g, response, type, alpha);
    }
    else
    {
        const juce::Rectangle<float> response (kInset, kTop, innerWidth, available);

        if (morphing)
            drawResponse (g, response, previousType, 1.0f - morph);

        drawResponse (g, response, type, std::min (morph, 1.0f));
    }

    // Title, readout and border come last so that the sketch cannot cover them. The readout names
    // the new type from the first step of a fade.
    drawScopeTitle (g, r, "Tail");
    drawScopeReadout (g, r, { reverbTypeName (type), {} });
    drawScopeBorder (g, r, kCornerRadius);
}

void ReverbVisual::drawSpaceDiagram (juce::Graphics& g, juce::Rectangle<float> area, int type, float alpha)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const auto cx = x + w * 0.5f;
    const auto b = y + h - 1.0f;
    // Limits the drawing's width by the height as well, so a wide, low area keeps the proportions
    // and leaves its sides empty.
    const auto span = std::min (2.6f * h, w - 6.0f);

    juce::Path outline, detail;

    if (type == 0)
    {
        // With the span set by the height, 0.42 x 2.6h is 1.09h and the 0.85h limit wins; the span
        // limit matters only in a narrow area.
        const auto pw = std::min (0.85f * h, 0.42f * span);
        const auto px = cx - pw * 0.5f;
        const auto py = y + 3.0f;
        const auto ph = h - 7.0f;
        outline.addRoundedRectangle (px, py, pw, ph, 1.5f);

        detail.startNewSubPath (px - 6.0f, b);
        detail.lineTo (px, py);
        detail.startNewSubPath (px + pw + 6.0f, b);
        detail.lineTo (px + pw, py);

        for (int k = 1; k <= 3; ++k)
        {
            const auto ly = py + (float) k * ph / 4.0f;
            detail.startNewSubPath (px + 2.0f, ly);
            detail.lineTo (px + pw - 2.0f, ly);
        }
    }
    else if (type == 1)
    {
        const auto rw = 0.62f * span;
        const auto rh = 0.66f * h;
        const auto rx = cx - rw * 0.5f;
        const auto ry = b - rh;
        // The lid ends 0.66 + 0.2 = 0.86 of the height above the base line. Its right end lies
        // 0.66 x 0.62 = 0.41 of the span from the centre, inside the half span.
        const auto lid = ry - 0.2f * h;
        outline.addRectangle (rx, ry, rw, rh);
        outline.startNewSubPath (rx, ry);
        outline.lineTo (rx + 0.16f * rw, lid);
        outline.lineTo (rx + 1.16f * rw, lid);
        outline.lineTo (rx + rw, ry);

        const juce::Point<float> source (rx + 0.3f * rw, ry + 0.5f * rh);
        // Two paths leave one source point: one meets the right wall and then the floor, the other
        // goes straight to the left wall.
        detail.startNewSubPath (source);
        detail.lineTo (rx + rw - 1.0f, ry + 0.28f * rh);
        detail.lineTo (rx + 0.45f * rw, ry + rh - 1.0f);
        detail.startNewSubPath (source);
        detail.lineTo (rx + 1.0f, ry + 0.75f * rh);
    }
    else
    {
        const auto hw = std::min (w - 4.0f, 0.92f * span);
        const auto left = cx - hw * 0.5f;
        const auto wallTop = b - 0.34f * h;
        outline.startNewSubPath (left, b);
        outline.lineTo (left, wallTop);
        // The control point lies above the area, but a quadratic curve only reaches halfway to it:
        // the roof peaks about 0.18h below the top edge.
        outline.quadraticTo (cx, y + 2.0f - 0.3f * h, left + hw, wallTop);
        outline.lineTo (left + hw, b);

        for (const auto side : { -1.0f, 1.0f })
        {
            detail.startNewSubPath (cx, b - 0.18f * h);
            detail.lineTo (cx + 0.46f * side * hw, wallTop + 0.06f * h);
            detail.lineTo (cx + 0.16f * side * hw, y + 2.0f + 0.16f * h);
        }
    }

    g.setColour (ink (kOutlineAlpha * alpha));
    g.strokePath (outline, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (ink (kDetailAlpha * alpha));
    g.strokePath (detail, juce::PathStrokeType (1.0f));
}

void ReverbVisual::drawResponse (juce::Graphics& g, juce::Rectangle<float> area, int type, float alpha)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    if (w < kMinResponseSize || h < kMinResponseSize)
        return;

    // Times outside the sketch are held at its edges, so a late reflection lands on the right edge
    // instead of outside the area.
    const auto timeX = [x, w] (float ms) { return x + w * juce::jlimit (0.0f, 1.0f, ms / sketchMs); };
    const auto top = y + 1.0f;
    const auto bottom = y + h - 1.0f;

    const auto geometry = reverbGeometry (type);
    const auto voicing = reverbVoicing (type);
    const auto decaySeconds = reverbDecaySeconds (settings);
    const auto onset = std::min (std::max (settings.preDelayMs, 0.0f) + voicing.preDelayOffsetMs, sketchMs);
    // Size moves the spread linearly between the geometry's two end values; it sets both the width
    // of the reflection group and the tail's delay.
    const auto spread = geometry.diffusionMsAtSize0
                      + (geometry.diffusionMsAtSize1 - geometry.diffusionMsAtSize0) * juce::jlimit (0.0f, 1.0f, settings.size);

    g.setColour (Palette::plotFill.withAlpha (alphaByte (alpha)));
    g.fillRect (juce::Rectangle<float> (x, (float) juce::roundToInt (bottom), w, 1.0f));
    g.setColour (Palette::textDim.withAlpha (alphaByte (kTimeZeroAlpha * alpha)));
    g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), top, 1.0f, bottom - top));

    // 60 dB of decay over the decay time.
    const auto tailStart = type == 0 ? onset : onset + spread * 0.5f;
    // The lower limit keeps the division below away from zero.
    const auto decayMs = 1000.0f * std::max (decaySeconds, kMinDecaySeconds);
    juce::Path envelope;
    envelope.startNewSubPath (timeX (tailStart), bottom);

    for (int i = 0; i < kEnvelopePoints; ++i)
    {
        const auto t = tailStart + (float) i * (sketchMs - tailStart) / (float) (kEnvelopePoints - 1);
        // The exponent reaches -3, a factor of 0.001, after one decay time. With a decay of 2 s,
        // 600 ms into the tail gives 10^-0.9 = 0.126, drawn at 0.09 of the height.
        const auto level = kEnvelopeHeight * std::pow (10.0f, -3.0f * (t - tailStart) / decayMs);
        envelope.lineTo (timeX (t), bottom - (bottom - top) * level);
    }

    envelope.lineTo (x + w, bottom);
    envelope.closeSubPath();
    g.setColour (ink (kEnvelopeFillAlpha * alpha));
    g.fillPath (envelope);
    g.setColour (ink (kEnvelopeStrokeAlpha * alpha));
    g.strokePath (envelope, juce::PathStrokeType (1.0f));

    if (type == 0)
    {
        g.setColour (Palette::textDim.withAlpha (alphaByte (kNoEarlyAlpha * alpha)));
        g.setFont (getFont (TextStyles::subCaption));
        g.drawText ("NO ER", juce::Rectangle<float> (x + 4.0f, y, std::max (w - 8.0f, 0.0f), std::min (h, 10.0f)),
                    juce::Justification::topRight, true);
    }
    else
    {
        // The outer limit keeps a high density from pushing the bars past their full height.
        // Density 0 gives level 0, and then no bar is drawn.
        const auto level = juce::jlimit (0.0f, 1.0f, juce::jlimit (0.0f, 2.0f, settings.density) * geometry.earlyLevel);
        auto seed = kReflectionSeed;
        g.setColour (ink (kReflectionAlpha * alpha));

        for (int i = 0; i < kReflections; ++i)
        {
            seed = nextRandom (seed);
            const auto along = (float) i / (float) (kReflections - 1);
            // The upper 24 bits fit a float exactly, so dividing by 2^24 gives a value from 0 to
            // just below 1.
            const auto random = (float) (seed >> 8) / 16777216.0f;
            // The bars shrink along the group to 0.4 of the first one's scale, and the random part
            // varies each between 0.35 and 1 of that. At level 1 the last bar stays below 0.4 x
            // 0.82 = 0.33 of the height.
            const auto height = (1.0f - 0.6f * along) * level * (0.35f + 0.65f * random) * (bottom - top) * kReflectionHeight;

            if (height > 0.0f)
                g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (timeX (onset + spread * along)), bottom - height,
                                                    1.0f, height));
        }
    }

    g.setColour (ink (kMarkerAlpha * alpha));

    // A dotted line marks the onset, which lies before the tail's start for the types with
    // reflections.
    for (auto dotY = top; dotY < bottom; dotY += kMarkerDotPitch)
        g.fillRect (juce::Rectangle<float> (timeX (onset), dotY, 1.0f, 1.5f));
}
