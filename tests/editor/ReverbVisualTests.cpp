#include "editor/panels/ReverbVisual.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"

#include "editor/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
    using Rect = juce::Rectangle<int>;
    using RectF = juce::Rectangle<float>;

    bool isTeal (juce::Colour c) { return (int) c.getGreen() - (int) c.getRed() > 30; }

    // Topmost teal pixel of a column.
    std::optional<int> tealTop (const juce::Image& image, int x)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            if (isTeal (image.getPixelAt (x, y)))
                return y;

        return std::nullopt;
    }

    int tealCount (const juce::Image& image, Rect area)
    {
        auto count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += isTeal (image.getPixelAt (x, y)) ? 1 : 0;

        return count;
    }

    ReverbSettings settingsOf (int type, float preDelayMs = 0.0f, float density = 1.0f)
    {
        ReverbSettings s;
        s.type = type;
        s.preDelayMs = preDelayMs;
        s.density = density;
        return s;
    }

    struct ReverbVisualTest : paneltest::PanelTest
    {
        ReverbVisualTest() { visual.setSize (240, 200); }

        // A response sketch on (0, 0, 600, 101): 1 px per ms, from y 1 down to the baseline at y 100.
        juce::Image response (const ReverbSettings& s)
        {
            visual.settings = s;
            return probe::render (600, 101, [&] (juce::Graphics& g) { visual.drawResponse (g, { 0.0f, 0.0f, 600.0f, 101.0f }, s.type, 1.0f); });
        }

        juce::Image diagram (int type)
        {
            return probe::render (300, 60, [&] (juce::Graphics& g) { visual.drawSpaceDiagram (g, { 0.0f, 0.0f, 300.0f, 60.0f }, type, 1.0f); });
        }

        ReverbVisual visual;
    };
}

TEST (ReverbVisualText, NamesTheTypeAndTurnsAlphasIntoBytes)
{
    const struct { int type; const char* name; } types[] = { { 0, "Plate" }, { 1, "Room" }, { 2, "Hall" }, { 7, "Hall" }, { -3, "Plate" } };

    for (const auto& t : types)
        EXPECT_EQ (reverbTypeName (t.type), t.name) << t.type;

    const struct { float alpha; int byte; } alphas[] = {
        { -0.5f, 0 }, { 0.0f, 0 }, { 0.001f, 0 }, { 0.22f, 56 }, { 0.5f, 128 }, { 0.85f, 217 }, { 1.0f, 255 }, { 3.0f, 255 },
    };

    for (const auto& a : alphas)
        EXPECT_EQ ((int) alphaByte (a.alpha), a.byte) << a.alpha;
}

TEST_F (ReverbVisualTest, RepaintsOnlyForTheSettingsItDraws)
{
    auto& repaints = paneltest::recordRepaints (visual);
    const ReverbSettings base;
    visual.update (base, true);
    EXPECT_TRUE (repaints.areas.empty());

    const struct { const char* what; void (*change) (ReverbSettings&); bool repaints; } cases[] = {
        { "low cut", [] (ReverbSettings& s) { s.lowCutHz = 400.0f; }, false },
        { "high cut", [] (ReverbSettings& s) { s.highCutHz = 6000.0f; }, false },
        { "width", [] (ReverbSettings& s) { s.width = 0.2f; }, false },
        { "mix", [] (ReverbSettings& s) { s.mix = 0.7f; }, false },
        { "shimmer", [] (ReverbSettings& s) { s.shimmer = 0.7f; }, false },
        { "size", [] (ReverbSettings& s) { s.size = 0.51f; }, true },
        { "decay", [] (ReverbSettings& s) { s.decay = 0.9f; }, true },
        { "pre-delay", [] (ReverbSettings& s) { s.preDelayMs = 12.0f; }, true },
        { "damping", [] (ReverbSettings& s) { s.damping = 0.1f; }, true },
        { "density", [] (ReverbSettings& s) { s.density = 1.5f; }, true },
    };

    for (const auto& c : cases)
    {
        auto s = base;
        c.change (s);
        visual.update (base, true);
        repaints.areas.clear();
        visual.update (s, true);
        EXPECT_EQ (! repaints.areas.empty(), c.repaints) << c.what;
        EXPECT_EQ (visual.settings.lowCutHz, s.lowCutHz) << c.what; // stored all the same
    }

    visual.update (base, true);
    repaints.areas.clear();
    visual.update (base, false);
    EXPECT_FALSE (repaints.areas.empty());
    EXPECT_FALSE (visual.moduleOn);
}

TEST_F (ReverbVisualTest, ATypeChangeFadesOverNineRefreshes)
{
    auto& repaints = paneltest::recordRepaints (visual);
    visual.update (settingsOf (0), true);
    // "NO ER" at the top right of the response area (10, 96.56, 220, 95.44), clear of the hall's pre-delay marker.
    const auto noEarly = Rect (150, 97, 76, 9);

    const auto plate = paneltest::renderComponent (visual);
    auto lastBrightness = probe::brightest (plate, noEarly).getBrightness();
    ASSERT_GT (lastBrightness, 0.3f);

    ReverbVisual hall;
    hall.setSize (240, 200);
    hall.settings = settingsOf (2);
    const auto hallOnly = paneltest::renderComponent (hall);

    // The plate's brightest "NO ER" pixel, as its height above what the hall leaves there.
    juce::Point<int> letter;
    for (int y = noEarly.getY(); y < noEarly.getBottom(); ++y)
        for (int x = noEarly.getX(); x < noEarly.getRight(); ++x)
            if (probe::at (plate, x, y).getBrightness() > probe::at (plate, letter.x, letter.y).getBrightness())
                letter = { x, y };

    const auto lift = [&] (const juce::Image& image)
    {
        const auto c = probe::at (image, letter.x, letter.y);
        const auto b = probe::at (hallOnly, letter.x, letter.y);
        return (float) ((int) c.getRed() + (int) c.getGreen() + (int) c.getBlue() - (int) b.getRed() - (int) b.getGreen()
                        - (int) b.getBlue());
    };

    const auto startLift = lift (plate);
    ASSERT_GT (startLift, 150.0f);

    // The plate's outline: its left side at x 90 (width min(0.85 d, 0.42 span) = 59.98 about
    // x 120, d = 70.56), from y 27 down the diagram; the hall draws nothing there.
    const juce::Point<int> outline (90, 59);
    ASSERT_FALSE (isTeal (probe::at (hallOnly, outline.x, outline.y)));
    ASSERT_TRUE (isTeal (probe::at (plate, outline.x, outline.y)));

    for (int refresh = 1; refresh <= 9; ++refresh)
    {
        repaints.areas.clear();
        visual.update (settingsOf (2), true);
        EXPECT_FALSE (repaints.areas.empty()) << refresh;
        EXPECT_EQ (visual.previousType, 0);
        EXPECT_NEAR (visual.morph, std::min (0.12f * (float) refresh, 1.0f), 1.0e-5f) << refresh;

        // The plate's "NO ER" fades out with the plate, at 1 - morph of its own alpha.
        const auto image = paneltest::renderComponent (visual);
        const auto brightness = probe::brightest (image, noEarly).getBrightness();
        EXPECT_LE (brightness, lastBrightness) << refresh;
        lastBrightness = brightness;

        if (refresh <= 8)
        {
            EXPECT_NEAR (lift (image) / startLift, 1.0f - 0.12f * (float) refresh, 0.05f) << refresh;
        }

        if (refresh == 1)
        {
            EXPECT_TRUE (isTeal (probe::at (image, outline.x, outline.y)));
        }
    }

    repaints.areas.clear();
    visual.update (settingsOf (2), true);
    EXPECT_TRUE (repaints.areas.empty());

    // Done: the same as a hall that never changed.
    EXPECT_EQ (probe::countDifferences (paneltest::renderComponent (visual), hallOnly), 0);
}

TEST_F (ReverbVisualTest, DrawsThePictureAboveTheSketchOnlyFrom96PxHigh)
{
    // a = max(h - 16, 0) + 8 - 24; from 96 px the picture takes 0.42 a at y 24, a 2 px gap,
    // then the sketch; lower, the sketch alone takes (10, 24, w - 20, a).
    const struct { int h; bool picture; } cases[] = { { 200, true }, { 96, true }, { 95, false }, { 40, false } };

    for (const auto& c : cases)
    {
        for (const int type : { 0, 1, 2 })
        {
            visual.setSize (240, c.h);
            visual.settings = settingsOf (type, 30.0f);

            const auto a = (float) std::max (std::max (c.h - 16, 0) + 8 - 24, 0);
            const auto d = 0.42f * a;
            auto expected = probe::render (240, c.h, [&] (juce::Graphics& g)
            {
                const RectF r (240.0f, (float) c.h);
                drawScopeBackground (g, r, 8.0f);

                if (c.picture)
                {
                    visual.drawSpaceDiagram (g, { 10.0f, 24.0f, 220.0f, d }, type, 1.0f);
                    visual.drawResponse (g, { 10.0f, 24.0f + d + 2.0f, 220.0f, a - d - 2.0f }, type, 1.0f);
                }
                else
                {
                    visual.drawResponse (g, { 10.0f, 24.0f, 220.0f, a }, type, 1.0f);
                }

                drawScopeTitle (g, r, "Tail");
                drawScopeReadout (g, r, { reverbTypeName (type), {} });
                drawScopeBorder (g, r, 8.0f);
            });

            EXPECT_EQ (probe::countDifferences (paneltest::renderComponent (visual), expected), 0) << c.h << " type " << type;
        }
    }
}

TEST_F (ReverbVisualTest, PicturesFollowTheirTypesProportions)
{
    // Area 300 x 60: centre x 150, bottom y 59, span min(2.6 x 60, 294) = 156.
    const struct { int type; Rect ink; } cases[] = {
        // Plate 51 px wide from x 124.5, y 3 to 56, legs out to 6 px beyond it at the bottom.
        { 0, Rect (118, 2, 64, 58) },
        // Room 96.7 x 39.6 from x 101.6 on the bottom, its lid 12 px up and 15.5 px right.
        { 1, Rect (101, 6, 114, 54) },
        // Hall 143.5 wide from x 78.3, the walls up to y 38.6, the vault peaking near y 11.3.
        { 2, Rect (77, 10, 147, 50) },
    };

    for (const auto& c : cases)
    {
        const auto ink = probe::inkBounds (diagram (c.type), juce::Colour (0xff000000), 20);
        EXPECT_NEAR (ink.getX(), c.ink.getX(), 2) << c.type;
        EXPECT_NEAR (ink.getRight(), c.ink.getRight(), 2) << c.type;
        EXPECT_NEAR (ink.getY(), c.ink.getY(), 2) << c.type;
        EXPECT_NEAR (ink.getBottom(), c.ink.getBottom(), 2) << c.type;
    }
}

TEST_F (ReverbVisualTest, TheTailStartsAfterThePreDelayAndFallsSixtyDecibelsOverTheDecay)
{
    // Defaults: size 0.5, decay 0.5, damping 0.5. Plate: onset 100 + 2 ms, decay
    // (0.8 + 4.2 x 0.5) x 0.68 = 1.972 s. Room: onset 0 + 10 ms, diffusion spread
    // 14 + 28 x 0.5 = 28 ms, the tail from 10 + 14 ms, decay (0.25 + 0.95 x 0.5) x 0.77 = 0.55825 s.
    const struct { const char* what; int type; float preDelay; float start; float decay; } cases[] = {
        { "plate", 0, 100.0f, 102.0f, 1.972f },
        { "room", 1, 0.0f, 24.0f, 0.55825f },
        { "hall, pre-delay past the end", 2, 700.0f, 600.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto image = response (settingsOf (c.type, c.preDelay));

        if (c.start >= 600.0f)
        {
            for (const int x : { 100, 300, 598 })
                EXPECT_FALSE (tealTop (image, x).has_value()) << c.what << " x " << x;

            continue;
        }

        // Left of the tail's start only the early reflections can show.
        if (c.type == 0)
        {
            EXPECT_FALSE (tealTop (image, (int) c.start - 10).has_value()) << c.what;
        }

        for (const int x : { (int) c.start + 4, 200, 450, 590 })
        {
            const auto t = (float) x + 0.5f;
            const auto expected = 100.0f - 99.0f * 0.72f * std::pow (10.0f, -3.0f * (t - c.start) / (1000.0f * c.decay));
            const auto top = tealTop (image, x);
            ASSERT_TRUE (top.has_value()) << c.what << " x " << x;
            EXPECT_NEAR ((float) *top, expected, 1.5f) << c.what << " x " << x;
        }
    }
}

TEST_F (ReverbVisualTest, EarlyReflectionsScaleWithDensityAndRepeatExactly)
{
    // Room, no pre-delay: 28 lines from 10 ms over the 28 ms spread, before the tail at 24 ms.
    const Rect beforeTail (11, 0, 12, 100);
    const auto normal = response (settingsOf (1, 0.0f, 1.0f));

    const auto normalInk = tealCount (normal, beforeTail);
    const auto denseInk = tealCount (response (settingsOf (1, 0.0f, 2.0f)), beforeTail);
    EXPECT_GT (normalInk, 12 * 10); // every line at least 35 % of its height
    EXPECT_EQ (tealCount (response (settingsOf (1, 0.0f, 0.0f)), beforeTail), 0);

    // Level clamp(density x 0.55, 0, 1): twice the density is 1 / 0.55 times taller.
    EXPECT_NEAR ((float) denseInk / (float) normalInk, 1.0f / 0.55f, 0.12f);

    EXPECT_EQ (probe::countDifferences (response (settingsOf (1, 0.0f, 1.0f)), normal), 0);

    // The plate has none, whatever the density; it says so at the top right.
    const auto plate = response (settingsOf (0));
    EXPECT_EQ (probe::countDifferences (response (settingsOf (0, 0.0f, 2.0f)), plate), 0);
    const auto label = probe::brightest (plate, Rect (500, 0, 96, 10));
    EXPECT_GT (label.getBrightness(), 0.3f);
    EXPECT_LT (std::abs ((int) label.getGreen() - (int) label.getRed()), 30);
    EXPECT_LT (probe::brightest (normal, Rect (500, 0, 96, 10)).getBrightness(), 0.1f);
}

TEST_F (ReverbVisualTest, DrawsInGreyWhileTheModuleIsOff)
{
    visual.moduleOn = false;
    const auto image = response (settingsOf (0, 100.0f));
    EXPECT_FALSE (tealTop (image, 200).has_value());

    const auto ink = probe::brightest (image, Rect (150, 20, 100, 79));
    EXPECT_GT (ink.getBrightness(), 0.3f);
    EXPECT_LT (std::abs ((int) ink.getGreen() - (int) ink.getRed()), 20);

    // Too small a sketch draws nothing.
    const auto tiny = probe::render (20, 20, [&] (juce::Graphics& g) { visual.drawResponse (g, { 0.0f, 0.0f, 7.9f, 20.0f }, 0, 1.0f); });
    EXPECT_TRUE (probe::inkBounds (tiny, juce::Colour (0xff000000), 0).isEmpty());
}

TEST_F (ReverbVisualTest, MarksTimeZeroAndThePreDelayOnset)
{
    // Plate, 100 ms pre-delay: the onset at 100 + 2 ms is column 102. Its dots stand at
    // y 1, 4, 7, ... in ink at alpha 0.5; above the envelope's top (100 - 0.72 x 99) that
    // column holds nothing else.
    const auto image = response (settingsOf (0, 100.0f));
    const auto dot = probe::over (juce::Colour (0xff2ad6c6).withAlpha ((juce::uint8) 128), juce::Colour (0xff000000));

    for (int y = 1; y < 27; ++y)
    {
        const auto c = probe::at (image, 102, y);

        if (y % 3 == 1)
        {
            EXPECT_TRUE (probe::near (c, dot, 3)) << "dot at y " << y;
        }
        else if (y % 3 == 0)
        {
            EXPECT_TRUE (probe::near (c, juce::Colour (0xff000000), 0)) << "gap at y " << y;
        }

        for (const int x : { 101, 103 })
            EXPECT_TRUE (probe::near (probe::at (image, x, y), juce::Colour (0xff000000), 0)) << x << ", " << y;
    }

    // Column 0: the time-zero line from y 1 to the baseline, grey at alpha 0.55.
    const auto line = probe::over (juce::Colour (0xff949dab).withAlpha ((juce::uint8) 140), juce::Colour (0xff000000));
    EXPECT_TRUE (probe::near (probe::at (image, 0, 0), juce::Colour (0xff000000), 0));

    for (int y = 1; y < 100; ++y)
        EXPECT_TRUE (probe::near (probe::at (image, 0, y), line, 2)) << y;
}
