/*
 * Checks the level meter: its decibel scale and peak text, the over indicator that stays lit until
 * clicked, when it repaints, and how it looks. In the fixture, samples go into the analyser,
 * refresh() moves the readings into the meter, and paint() renders it to an image. That image is
 * compared with one drawn separately by expected(). A test that feeds samples must call refresh()
 * before it looks at the meter.
 */
#include "look/EdgeMeter.h"

#include "look/GlassSliderMeter.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // A multi-byte UTF-8 character rather than the ASCII hyphen. The expected texts are built from
    // it, as a plain "-" would not compare equal.
    const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

    struct EdgeMeterTest : ::testing::Test
    {
        void SetUp() override
        {
            analyser.prepare (48000.0);
            window.show (meter, { 0, 0, 40, 200 });
        }

        // A block of `value` samples in both channels.
        void feed (float value, int samples = 1)
        {
            // One buffer serves as both channels, so left and right always get the same readings
            // in these tests.
            const std::vector<float> block ((size_t) samples, value);
            analyser.process (block.data(), block.data(), samples);
        }

        juce::Image paint (int w, int h)
        {
            // Resizes the meter itself and calls its paint directly, so a test can try sizes other
            // than the 40 x 200 of the window.
            meter.setSize (w, h);
            return probe::render (w, h, [this] (juce::Graphics& g) { meter.paint (g); });
        }

        // The meter as it should look at w x h, drawn from the kit: the bar above a 28 px
        // footer (less when the meter is shorter) with a 4 px gap, then the peak and the caption.
        static juce::Image expected (int w, int h, const float levels[2], const float peaks[2], bool over, const juce::String& peak)
        {
            return probe::render (w, h, [&] (juce::Graphics& g)
            {
                // At a height of 200 the footer takes 28, the gap 4 and the bar 168. At 20 the
                // footer takes everything, the gap shrinks to 0 and no bar is left.
                const auto footer = std::min (h, 28);
                const auto bar = h - footer - std::min (h - footer, 4);

                if (bar > 0)
                    drawMeterBar (g, juce::Rectangle<float> ((float) (w - 24) / 2.0f, 0.0f, 24.0f, (float) bar), levels, peaks, over);

                g.setColour (Palette::text);
                // The peak gets the footer's first 14 px and the caption up to 13 of the rest. In
                // a footer of 20 px, that leaves the caption 6.
                g.setFont (getFont (TextStyles::value).withPointHeight (11.0f));
                g.drawText (peak, 0, h - footer, w, std::min (footer, 14), juce::Justification::centred, false);
                g.setColour (Palette::textDim);
                g.setFont (getFont (TextStyles::subCaption));
                g.drawText ("IN", 0, h - footer + std::min (footer, 14), w, std::min (footer - std::min (footer, 14), 13), juce::Justification::centred, false);
            });
        }

        // Order matters: the meter refers to the analyser, and the window shows the meter, so each
        // is destroyed before what it depends on.
        LevelAnalyser analyser;
        EdgeMeter meter { analyser, "IN" };
        HeadlessWindow window { 40, 200 };
    };
}

TEST (EdgeMeterScale, RunsLinearlyInDecibelsFromMinus60ToFullScale)
{
    // A gain of 0.1 is -20 dB, so it lies 40 / 60 of the way up. Zero and negative gains have no
    // finite decibel value and must give 0; 4.0 is clamped to the top.
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.0f }, { -0.5f, 0.0f }, { 0.001f, 0.0f }, { 1.0e-5f, 0.0f },
        { 0.1f, 40.0f / 60.0f }, { 0.5f, (20.0f * std::log10 (0.5f) + 60.0f) / 60.0f },
        { 1.0f, 1.0f }, { 4.0f, 1.0f },
    };

    for (const auto& [gain, proportion] : cases)
        EXPECT_NEAR (EdgeMeter::gainToProportion (gain), proportion, 1.0e-6f) << gain;

    EXPECT_NEAR (EdgeMeter::gainToProportion (0.5f), 0.9f, 0.001f); // -6 dB
}

TEST (EdgeMeterScale, ThePeakReadsInDecibelsWithAMinusSign)
{
    // 0.001 is exactly -60 dB, the floor, and already reads as infinity; 0.00101 is just above it
    // at -59.9. Unlike the bar, the text is not clamped at full scale: 2.0 reads 6.0, with no plus
    // sign.
    const std::pair<float, juce::String> cases[] = {
        { 0.0f, minus + "inf" },      { 0.001f, minus + "inf" },  { 0.0005f, minus + "inf" },
        { 0.00101f, minus + "59.9" }, { 0.5f, minus + "6.0" },    { 0.9f, minus + "0.9" },
        { 1.0f, "0.0" },              { 2.0f, "6.0" },
    };

    for (const auto& [peak, text] : cases)
        EXPECT_EQ (EdgeMeter::peakReadout (peak), text) << peak;
}

TEST_F (EdgeMeterTest, TheOverIndicatorLatchesAboveFullScaleUntilClicked)
{
    EXPECT_EQ (meter.getTooltip(), "IN level - click to clear the over indicator");

    // Exactly full scale is not an over; the limit has to be exceeded.
    feed (1.0f);
    meter.refresh();
    EXPECT_FALSE (meter.isOverLit());

    feed (1.0001f);
    meter.refresh();
    EXPECT_TRUE (meter.isOverLit());

    // Long after the signal fell.
    feed (0.0f, 48000);
    meter.refresh();
    EXPECT_TRUE (meter.isOverLit());

    window.click ({ 20, 100 });
    EXPECT_FALSE (meter.isOverLit());

    // The click must clear the over for good: a further refresh with no new over may not light it
    // again.
    meter.refresh();
    EXPECT_FALSE (meter.isOverLit());
}

TEST_F (EdgeMeterTest, RepaintsOnlyWhenAReadingMovesBeyondTheThreshold)
{
    // From a 0.5 peak the envelope falls by exp (-1 / (0.4 s x 48 kHz)) a sample: one sample
    // of silence moves it by 0.000026, six by 0.000156.
    feed (0.5f);
    // Takes the 0.5 peak as the starting point, so the first step, which feeds nothing, has
    // nothing new to show.
    meter.refresh();

    struct Step
    {
        int silentSamples;
        bool repaints;
    };

    // The steps build on each other: by the third, seven silent samples have gone in. The last
    // shows that a refresh with unchanged readings stays quiet after a repaint.
    const Step steps[] = { { 0, false }, { 1, false }, { 6, true }, { 0, false } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.silentSamples);

        if (step.silentSamples > 0)
            feed (0.0f, step.silentSamples);

        // Reset after feeding and just before the refresh, so that the count covers the refresh
        // alone.
        window.resetRepaints();
        meter.refresh();
        EXPECT_EQ (window.repaints() > 0, step.repaints);
    }

    // A new over repaints even when nothing else moved.
    feed (1.5f);
    meter.refresh();
    // The refresh that lights the indicator is left out of the count; what is measured is the
    // repaint from the click that clears it.
    window.resetRepaints();
    window.click ({ 20, 100 });
    EXPECT_GT (window.repaints(), 0);

    // With the over already cleared, a second click changes nothing and must not repaint.
    window.resetRepaints();
    window.click ({ 20, 100 });
    EXPECT_EQ (window.repaints(), 0);
}

TEST_F (EdgeMeterTest, SilenceShowsEmptyBarsAndMinusInfinity)
{
    // Nothing is fed or refreshed here, so this is how the meter looks before its first reading.
    const float zeros[2] {};
    EXPECT_EQ (probe::countDifferences (paint (40, 200), expected (40, 200, zeros, zeros, false, minus + "inf")), 0);
}

TEST_F (EdgeMeterTest, BarsTicksAndReadoutFollowTheReadings)
{
    feed (0.5f);
    meter.refresh();

    // The levels are read back from the analyser, which has had no samples since the refresh. The
    // peak is known: one sample of 0.5.
    const float levels[2] { EdgeMeter::gainToProportion (analyser.getRms (0)), EdgeMeter::gainToProportion (analyser.getRms (1)) };
    const float ticks[2] { EdgeMeter::gainToProportion (0.5f), EdgeMeter::gainToProportion (0.5f) };
    const auto image = paint (40, 200);

    EXPECT_EQ (probe::countDifferences (image, expected (40, 200, levels, ticks, false, minus + "6.0")), 0);

    // The tick at 0.9 of the inner bar: the bar is 24 x 168 at x 8, its inner area 162 px
    // high from y 3, so the tick's top lies at 165 - 162 x 0.9 = 19.2.
    // The tick is near white; the bars' gradient never is (its least channel stays low).
    const auto whiteness = [&image] (int y)
    {
        // Column 15 lies in the left half of the bar, which spans x 8 to 32.
        const auto c = probe::at (image, 15, y);
        return std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
    };

    std::vector<int> whiteRows;

    for (int y = 3; y < 165; ++y)
        if (whiteness (y) > 0x80)
            whiteRows.push_back (y);

    EXPECT_EQ (whiteRows, (std::vector<int> { 19, 20 }));
}

TEST_F (EdgeMeterTest, TheOverIndicatorIsDrawnAcrossTheTopOfTheBars)
{
    feed (1.2f);
    meter.refresh();

    const float levels[2] { EdgeMeter::gainToProportion (analyser.getRms (0)), EdgeMeter::gainToProportion (analyser.getRms (1)) };
    // A peak of 1.2 is past full scale, so the ticks stop at the top, while the text still gives
    // the true value of 1.6 dB.
    const float ticks[2] { 1.0f, 1.0f };
    const auto image = paint (40, 200);

    EXPECT_EQ (probe::countDifferences (image, expected (40, 200, levels, ticks, true, "1.6")), 0);
    EXPECT_TRUE (probe::near (probe::at (image, 20, 5), Palette::red, 8));
}

TEST_F (EdgeMeterTest, AMeterTooShortForItsFooterDrawsNoBar)
{
    feed (0.5f);
    meter.refresh();

    // The readings are not zero here, but with no room for a bar they go unused; the peak text
    // must still appear.
    const float none[2] {};
    const auto image = paint (40, 20);

    EXPECT_EQ (probe::countDifferences (image, expected (40, 20, none, none, false, minus + "6.0")), 0);
}
