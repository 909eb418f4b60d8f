#include "look/KnobFacePainter.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    const juce::Colour black (0xff000000);
    const auto* teal = ColourRamps::teal;

    float degrees (float d) { return juce::degreesToRadians (d); }

    // A 100 px face at (10, 10) in a 120 px image: centre (60, 60), track radius 46.5, cap radius 39.
    constexpr float kCentre = 60.0f;
    constexpr float kTrackRadius = 46.5f;
    constexpr float kCapRadius = 39.0f;

    juce::Image face (KnobPaintCache& cache, float value, KnobFaceState state, const ValueAndUnit& readout = {},
                      const std::vector<ModulationArc>& arcs = {}, juce::Colour canvas = black)
    {
        return probe::render (120, 120, [&] (juce::Graphics& g)
                              { drawKnobFace (cache, g, { 10.0f, 10.0f, 100.0f, 100.0f }, value, teal, state, readout, arcs); },
                              canvas);
    }

    juce::Colour onTrack (const juce::Image& image, float angle, float radius = kTrackRadius)
    {
        return probe::at (image, probe::onCircle ({ kCentre, kCentre }, radius, angle));
    }

    // The angle at the middle of value-arc segment i of an arc from lo to hi.
    float segmentMiddle (float lo, float hi, int i)
    {
        return lo + (hi - lo) * ((float) i + 0.5f) / 18.0f;
    }
}

TEST (KnobFace, MetricsFollowTheFaceSize)
{
    struct Case
    {
        float size, trackWidth, radius, capRadius;
        bool large;
    };

    // radius = size / 2 - pad - 1, cap = radius - pad - gap; pad 2.5 and gap 5 when large, else 1.6 and 3.
    const Case cases[] = {
        { 40.0f, 3.2f, 17.4f, 12.8f, false }, { 59.0f, 3.2f, 26.9f, 22.3f, false }, { 60.0f, 5.0f, 26.5f, 19.0f, true },
        { 100.0f, 5.0f, 46.5f, 39.0f, true }, { 8.0f, 3.2f, 1.4f, -3.2f, false },
    };

    for (const auto& c : cases)
    {
        const auto m = knobMetricsFor (c.size);
        EXPECT_FLOAT_EQ (m.size, c.size);
        EXPECT_FLOAT_EQ (m.trackWidth, c.trackWidth) << c.size;
        EXPECT_NEAR (m.radius, c.radius, 1.0e-5f) << c.size;
        EXPECT_NEAR (m.capRadius, c.capRadius, 1.0e-5f) << c.size;
        EXPECT_EQ (m.large, c.large) << c.size;
    }

    EXPECT_FLOAT_EQ (knobAngleFor (0.0f), degrees (-135.0f));
    EXPECT_FLOAT_EQ (knobAngleFor (0.5f), 0.0f);
    EXPECT_FLOAT_EQ (knobAngleFor (1.0f), degrees (135.0f));
}

TEST (KnobFace, ProportionToArcPutsTheNeutralValueMidway)
{
    const auto start = degrees (-135.0f), end = degrees (135.0f);

    struct Case
    {
        float p, neutral, angle;
    };

    const Case cases[] = {
        { 0.5f, 0.5f, 0.0f },           { 0.25f, 0.5f, degrees (-67.5f) }, { 0.0f, 0.5f, start },
        { 1.0f, 0.5f, end },            { 0.2f, 0.2f, 0.0f },              { 0.1f, 0.2f, degrees (-67.5f) },
        { 0.6f, 0.2f, degrees (67.5f) }, { 0.3f, 0.0f, degrees (-54.0f) },  { 0.3f, 1.0f, degrees (-54.0f) },
        { 0.7f, 0.0005f, degrees (54.0f) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (proportionToArc (c.p, c.neutral, start, end), c.angle, 1.0e-5f) << c.p << " about " << c.neutral;
}

TEST (KnobFace, UnipolarArcRunsFromTheMinimumToTheValueBrighteningTowardsIt)
{
    KnobPaintCache cache;
    const auto image = face (cache, 0.75f, {});
    const auto lo = degrees (-135.0f), hi = degrees (67.5f);

    for (int i : { 0, 2, 9, 15, 17 })
        EXPECT_TRUE (probe::near (onTrack (image, segmentMiddle (lo, hi, i)), rampColour (teal, ((float) i + 0.5f) / 18.0f), 2)) << i;

    EXPECT_TRUE (probe::near (onTrack (image, degrees (100.0f)), Palette::knobTrack, 1));

    // The glow spreads beyond the track along the arc only.
    EXPECT_GT (onTrack (image, degrees (-33.75f), kTrackRadius + 4.5f).getGreen(), 10);
    EXPECT_TRUE (probe::near (onTrack (image, degrees (110.0f), kTrackRadius + 4.5f), black, 1));

    // Off: the same arc in the off colour, with no glow.
    const auto off = face (cache, 0.75f, { true, false, 0.0f });
    EXPECT_TRUE (probe::near (onTrack (off, segmentMiddle (lo, hi, 9)), Palette::arcOff, 1));
    EXPECT_TRUE (probe::near (onTrack (off, degrees (-33.75f), kTrackRadius + 4.5f), black, 1));
}

TEST (KnobFace, BipolarArcGrowsFromTheNeutralPointWithItsBrightEndAtTheValue)
{
    KnobPaintCache cache;
    const KnobFaceState bipolar { false, false, 0.5f };

    // Below neutral: from -67.5 up to 0, the brightest segment at -67.5.
    const auto below = face (cache, 0.25f, bipolar);
    EXPECT_TRUE (probe::near (onTrack (below, segmentMiddle (degrees (-67.5f), 0.0f, 0)), rampColour (teal, 1.0f - 0.5f / 18.0f), 2));
    EXPECT_TRUE (probe::near (onTrack (below, segmentMiddle (degrees (-67.5f), 0.0f, 17)), rampColour (teal, 0.5f / 18.0f), 2));
    EXPECT_TRUE (probe::near (onTrack (below, degrees (30.0f)), Palette::knobTrack, 1));
    EXPECT_TRUE (probe::near (onTrack (below, degrees (-100.0f)), Palette::knobTrack, 1));

    const auto above = face (cache, 0.75f, bipolar);
    EXPECT_TRUE (probe::near (onTrack (above, segmentMiddle (0.0f, degrees (67.5f), 17)), rampColour (teal, 17.5f / 18.0f), 2));
    EXPECT_TRUE (probe::near (onTrack (above, degrees (-30.0f)), Palette::knobTrack, 1));

    // On the neutral point (within half a degree) there is no arc at all.
    for (auto value : { 0.5f, 0.5f + 0.4f / 270.0f })
    {
        const auto centred = face (cache, value, bipolar);
        for (auto angle : { -10.0f, 0.0f, 10.0f })
            EXPECT_TRUE (probe::near (onTrack (centred, degrees (angle)), Palette::knobTrack, 1)) << angle;
    }
}

TEST (KnobFace, CapAndPointerFollowTheHoverAndOffStates)
{
    KnobPaintCache cache;

    // The cap's light sits 0.44 cap radii above the centre.
    const auto light = juce::Point<float> (kCentre, kCentre - 0.44f * kCapRadius);
    const auto pointer = probe::onCircle ({ kCentre, kCentre }, kCapRadius - 4.5f, degrees (67.5f));

    struct Case
    {
        KnobFaceState state;
        juce::Colour cap, pointer;
    };

    const Case cases[] = {
        { {}, juce::Colour (0xff2a2e37), Palette::bright },
        { { false, true, 0.0f }, juce::Colour (0xff393d45), Palette::bright },
        { { true, false, 0.0f }, juce::Colour (0xff2a2e37), Palette::textDim },
    };

    for (const auto& c : cases)
    {
        const auto image = face (cache, 0.75f, c.state);
        EXPECT_TRUE (probe::near (probe::at (image, light), c.cap, 2));
        EXPECT_TRUE (probe::near (probe::at (image, pointer), c.pointer, 3));

        // The rim is lit at the top of the cap.
        EXPECT_GT (probe::at (image, 60, 60 - 39).getBrightness(), probe::at (image, 60, 60 - 36).getBrightness() + 0.05f);
    }
}

TEST (KnobFace, InnerReadoutOnlyOnLargeFacesAndSqueezedToTheCap)
{
    KnobPaintCache cache;
    const ValueAndUnit readout { "12.5", "ms" };

    const auto paint = [&] (float size, const ValueAndUnit& text)
    {
        return probe::render (120, 120, [&] (juce::Graphics& g)
                              { drawKnobFace (cache, g, juce::Rectangle<float> (size, size).withCentre ({ 60.0f, 60.0f }), 0.3f, teal, {}, text, {}); });
    };

    EXPECT_EQ (probe::countDifferences (paint (59.0f, readout), paint (59.0f, {})), 0);
    EXPECT_GT (probe::countDifferences (paint (60.0f, readout), paint (60.0f, {})), 20);

    // The unit is drawn upper-cased, centred 16 px below the centre.
    const auto withUnit = paint (100.0f, readout);
    const auto withoutUnit = paint (100.0f, { "12.5", "" });
    const auto unitInk = probe::inkBounds (withUnit.getClippedImage ({ 30, 68, 60, 12 }), probe::at (withoutUnit, 60, 72), 30);
    ASSERT_FALSE (unitInk.isEmpty());
    EXPECT_NEAR ((float) unitInk.getWidth(), cache.unitFont.getStringWidthFloat ("MS"), 3.0f);
    EXPECT_NEAR ((float) unitInk.getCentreX() + 30.0f, 60.0f, 1.5f);

    // A value far too wide for a 60 px cap (1.7 x 19 px of room) stays within it.
    const auto cramped = paint (60.0f, { "-1234567.89", "" });
    const auto plain = paint (60.0f, {});
    int left = 120, right = -1;

    for (int y = 50; y < 70; ++y)
        for (int x = 0; x < 120; ++x)
            if (probe::countDifferences (cramped.getClippedImage ({ x, y, 1, 1 }), plain.getClippedImage ({ x, y, 1, 1 }), 24) > 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }

    EXPECT_GE (left, juce::roundToInt (60.0f - 1.7f * 19.0f * 0.5f) - 1);
    EXPECT_LE (right, juce::roundToInt (60.0f + 1.7f * 19.0f * 0.5f) + 1);
    EXPECT_GT (right - left, 20);
}

TEST (KnobFace, ModulationRingsShowTwoArcsTheirDotsAndABadgeForTheRest)
{
    KnobPaintCache cache;
    const auto red = Palette::red, amber = Palette::amber;
    const std::vector<ModulationArc> two { { red, 0.25f, 0.75f, 0.6f }, { amber, 0.9f, 0.1f, -1.0f } };

    // Rings at trackWidth / 2 + radius + 3 (+ 3 for the second): 52 and 55 px.
    const auto image = face (cache, 0.0f, {}, {}, two);
    const auto ring = [&] (const juce::Image& i, float p, float radius) { return onTrack (i, knobAngleFor (p), radius); };

    EXPECT_TRUE (probe::near (ring (image, 0.3f, 52.0f), probe::over (red.withAlpha ((juce::uint8) 0xe6), black), 8));
    EXPECT_TRUE (probe::near (ring (image, 0.15f, 52.0f), black, 2));
    EXPECT_TRUE (probe::near (ring (image, 0.6f, 52.0f), red, 3));
    EXPECT_TRUE (probe::near (ring (image, 0.5f, 55.0f), probe::over (amber.withAlpha ((juce::uint8) 0xe6), black), 8));
    EXPECT_TRUE (probe::near (ring (image, 0.05f, 55.0f), black, 2));

    // Off: muted rings, no dots.
    const auto off = probe::render (120, 120, [&] (juce::Graphics& g)
                                    { drawModulationArcs (g, { kCentre, kCentre }, knobMetricsFor (100.0f), two, true); });
    EXPECT_TRUE (probe::near (ring (off, 0.6f, 52.0f), probe::over (Palette::muted.withAlpha ((juce::uint8) 0xe6), black), 8));
    EXPECT_TRUE (probe::near (ring (off, 0.6f, 55.0f), probe::over (Palette::muted.withAlpha ((juce::uint8) 0xe6), black), 8));

    // A span of nothing is a 2 px dot at its point.
    const auto dot = probe::render (120, 120, [&] (juce::Graphics& g)
                                    { drawModulationArcs (g, { kCentre, kCentre }, knobMetricsFor (100.0f), { { red, 0.5f, 0.5f, -1.0f } }, false); });
    EXPECT_EQ (probe::inkBounds (dot, black, 30), juce::Rectangle<int> (59, 7, 2, 2));

    // A third and fourth arc are counted by the badge under the face, not drawn.
    const auto badgeArea = juce::Rectangle<int> (30, 100, 60, 20);
    const auto badge = [&] (const std::vector<ModulationArc>& arcs) { return face (cache, 0.0f, {}, {}, arcs).getClippedImage (badgeArea); };

    auto three = two;
    three.push_back ({ Palette::green, 0.0f, 1.0f, 0.5f });
    auto four = three;
    four.push_back ({ Palette::accent, 0.0f, 1.0f, 0.5f });

    EXPECT_TRUE (probe::inkBounds (badge (two), black).isEmpty());
    EXPECT_TRUE (probe::near (ring (face (cache, 0.0f, {}, {}, three), 0.05f, 58.0f), black, 2));

    for (const auto& [arcs, text] : { std::pair { three, "+1" }, { four, "+2" } })
    {
        const juce::String badgeText (text);   // structured bindings cannot be captured in C++17
        const auto expected = probe::render (120, 120, [&] (juce::Graphics& g)
                                             {
                                                 g.setColour (Palette::text);
                                                 drawCentredGlyphs (g, cache.badgeFont, badgeText, kCentre, kCentre + 51.0f);
                                             });
        EXPECT_EQ (probe::countDifferences (badge (arcs), expected.getClippedImage (badgeArea)), 0) << text;
        EXPECT_FALSE (probe::inkBounds (badge (arcs), black).isEmpty()) << text;
    }
}

TEST (KnobFace, CentredGlyphsCentreTheirBoxOnTheBaseline)
{
    const auto font = getFont (TextStyles::bigValue, 30.0f);
    const auto image = probe::render (200, 60, [&] (juce::Graphics& g)
                                      {
                                          g.setColour (Palette::bright);
                                          drawCentredGlyphs (g, font, "808", 90.0f, 45.0f);
                                      });

    const auto ink = probe::inkBounds (image, black);
    EXPECT_NEAR ((float) ink.getX() + (float) ink.getWidth() * 0.5f, 90.0f, 1.0f);
    EXPECT_NEAR ((float) ink.getBottom(), 45.0f, 1.5f);
    EXPECT_NEAR ((float) ink.getWidth(), font.getStringWidthFloat ("808"), 6.0f);
}

TEST (KnobFace, ShadowImagesAreKeyedByQuarterPixelCapRadiusAndSize)
{
    EXPECT_EQ (knobShadowKey (knobMetricsFor (100.0f)), 313);  // 2 x 156 + 1
    EXPECT_EQ (knobShadowKey (knobMetricsFor (40.0f)), 102);   // 2 x round (51.2)
    EXPECT_EQ (knobShadowKey (knobMetricsFor (100.1f)), 313);
    EXPECT_EQ (knobShadowKey (knobMetricsFor (100.3f)), 315); // cap 39.15

    KnobPaintCache cache;
    const auto paint = [&] (float size)
    {
        probe::render (140, 140, [&] (juce::Graphics& g)
                       { drawKnobFace (cache, g, juce::Rectangle<float> (size, size).withCentre ({ 70, 70 }), 0.4f, teal, {}, {}, {}); });
    };

    paint (22.0f); // cap radius 3.8: no shadow
    EXPECT_TRUE (cache.shadows.empty());

    paint (100.0f);
    paint (100.1f);
    EXPECT_EQ (cache.shadows.size(), 1u);

    // A large 60 px face and a small 52.4 px one have the same 19 px cap but never share.
    paint (60.0f);
    paint (52.4f);
    EXPECT_EQ (cache.shadows.size(), 3u);
    EXPECT_EQ (knobMetricsFor (52.4f).capRadius, knobMetricsFor (60.0f).capRadius);

    // Side ceil (2 x cap) + 4 x blur, blur 9 (large) or 6 (small); the disc and its shadow composited at its centre.
    const struct
    {
        float size;
        int side;
    } sides[] = { { 100.0f, 78 + 36 }, { 60.0f, 38 + 36 }, { 52.4f, 38 + 24 } };

    for (const auto& s : sides)
    {
        const auto& image = getKnobShadowImage (cache, knobMetricsFor (s.size));
        EXPECT_EQ (image.getWidth(), s.side) << s.size;
        EXPECT_EQ (image.getHeight(), s.side) << s.size;
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_NEAR (image.getPixelAt (s.side / 2, s.side / 2).getAlpha(), 255 - (255 - 0x8c) * (255 - 0x8c) / 255, 4) << s.size;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << s.size;
    }

    EXPECT_EQ (&getKnobShadowImage (cache, knobMetricsFor (100.0f)), &getKnobShadowImage (cache, knobMetricsFor (100.1f)));
    EXPECT_EQ (cache.shadows.size(), 3u);

    // Drawn 0.14 cap radii below the centre: darker under the cap than above it.
    const auto grey = juce::Colour (0xff808080);
    const auto image = face (cache, 0.0f, {}, {}, {}, grey);
    EXPECT_LT (probe::at (image, 60, 60 + 41).getBrightness() + 0.05f, probe::at (image, 60, 60 - 41).getBrightness());
    EXPECT_LT (probe::at (image, 60, 60 - 41).getBrightness(), grey.getBrightness());
}

TEST (KnobFace, HoverWidensAndBrightensTheGlowBeyondTheTrack)
{
    // The glow passes of a large face: widths 7 + 2 x glow x {1.6, 1.04, 0.56, 0}, alphas
    // intensity x {0.045, 0.058, 0.078, 0.12} / 0.45, with glow 3.5 (x 1.6 when hovered) and
    // intensity 0.45 (0.55 when hovered), composited over the black canvas where they reach.
    const auto glowAt = [] (bool hovered, float beyondTrack)
    {
        const float widths[] { 1.6f, 1.04f, 0.56f, 0.0f };
        const float alphas[] { 0.045f, 0.058f, 0.078f, 0.12f };
        const auto glow = (hovered ? 1.6f : 1.0f) * 3.5f;
        const auto intensity = hovered ? 0.55f : 0.45f;
        auto colour = black;

        for (size_t k = 0; k < 4; ++k)
            if ((7.0f + 2.0f * glow * widths[k]) * 0.5f > beyondTrack + 0.5f)
            {
                const auto alpha = (juce::uint8) std::nearbyint (std::min (1.0f, intensity * alphas[k] / 0.45f) * 255.0f);
                colour = probe::over (teal[1].withAlpha (alpha), colour);
            }

        return colour;
    };

    struct Case
    {
        bool hovered;
        int beyondTrack; // px outward from the track's centre line, straight up from the centre
    };

    // 8 px out: the widest pass at rest, two passes when hovered; 11 px out: only the hovered glow.
    const Case cases[] = { { false, 8 }, { true, 8 }, { false, 11 }, { true, 11 } };

    KnobPaintCache cache;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hovered ? "hovered, " : "at rest, ") + juce::String (c.beyondTrack) + " px");
        const auto image = face (cache, 0.75f, { false, c.hovered, 0.0f });

        // Pixel row 13 is the track's centre line (60 - 46.5); its column 60 lies on the arc.
        const auto expected = glowAt (c.hovered, (float) c.beyondTrack);
        EXPECT_TRUE (probe::near (probe::at (image, 60, 13 - c.beyondTrack), expected, 2));
    }
}
