#include "editor/panels/EqPanel.h"
#include "engine/ParameterIds.h"

#include "editor/PanelTestSupport.h"
#include "support/FilterResponse.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    using paneltest::PanelTest;

    constexpr int kWidth = 320;
    constexpr int kHeight = 600;   // curveArea (12, 30, 296, 288)

    // A band's magnitude in dB at f, evaluated from its designed double coefficients at 48 kHz.
    double bandDb (int band, const EqBandSettings& settings, double frequency)
    {
        const auto filter = designEqBand (band, settings, 48000.0);
        auto magnitude = 1.0;

        for (int s = 0; s < filter.count; ++s)
            magnitude *= response::biquadMagnitude (filter.sections[(size_t) s].design, frequency, 48000.0);

        return 20.0 * std::log10 (magnitude);
    }

    float largestMagnitude (const std::array<float, EqPanel::numGraphPoints>& values)
    {
        auto largest = 0.0f;

        for (const auto v : values)
            largest = std::max (largest, std::abs (v));

        return largest;
    }

    struct Band
    {
        int index;
        float frequency, gain, q;
        int slope, channel;
    };

    struct EqDisplayTest : PanelTest
    {
        EqDisplayTest() { panel.setSize (kWidth, kHeight); }

        void setBand (const Band& b)
        {
            set (eqBandFreqParamId (b.index), b.frequency);

            if (eqBandHasGain (b.index))
                set (eqBandGainParamId (b.index), b.gain);

            if (eqBandHasQ (b.index))
                set (eqBandQParamId (b.index), b.q);

            if (eqBandHasSlope (b.index))
                set (eqBandSlopeParamId (b.index), (float) b.slope);

            set (eqBandChannelParamId (b.index), (float) b.channel);
        }

        static EqBandSettings settingsOf (const Band& b)
        {
            EqBandSettings s;
            s.frequency = b.frequency;
            s.gain = b.gain;
            s.q = b.q;
            s.slope = b.slope;
            s.channel = b.channel;
            return s;
        }

        // Writes a stereo stretch into the EQ module's tap.
        void writeTap (const std::vector<float>& left, const std::vector<float>& right)
        {
            processor.moduleTaps[eqModule].write (signals::makeStereo (left, right));
        }

        juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

        EqPanel panel { processor, processor.parameters };
    };
}

TEST_F (EqDisplayTest, NeutralBandsDrawAFlatCurveWithNoFilledNodeAndOneLabel)
{
    EXPECT_FALSE (panel.isShowingResponse());
    panel.refresh();

    EXPECT_TRUE (panel.isShowingResponse());
    EXPECT_EQ (panel.getAnalyserMode(), EqPanel::stereoMode);
    EXPECT_EQ (largestMagnitude (panel.getResponseTarget (false)), 0.0f);
    EXPECT_EQ (panel.getResponseShown (false), panel.getResponseTarget (false));
    EXPECT_FALSE (panel.getResponsePath (false).isEmpty());
    EXPECT_TRUE (panel.getResponsePath (true).isEmpty());

    // The flat curve lies on the 0 dB line from edge to edge.
    const auto bounds = panel.getResponsePath (false).getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 12.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 308.0f);
    EXPECT_FLOAT_EQ (bounds.getY(), 30.0f + 144.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 0.0f);

    // Inactive nodes are rings: dark inside. Only the selected band (2) has a label above it.
    const auto image = paneltest::renderComponent (panel);
    EqSettings bands;
    panel.readBands (bands);

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto centre = panel.nodePosition (b, bands).toInt();
        EXPECT_LT (pixel (image, centre.x, centre.y - 3).getBrightness(), 0.5f) << b;

        const auto radius = b == 2 ? 7 : 5;
        const auto label = juce::Rectangle<int> (centre.x - 8, centre.y - radius - 15, 16, 10);
        const auto brightest = probe::brightest (image, label).getBrightness();

        if (b == 2)
            EXPECT_GT (brightest, 0.8f) << b;
        else
            EXPECT_LT (brightest, 0.5f) << b;
    }
}

TEST_F (EqDisplayTest, CurveIsTheProductOfTheActiveBandsDesignedAtFortyEightKilohertz)
{
    const Band bands[] = {
        { 0, 80.0f, 0.0f, 1.0f, 2, 0 },      // 18 dB/oct low cut
        { 1, 150.0f, 4.5f, 1.0f, 3, 0 },
        { 3, 1200.0f, -7.0f, 2.5f, 3, 0 },
        { 5, 6000.0f, 3.0f, 0.7f, 3, 0 },
        { 7, 9000.0f, 0.0f, 1.0f, 5, 0 },    // 48 dB/oct high cut
    };

    for (const auto& b : bands)
        setBand (b);

    // The session's rate does not move the curve.
    processor.prepareToPlay (44100.0, 512);
    panel.refresh();

    const auto& target = panel.getResponseTarget (false);

    for (int i = 0; i < EqPanel::numGraphPoints; ++i)
    {
        const auto f = 10.0 * std::pow (2000.0, i / 255.0);
        auto expected = 0.0;

        for (const auto& b : bands)
            expected += bandDb (b.index, settingsOf (b), f);

        EXPECT_NEAR (target[(size_t) i], std::max (expected, -60.0), 1.0e-3) << f << " Hz";
        EXPECT_NEAR (EqPanel::graphFrequency (i), f, 1.0e-9 * f);
    }

    // The curve bottoms out at -60 dB: far above a 48 dB/oct cut at 9 kHz.
    EXPECT_FLOAT_EQ (target.back(), -60.0f);
}

TEST_F (EqDisplayTest, ChannelModesSplitTheBandsIntoTwoCurves)
{
    const struct
    {
        const char* what;
        std::vector<Band> bands;
        int mode;
        std::vector<int> inA, inB;
    } cases[] = {
        { "one bell on side", { { 3, 1000.0f, 6.0f, 1.0f, 3, 2 } }, EqPanel::midSideMode, {}, { 3 } },
        { "left and mid: mid/side wins, left in both",
          { { 2, 300.0f, -5.0f, 1.0f, 3, 3 }, { 4, 3000.0f, 4.0f, 2.0f, 3, 1 } }, EqPanel::midSideMode, { 2, 4 }, { 2 } },
        { "left only", { { 5, 8000.0f, 5.0f, 1.0f, 3, 3 } }, EqPanel::leftRightMode, { 5 }, {} },
        { "right and stereo", { { 5, 8000.0f, 5.0f, 1.0f, 3, 4 }, { 1, 100.0f, -3.0f, 1.0f, 3, 0 } },
          EqPanel::leftRightMode, { 1 }, { 5, 1 } },
        { "an inactive band on side counts for nothing", { { 3, 1000.0f, 0.0f, 1.0f, 3, 2 }, { 6, 10000.0f, 2.0f, 1.0f, 3, 0 } },
          EqPanel::stereoMode, { 6 }, {} },
        { "a low cut on mid", { { 0, 200.0f, 0.0f, 1.0f, 1, 1 } }, EqPanel::midSideMode, { 0 }, {} },
    };

    for (const auto& c : cases)
    {
        QuorvAudioProcessor fresh;
        EqPanel p (fresh, fresh.parameters);
        p.setSize (kWidth, kHeight);

        for (const auto& b : c.bands)
        {
            paneltest::setParameter (fresh, eqBandFreqParamId (b.index), b.frequency);

            if (eqBandHasGain (b.index))
                paneltest::setParameter (fresh, eqBandGainParamId (b.index), b.gain);

            if (eqBandHasQ (b.index))
                paneltest::setParameter (fresh, eqBandQParamId (b.index), b.q);

            if (eqBandHasSlope (b.index))
                paneltest::setParameter (fresh, eqBandSlopeParamId (b.index), (float) b.slope);

            paneltest::setParameter (fresh, eqBandChannelParamId (b.index), (float) b.channel);
        }

        EqSettings settings;
        p.readBands (settings);
        EXPECT_EQ (EqPanel::analyserChannelMode (settings), c.mode) << c.what;

        p.refresh();
        EXPECT_EQ (p.getAnalyserMode(), c.mode) << c.what;
        EXPECT_EQ (p.getResponsePath (true).isEmpty(), c.mode == EqPanel::stereoMode) << c.what;
        EXPECT_EQ (p.hasSpectrumTrace (true), c.mode != EqPanel::stereoMode) << c.what;

        for (const auto curveB : { false, true })
        {
            if (curveB && c.mode == EqPanel::stereoMode)
                continue;

            const auto& members = curveB ? c.inB : c.inA;
            const auto& target = p.getResponseTarget (curveB);

            for (const int i : { 40, 128, 200, 240 })
            {
                const auto f = EqPanel::graphFrequency (i);
                auto expected = 0.0;

                for (const auto& b : c.bands)
                    if (std::find (members.begin(), members.end(), b.index) != members.end())
                        expected += bandDb (b.index, settingsOf (b), f);

                EXPECT_NEAR (target[(size_t) i], expected, 1.0e-3) << c.what << (curveB ? ", curve B at " : ", curve A at ") << f;
            }
        }
    }
}

TEST_F (EqDisplayTest, DynamicBellsMoveTheCurveByTheirPublishedOffset)
{
    // Bell 3 (band 4): gain 0 and a range, so active but flat until the module reports movement.
    const Band bell { 4, 2000.0f, 0.0f, 1.5f, 3, 0 };
    setBand (bell);
    set (eqBandDynRangeParamId (4), -6.0f);
    panel.refresh();

    EXPECT_EQ (largestMagnitude (panel.getResponseTarget (false)), 0.0f);

    const auto image = paneltest::renderComponent (panel);
    EqSettings bands;
    panel.readBands (bands);
    const auto centre = panel.nodePosition (4, bands).toInt();
    EXPECT_GT (probe::at (image, centre.x, centre.y).getBrightness(), 0.5f);   // filled: active

    const struct { const char* what; float offset, gain; bool recomputed; } steps[] = {
        { "the detector cuts 3 dB", -3.0f, 0.0f, true },
        { "a 0.04 dB wobble is ignored", -3.04f, 0.0f, false },
        { "0.1 dB from the drawn offset is not", -3.1f, 0.0f, true },
        { "gain and offset together stop at 36 dB", 24.0f, 18.0f, true },
    };

    for (const auto& s : steps)
    {
        set (eqBandGainParamId (4), s.gain);
        const auto before = panel.getResponseTarget (false);
        processor.eq.dynamicOffsets[2].store (s.offset);
        panel.refresh();

        auto designed = settingsOf (bell);
        designed.gain = std::clamp (s.gain + s.offset, -36.0f, 36.0f);
        const auto& target = panel.getResponseTarget (false);

        if (s.recomputed)
        {
            for (const int i : { 60, 190, 220 })
                EXPECT_NEAR (target[(size_t) i], bandDb (4, designed, EqPanel::graphFrequency (i)), 1.0e-3) << s.what;
        }
        else
        {
            EXPECT_EQ (target, before) << s.what;
        }
    }

    EXPECT_NEAR (largestMagnitude (panel.getResponseTarget (false)), 36.0f, 0.2f);
}

TEST_F (EqDisplayTest, CurveGlidesToANewSettingAndThenStopsRepainting)
{
    set (eqBandFreqParamId (3), 1000.0f);
    set (eqBandQParamId (3), 1.0f);
    panel.refresh();

    auto& repaints = paneltest::recordRepaints (panel);
    set (eqBandGainParamId (3), 12.0f);

    auto gap = 0.0f;

    for (int refresh = 1; refresh <= 13; ++refresh)
    {
        const auto shownBefore = panel.getResponseShown (false);
        repaints.areas.clear();
        panel.refresh();

        const auto& target = panel.getResponseTarget (false);
        const auto& shown = panel.getResponseShown (false);

        if (refresh == 1)
            gap = largestMagnitude (target);

        // The largest gap before this refresh: 12 dB x 0.65^(refresh - 1).
        const auto expectedGap = gap * std::pow (0.65f, (float) (refresh - 1));

        if (refresh < 13)
        {
            for (size_t i = 0; i < shown.size(); ++i)
                ASSERT_NEAR (shown[i], shownBefore[i] + (target[i] - shownBefore[i]) * 0.35f, 1.0e-4f) << refresh;

            EXPECT_GE (expectedGap, 0.1f) << refresh;
        }
        else
        {
            EXPECT_LT (expectedGap, 0.1f);
            EXPECT_EQ (shown, target);
        }

        EXPECT_FALSE (repaints.areas.empty()) << refresh;
    }

    EXPECT_NEAR (gap, 12.0f, 0.05f);

    for (int refresh = 0; refresh < 5; ++refresh)
    {
        repaints.areas.clear();
        panel.refresh();
        EXPECT_TRUE (repaints.areas.empty());
    }
}

TEST_F (EqDisplayTest, ChangingModeStartsCurveBFromItsTargetsAtOnce)
{
    // A bell moved from stereo to mid leaves the mid curve as it was; the side curve still appears.
    setBand ({ 2, 400.0f, 6.0f, 1.0f, 3, 0 });

    for (int i = 0; i < 20; ++i)
        panel.refresh();

    const auto settled = panel.getResponseShown (false);
    set (eqBandChannelParamId (2), 1.0f);
    panel.refresh();

    EXPECT_EQ (panel.getAnalyserMode(), EqPanel::midSideMode);
    EXPECT_EQ (panel.getResponseShown (false), settled);
    EXPECT_EQ (panel.getResponseShown (true), panel.getResponseTarget (true));
    EXPECT_EQ (largestMagnitude (panel.getResponseTarget (true)), 0.0f);
    ASSERT_FALSE (panel.getResponsePath (true).isEmpty());
    EXPECT_FLOAT_EQ (panel.getResponsePath (true).getBounds().getY(), 30.0f + 144.0f);

}

TEST_F (EqDisplayTest, CurveIsGreyWithoutGlowWhileTheModuleIsOff)
{
    // A raised high shelf lifts its node clear of the curve.
    set (eqBandGainParamId (6), 9.0f);

    for (int i = 0; i < 20; ++i)
        panel.refresh();

    // The flat curve's 2 px stroke covers rows 173 and 174 at a point clear of nodes and labels.
    const int x = 70, row = 173;
    const auto on = paneltest::renderComponent (panel);

    set ("eq.on", 0.0f);
    panel.refresh();
    const auto off = paneltest::renderComponent (panel);

    EXPECT_TRUE (probe::near (probe::at (on, x, row), juce::Colour (0xff9af3e8), 1));
    EXPECT_TRUE (probe::near (probe::at (off, x, row), juce::Colour (0xff2e323b), 1));

    // The glow tints the rows next to the stroke only while on.
    EXPECT_GT (probe::at (on, x, row - 2).getGreen(), probe::at (off, x, row - 2).getGreen() + 10);

    // Nodes are drawn alike (the top of the shelf's node, clear of the rising curve's glow).
    EqSettings bands;
    panel.readBands (bands);
    const auto node = panel.nodePosition (6, bands).toInt();
    const auto area = juce::Rectangle<int> (node.x - 6, node.y - 6, 12, 8);
    EXPECT_EQ (probe::countDifferences (on.getClippedImage (area).createCopy(), off.getClippedImage (area).createCopy()), 0);
}

TEST_F (EqDisplayTest, SpectrumOfAToneWrittenIntoTheTap)
{
    auto& tap = processor.moduleTaps[eqModule];
    tap.prepare();

    // A full-scale sine at the centre of bin 64 at 48 kHz: 1500 Hz.
    const auto tone = signals::sine (1500.0, 48000.0, 2048, 1.0f);
    const std::vector<float> silence (2048, 0.0f);
    writeTap (tone, tone);

    panel.refresh();
    ASSERT_TRUE (panel.hasSpectrumTrace (false));
    EXPECT_FALSE (panel.hasSpectrumTrace (true));

    const auto first = panel.getSpectrum (false)[64];
    EXPECT_NEAR (first, -66.0f + 66.0f * 0.55f, 0.05f);   // 0 dB, risen 55 % from the floor
    EXPECT_LT (panel.getSpectrum (false)[200], -60.0f);

    // No new audio, no new analysis; the analysis repaints only the graph.
    panel.refresh();
    EXPECT_FLOAT_EQ (panel.getSpectrum (false)[64], first);

    auto& repaints = paneltest::recordRepaints (panel);
    writeTap (tone, tone);
    panel.refresh();
    EXPECT_NEAR (panel.getSpectrum (false)[64], first + (0.0f - first) * 0.55f, 0.05f);
    ASSERT_EQ (repaints.areas.size(), 1u);
    EXPECT_EQ (repaints.areas[0], panel.getCurveArea());

    // The outline's highest point is the loudest of its 128 points, on a 0 dB-at-top scale.
    const auto outline = panel.getSpectrumPath (false).getBounds();
    const auto area = panel.getCurveArea().toFloat();
    auto loudest = -66.0f;

    for (int j = 0; j < 128; ++j)
        loudest = std::max (loudest, spectrumLevelAt (panel.getSpectrum (false), 10.0 * std::pow (2000.0, j / 127.0), 48000.0));

    EXPECT_GT (loudest, -40.0f);
    EXPECT_FLOAT_EQ (outline.getBottom(), area.getBottom());
    EXPECT_NEAR (outline.getY(), area.getBottom() - area.getHeight() * (loudest + 66.0f) / 66.0f, 1.0e-3f);

    // Silence falls slowly.
    const auto risen = panel.getSpectrum (false)[64];
    writeTap (silence, silence);
    panel.refresh();
    EXPECT_NEAR (panel.getSpectrum (false)[64], risen + (-66.0f - risen) * 0.12f, 0.05f);
}

TEST_F (EqDisplayTest, SideModeAnalysesMidAndSideTraces)
{
    auto& tap = processor.moduleTaps[eqModule];
    tap.prepare();
    setBand ({ 3, 1000.0f, 6.0f, 1.0f, 3, 2 });

    // Only a side signal: left and right in opposite phase.
    auto left = signals::sine (1500.0, 48000.0, 2048, 0.5f);
    auto right = left;

    for (auto& s : right)
        s = -s;

    writeTap (left, right);

    for (int i = 0; i < 30; ++i)
    {
        panel.refresh();
        writeTap (left, right);
    }

    EXPECT_TRUE (panel.hasSpectrumTrace (true));
    EXPECT_FLOAT_EQ (panel.getSpectrum (false)[64], -66.0f);
    EXPECT_NEAR (panel.getSpectrum (true)[64], 20.0f * std::log10 (0.5f), 0.1f);
    EXPECT_FALSE (panel.getSpectrumPath (true).isEmpty());

    // Left/right mode: trace A is the left channel alone.
    set (eqBandChannelParamId (3), 3.0f);

    for (int i = 0; i < 30; ++i)
    {
        writeTap (left, right);
        panel.refresh();
    }

    EXPECT_EQ (panel.getAnalyserMode(), EqPanel::leftRightMode);
    EXPECT_NEAR (panel.getSpectrum (false)[64], 20.0f * std::log10 (0.5f), 0.1f);
    EXPECT_NEAR (panel.getSpectrum (true)[64], 20.0f * std::log10 (0.5f), 0.1f);
}

TEST_F (EqDisplayTest, AnUnpreparedTapGivesSilenceAndAnEmptyGraphAnalysesNothing)
{
    panel.refresh();
    EXPECT_TRUE (panel.hasSpectrumTrace (false));

    for (const auto level : panel.getSpectrum (false))
        ASSERT_FLOAT_EQ (level, -66.0f);

    // A panel with no graph skips the analysis.
    EqPanel squashed (processor, processor.parameters);
    squashed.setSize (kWidth, 150);
    processor.moduleTaps[eqModule].prepare();
    writeTap (signals::sine (1500.0, 48000.0, 2048), signals::sine (1500.0, 48000.0, 2048));
    squashed.refresh();
    EXPECT_FALSE (squashed.hasSpectrumTrace (false));
    EXPECT_TRUE (squashed.getResponsePath (false).isEmpty());
}
