#include "editor/panels/EqPanel.h"
#include "engine/ParameterIds.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"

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

    void setBandOn (QuorvAudioProcessor& processor, const Band& b)
    {
        paneltest::setParameter (processor, eqBandFreqParamId (b.index), b.frequency);

        if (eqBandHasGain (b.index))
            paneltest::setParameter (processor, eqBandGainParamId (b.index), b.gain);

        if (eqBandHasQ (b.index))
            paneltest::setParameter (processor, eqBandQParamId (b.index), b.q);

        if (eqBandHasSlope (b.index))
            paneltest::setParameter (processor, eqBandSlopeParamId (b.index), (float) b.slope);

        paneltest::setParameter (processor, eqBandChannelParamId (b.index), (float) b.channel);
    }

    struct EqDisplayTest : PanelTest
    {
        EqDisplayTest() { panel.setSize (kWidth, kHeight); }

        void setBand (const Band& b) { setBandOn (processor, b); }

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
            setBandOn (fresh, b);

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

TEST_F (EqDisplayTest, LeavingTwoCurveModeTakesCurveBAndTheSideTraceOffTheGraph)
{
    // A side bell, not in curve A, parked at 0 dB: curve A does not move and the tap stays still.
    setBand ({ 4, 3500.0f, 6.0f, 1.0f, 3, 2 });

    for (int i = 0; i < 20; ++i)
        panel.refresh();

    ASSERT_EQ (panel.getAnalyserMode(), EqPanel::midSideMode);
    ASSERT_FALSE (panel.getResponsePath (true).isEmpty());
    ASSERT_TRUE (panel.hasSpectrumTrace (true));
    const auto curveA = panel.getResponseShown (false);

    auto& repaints = paneltest::recordRepaints (panel);
    set (eqBandGainParamId (4), 0.0f);
    panel.refresh();

    EXPECT_EQ (panel.getAnalyserMode(), EqPanel::stereoMode);
    EXPECT_EQ (panel.getResponseShown (false), curveA);
    EXPECT_TRUE (panel.getResponsePath (true).isEmpty());
    EXPECT_FALSE (panel.hasSpectrumTrace (true));
    EXPECT_TRUE (paneltest::touched (repaints.areas, panel.getCurveArea()));

    // The legend and the dashes are gone from the picture too.
    const auto image = paneltest::renderComponent (panel);
    const auto legend = juce::Rectangle<int> (12 + 296 - 7 - 92, 30 + 7, 92, 12);
    EXPECT_LT (probe::brightest (image, legend).getBrightness(), 0.3f);
}

TEST_F (EqDisplayTest, NodesRedrawWhenOnlyWhatTheyShowChanges)
{
    // None of these moves the curve, and the tap brings nothing new.
    const paneltest::RepaintStep steps[] = {
        { "the Freq knob of a flat bell moves its node", "eq.band3.freq", 2000.0f, true },
        { "a gain-0 bell with a range fills its node and shows its label", "eq.band4.dynRange", -6.0f, true },
        { "the selected flat band on side gains a suffix", "eq.band2.chan", 2.0f, true },
        { "a threshold shows nowhere", "eq.band4.dynThr", -12.0f, false },
    };

    for (int i = 0; i < 3; ++i)
        panel.refresh();

    auto& repaints = paneltest::recordRepaints (panel);
    ASSERT_TRUE (paneltest::repaintsOfPoll (panel, repaints).empty());

    for (const auto& step : steps)
    {
        const auto shownBefore = panel.getResponseShown (false);
        set (step.id, step.value);
        const auto areas = paneltest::repaintsOfPoll (panel, repaints);

        EXPECT_EQ (panel.getAnalyserMode(), EqPanel::stereoMode) << step.what;
        EXPECT_EQ (panel.getResponseShown (false), shownBefore) << step.what;
        EXPECT_EQ (paneltest::touched (areas, panel.getCurveArea()), step.redraw) << step.what;
        EXPECT_TRUE (paneltest::repaintsOfPoll (panel, repaints).empty()) << step.what;
    }

    // What the repaint shows: the bell's node filled with its label, the selected band's "1 S".
    const auto image = paneltest::renderComponent (panel);
    EqSettings bands;
    panel.readBands (bands);
    const auto bell = panel.nodePosition (4, bands);
    const auto selected = panel.nodePosition (2, bands);
    EXPECT_GT (probe::at (image, bell).getBrightness(), 0.5f);
    EXPECT_TRUE (paneltest::showsText (image, { bell.x - 20.0f, bell.y - 5.0f - 17.0f, 40.0f, 14.0f }, "3",
                            juce::Colour (0xffc3c9d2), juce::Justification::centred));
    EXPECT_TRUE (paneltest::showsText (image, { selected.x - 20.0f, selected.y - 7.0f - 17.0f, 40.0f, 14.0f }, "1 S",
                            juce::Colour (0xfff2f4f7), juce::Justification::centred));
}

TEST_F (EqDisplayTest, TwoCurveModesDrawADashedCurveALegendTheSecondTraceAndChannelLabels)
{
    // Curve area (12, 30, 296, 288); the legend box (19, 37, 282, 12) with its centre line at 43.
    const auto L = 12.0f, T = 30.0f, W = 296.0f;
    const auto teal = juce::Colour (0xff2ad6c6);

    const struct
    {
        const char* what;
        Band band;
        float left, right;   // the impulse in each channel of the tap
        int mode;
        const char* letterA;
        const char* letterB;
        const char* label;
    } cases[] = {
        { "a bell on side", { 4, 3500.0f, 6.0f, 1.0f, 3, 2 }, 1.0f, -1.0f, EqPanel::midSideMode, "M", "S", "3 S" },
        { "a bell on right", { 3, 3500.0f, 6.0f, 1.0f, 3, 4 }, 0.0f, 1.0f, EqPanel::leftRightMode, "L", "R", "2 R" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorvAudioProcessor fresh;
        EqPanel p (fresh, fresh.parameters);
        p.setSize (kWidth, kHeight);
        setBandOn (fresh, c.band);

        // An impulse mid-window has a flat spectrum: |X| = 1 in every bin, -54 dB under the
        // full-scale 512, in trace B only.
        auto& tap = fresh.moduleTaps[eqModule];
        tap.prepare();
        const auto impulse = [] (float amplitude) { return signals::impulse (2048, 1024, amplitude); };

        for (int i = 0; i < 40; ++i)
        {
            tap.write (signals::makeStereo (impulse (c.left), impulse (c.right)));
            p.refresh();
        }

        ASSERT_EQ (p.getAnalyserMode(), c.mode);
        const auto image = paneltest::renderComponent (p);
        const auto lit = [&image] (juce::Point<float> point) { return probe::at (image, point).getGreen() > 100; };

        // Curve B: dashes along the bell's rising flank, between +1.5 and +4.5 dB.
        const auto& curveB = p.getResponsePath (true);
        int samples = 0, litSamples = 0, gaps = 0;
        auto wasLit = true;

        for (float d = 0.0f; d < curveB.getLength(); d += 0.25f)
        {
            const auto point = curveB.getPointAlongPath (d);

            if (point.y > p.gainToY (1.5f) || point.y < p.gainToY (4.5f) || point.x > p.frequencyToX (3500.0f))
                continue;

            const auto on = lit (point);
            ++samples;
            litSamples += on ? 1 : 0;
            gaps += wasLit && ! on ? 1 : 0;
            wasLit = on;
        }

        ASSERT_GT (samples, 40);
        EXPECT_GE (gaps, 2);
        EXPECT_NEAR ((float) litSamples / (float) samples, 5.0f / 9.0f, 0.2f);

        // The legend from the box's right end: "S"/"R" in the last 10 px of a 46 px item, "M"/"L"
        // in the last 10 px of the item left of it.
        const auto boxRight = L + W - 7.0f;
        EXPECT_TRUE (paneltest::showsText (image, { boxRight - 10.0f, T + 7.0f, 10.0f, 12.0f }, c.letterB, teal.withAlpha (0.85f),
                                juce::Justification::centredLeft));
        EXPECT_TRUE (paneltest::showsText (image, { boxRight - 56.0f, T + 7.0f, 10.0f, 12.0f }, c.letterA, teal,
                                juce::Justification::centredLeft));

        // Samples: curve A's solid line from the item's left edge to 16 px short of its right;
        // curve B's dashes every 9 px from its item's left edge.
        auto unlit = 0;

        for (auto x = boxRight - 92.0f + 1.0f; x < boxRight - 46.0f - 17.0f; x += 1.0f)
            unlit += lit ({ x, 42.5f }) ? 0 : 1;

        EXPECT_EQ (unlit, 0);

        EXPECT_FALSE (lit ({ boxRight - 46.0f - 14.0f, 42.5f }));
        EXPECT_TRUE (lit ({ boxRight - 46.0f + 2.5f, 42.5f }));
        EXPECT_FALSE (lit ({ boxRight - 46.0f + 7.0f, 42.5f }));
        EXPECT_TRUE (lit ({ boxRight - 46.0f + 11.5f, 42.5f }));

        // Trace B outlined 1 px at 20 log10 (1 / 512) = -54.2 dB, at y = 266.5; not filled below.
        const auto row = (int) (318.0f - 288.0f * (66.0f - 20.0f * std::log10 (512.0f)) / 66.0f);
        EXPECT_GT (probe::at (image, 60, row).getBrightness(), probe::at (image, 60, row + 4).getBrightness() + 0.08f);
        EXPECT_TRUE (probe::near (probe::at (image, 60, row - 4), probe::at (image, 60, row + 4), 2));

        // The band's label carries its channel.
        EqSettings bands;
        p.readBands (bands);
        const auto node = p.nodePosition (c.band.index, bands);
        EXPECT_TRUE (paneltest::showsText (image, { node.x - 20.0f, node.y - 5.0f - 17.0f, 40.0f, 14.0f }, c.label,
                                juce::Colour (0xffc3c9d2), juce::Justification::centred));
    }
}

TEST_F (EqDisplayTest, GridAxisLabelsAndNodesArePaintedWhereTheyBelong)
{
    // A low shelf lifts the low end to +12 dB; two bells cancel at 6 kHz, so their nodes sit
    // at +9 and -9 dB over nothing but the scope's background.
    setBand ({ 1, 100.0f, 12.0f, 1.0f, 3, 0 });
    setBand ({ 3, 6000.0f, 9.0f, 1.0f, 3, 0 });
    setBand ({ 4, 6000.0f, -9.0f, 1.0f, 3, 0 });
    panel.selectBand (3);

    for (int i = 0; i < 20; ++i)
        panel.refresh();

    const auto image = paneltest::renderComponent (panel);
    const auto background = probe::render (kWidth, kHeight, [this] (juce::Graphics& g)
                                           { drawScopeBackground (g, panel.getCurveArea().toFloat(), 8.0f); });

    // Grid lines: opaque 1 px rectangles at rounded positions, probed clear of curve and labels.
    for (const auto hz : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
        EXPECT_TRUE (probe::near (probe::at (image, juce::roundToInt (panel.frequencyToX (hz)), 50), Palette::plotFill, 0)) << hz;

    for (const auto db : { -12.0f, -6.0f, 6.0f, 12.0f })
        EXPECT_TRUE (probe::near (probe::at (image, 160, juce::roundToInt (panel.gainToY (db))), Palette::plotFill, 0)) << db;

    // The 0 dB line under the raised shelf's fill, which ends on the line's top edge.
    EXPECT_TRUE (probe::near (probe::at (image, 25, 174), Palette::divider, 0));

    const auto labelColour = juce::Colour (0xff949dab);

    for (const auto& [hz, text] : { std::pair { 100.0f, "100" }, std::pair { 1000.0f, "1k" }, std::pair { 10000.0f, "10k" } })
        EXPECT_TRUE (paneltest::showsText (image, { panel.frequencyToX (hz) - 20.0f, 30.0f + 288.0f - 15.0f, 40.0f, 13.0f }, text,
                                labelColour, juce::Justification::centred));

    for (const auto& [db, text] : { std::pair { 6.0f, juce::String ("+6") }, std::pair { -6.0f, juce::String::fromUTF8 ("\xe2\x88\x92" "6") } })
        EXPECT_TRUE (paneltest::showsText (image, { 12.0f + 296.0f - 34.0f, panel.gainToY (db) - 15.0f, 30.0f, 13.0f }, text,
                                labelColour, juce::Justification::centredRight));

    // The selected bell's node: filled in the ramp's colour at 6 kHz, not at its default 1 kHz,
    // with a ring of radius 7 + 3 around it.
    EqSettings bands;
    panel.readBands (bands);
    const auto centre = panel.nodePosition (3, bands);
    const auto under = probe::at (background, centre);
    const auto shown = probe::at (image, centre);
    EXPECT_TRUE (probe::near (shown, probe::over (tealRampColour (eqAxisPosition (6000.0f), 1.0f).withAlpha ((juce::uint8) 230), under), 3));
    EXPECT_FALSE (probe::near (shown, probe::over (eqBandColour (3).withAlpha ((juce::uint8) 230), under), 12));

    for (const auto side : { -1.0f, 1.0f })
    {
        EXPECT_GT (probe::at (image, centre.translated (side * 10.0f, 0.0f)).getBrightness(), 0.4f) << side;
        EXPECT_LT (probe::at (image, centre.translated (side * 8.25f, 0.0f)).getBrightness(), 0.15f) << side;
        EXPECT_LT (probe::at (image, centre.translated (side * 11.75f, 0.0f)).getBrightness(), 0.15f) << side;
    }
}

TEST_F (EqDisplayTest, ResizingRebuildsTheCurveForTheNewGraph)
{
    panel.refresh();

    // At 500 px high the graph is (12, 30, 296, 188): the flat curve moves to y = 30 + 94.
    panel.setSize (kWidth, 500);
    const auto bounds = panel.getResponsePath (false).getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), 124.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 308.0f);
}

TEST_F (EqDisplayTest, SpectrumPeaksAtTheToneAtTheSessionsSampleRate)
{
    // 3 kHz is bin 64 at 96 kHz; read at 48 kHz it would show at 1.5 kHz, an octave low.
    processor.prepareToPlay (96000.0, 512);
    const auto tone = signals::sine (3000.0, 96000.0, 2048);
    writeTap (tone, tone);
    panel.refresh();

    // The outline's points are W / 127 apart.
    EXPECT_NEAR (paneltest::outlinePeak (panel.getSpectrumPath (false)).x, panel.frequencyToX (3000.0f), 296.0f / 127.0f);
}
