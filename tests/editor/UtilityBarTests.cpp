/*
 * Tests the utility bar, a control row with a wide and a narrow form, on a real processor. The
 * fixture's layOut sets the form, knob width and size; the other tests then compare bounds, poll
 * with refresh, or paint into an image. Refresh compares the on state and the output correlation
 * with what was last shown, greys the knobs and asks for repaints, which a log records. The log is
 * cleared just before a poll so that it holds that poll's requests alone. Expected toggle widths
 * come from measured captions, and the rest are fixed pixel values.
 */
#include "editor/UtilityBar.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/GlassPanels.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"
#include "look/TextStyles.h"

#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"
#include "support/RepaintRecorder.h"
#include "support/TemporaryConfigHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr int kBarHeight = 114; // the editor's control row
    const juce::Colour accent (0xff2ad6c6);
    const juce::Colour barWell (0xff0b0c0e);

    // A toggle's preferred width, from its caption as the lit buttons letter it.
    int captionWidth (const char* caption)
    {
        // The caption is measured in capitals, rounded up to whole pixels and given 32 px of
        // padding: a text 50.3 px wide makes a toggle of 51 + 32 = 83.
        return (int) std::ceil (getFont (TextStyles::buttonCaption).getStringWidthFloat (juce::String (caption).toUpperCase())) + 32;
    }

    // A toggle column is as wide as its widest member: Bass mono, Invert L and Mute share the
    // first, DC block and Invert R the second.
    int firstColumn() { return std::max ({ captionWidth ("Bass mono"), captionWidth ("Invert L"), captionWidth ("Mute") }); }
    int secondColumn() { return std::max (captionWidth ("DC block"), captionWidth ("Invert R")); }

    struct UtilityBarTest : ::testing::Test
    {
        UtilityBarTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
        // The destructor's body runs before the members are destroyed, so the global default is
        // cleared while lf still exists.
        ~UtilityBarTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        void layOut (bool wide, int knobWidth, int width)
        {
            bar.wide = wide;
            bar.knobWidth = knobWidth;
            bar.setSize (width, kBarHeight);
            // setSize lays out only when the size changes. The explicit call also applies a new
            // form or knob width at an unchanged size.
            bar.resized();
        }

        void setValue (const juce::String& id, float value)
        {
            auto* p = processor.parameters.getParameter (id);
            // The host interface takes values from 0 to 1, so the value in the parameter's own
            // units is converted first.
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        // A second of a 1 kHz tone on the left and a mix correlated by rho on the right.
        void playCorrelated (float rho)
        {
            constexpr int n = 48000; // whole periods, so every run ends at the same phase
            std::vector<float> left (n), right (n);

            for (int i = 0; i < n; ++i)
            {
                // 48 samples at 48 kHz make one period of 1 kHz. Taking i modulo 48 keeps the
                // phase small, so rounding does not grow over the second.
                const auto phase = juce::MathConstants<float>::twoPi * (float) (i % 48) / 48.0f;
                left[(size_t) i] = std::sin (phase);
                // Sine and cosine are uncorrelated over whole periods, and the two weights keep
                // the power equal to the left channel's. With rho 0.5 the weights are 0.5 and
                // 0.866, and 0.25 + 0.75 = 1, so the correlation is rho itself.
                right[(size_t) i] = rho * std::sin (phase) + std::sqrt (1.0f - rho * rho) * std::cos (phase);
            }

            processor.outputAnalyser.prepare (48000.0);
            processor.outputAnalyser.process (left.data(), right.data(), n);
        }

        juce::Image render()
        {
            // Calls the bar's own paint directly, so the child controls are not in the picture.
            return probe::render (bar.getWidth(), bar.getHeight(), [this] (juce::Graphics& g) { bar.paint (g); });
        }

        std::array<Knob*, 4> knobs() { return { &bar.gainKnob, &bar.balanceKnob, &bar.widthKnob, &bar.bassKnob }; }

        // The order of the members matters: the home must exist before the processor, and the
        // processor and the log must outlive the bar, which is declared last and destroyed first.
        TemporaryConfigHome home;
        QuorvLookAndFeel lf;
        QuorvAudioProcessor processor;
        RepaintLog repaints;
        UtilityBar bar { processor, processor.parameters };
    };
}

TEST_F (UtilityBarTest, BuildsEveryControlOnItsParameterInChildOrder)
{
    const std::vector<juce::Component*> order { &bar.powerButton,   &bar.prePostPills,  &bar.channelPills,  &bar.gainKnob,
                                                &bar.balanceKnob,   &bar.widthKnob,     &bar.bassKnob,      &bar.bassMonoSwitch,
                                                &bar.dcBlockSwitch, &bar.invertLSwitch, &bar.invertRSwitch, &bar.muteSwitch };
    // Stops the test here on a different count, before the loop asks for children that may not
    // exist.
    ASSERT_EQ (bar.getNumChildComponents(), (int) order.size());

    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ (bar.getChildComponent ((int) i), order[i]) << i;
        EXPECT_TRUE (order[i]->isVisible()) << i;
    }

    EXPECT_EQ (bar.powerButton.getStyle(), LitButton::powerDotStyle);
    EXPECT_EQ (bar.powerButton.getCaption(), "");
    EXPECT_EQ (bar.powerButton.getTooltip(), "Utility section on/off");

    struct KnobCase
    {
        Knob& knob;
        const char* id;
        const char* label;
        bool bipolar;
        float value;
    };

    // The values are in the parameters' own units and must arrive at the sliders unchanged.
    const KnobCase knobCases[] = {
        { bar.gainKnob, "util.gain", "Gain", true, -6.5f },
        { bar.balanceKnob, "util.balance", "Bal", true, 0.25f },
        { bar.widthKnob, "util.width", "Width", true, 150.0f },
        { bar.bassKnob, "util.bassFreq", "Bass", false, 200.0f },
    };

    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.knob.getLabel(), c.label);
        EXPECT_EQ ((bool) c.knob.slider.getProperties()[ComponentKeys::bipolar], c.bipolar);
        EXPECT_EQ (c.knob.slider.findColour (juce::Slider::rotarySliderFillColourId), accent);
        EXPECT_FALSE (c.knob.isReadoutInside());

        setValue (c.id, c.value);
        EXPECT_NEAR (c.knob.slider.getValue(), c.value, 1.0e-4);
    }

    EXPECT_EQ (bar.gainKnob.getTooltip(), "Trim on the whole bus, in dB - bipolar, 0 dB is the midpoint");
    EXPECT_EQ (bar.bassKnob.getTooltip(), "Corner frequency for Bass Mono, in Hz - everything below folds to mono");

    struct SwitchCase
    {
        LitSwitch& toggle;
        const char* id;
        const char* caption;
    };

    const SwitchCase switchCases[] = {
        { bar.bassMonoSwitch, "util.bassMono", "Bass mono" }, { bar.dcBlockSwitch, "util.dcBlock", "DC block" },
        { bar.invertLSwitch, "util.invertL", "Invert L" },    { bar.invertRSwitch, "util.invertR", "Invert R" },
        { bar.muteSwitch, "util.mute", "Mute" },
    };

    for (const auto& c : switchCases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.toggle.getCaption(), c.caption);
        // The switches start out off, so the check after setValue shows a real change.
        EXPECT_FALSE (c.toggle.getToggleState());
        setValue (c.id, 1.0f);
        EXPECT_TRUE (c.toggle.getToggleState());
    }

    EXPECT_EQ (bar.muteSwitch.getTooltip(), "Silences the whole plug-in's output, click-free");

    EXPECT_EQ (bar.prePostPills.getSegments().labels, juce::StringArray ({ "PRE", "POST" }));
    EXPECT_EQ (bar.channelPills.getSegments().labels, juce::StringArray ({ "ST", "M", "SD", "L", "R", "SW" }));
    EXPECT_EQ (bar.prePostPills.getSegments().selected, 1) << "after the chain by default";
    // Channels count from zero, so 5 is SW.
    setValue ("util.channel", 5.0f);
    EXPECT_EQ (bar.channelPills.getSegments().selected, 5);
}

TEST_F (UtilityBarTest, ThePowerDotSwitchesTheSectionInOneGestureAndRepaintsTheWholeBar)
{
    auto& on = *processor.parameters.getParameter ("util.on");
    // The click below toggles, so the section has to start switched on for it to end switched off.
    ASSERT_TRUE (bar.powerButton.getToggleState());

    layOut (true, 56, 700);
    HeadlessWindow window (700, kBarHeight);
    window.show (bar, { 0, 0, 700, kBarHeight });
    recordRepaints (bar, repaints);
    GestureCounter gestures (on);

    // The centre of the power dot, which sits at (9, 4) and is 20 px square.
    window.click ({ 19.0f, 14.0f });

    EXPECT_LT (on.getValue(), 0.5f);
    EXPECT_TRUE (gestures.sawOneGesture());
    EXPECT_TRUE (repaints.includes (bar.getLocalBounds()));
}

TEST_F (UtilityBarTest, PreferredWidthAddsTheToggleColumnsTheFormAndTheKnobs)
{
    const auto columns = firstColumn() + secondColumn();

    // The 38 is made up of two margins of 12, the 8 px gap after the knobs and the 6 px gap
    // between the toggle columns; 176 is four knobs of 44.
    EXPECT_EQ (bar.getPreferredWidth (false, 44), columns + 38 + 176);
    EXPECT_EQ (bar.getPreferredWidth (true, 56), columns + 200 + 224);
    // The wide form adds the 150 px channel column and the 12 px gap after it.
    EXPECT_EQ (bar.getPreferredWidth (true, 44) - bar.getPreferredWidth (false, 44), 162);
}

TEST_F (UtilityBarTest, WideLayoutPutsTheChannelColumnWithItsMeterBetweenKnobsAndToggles)
{
    const auto w = bar.getPreferredWidth (true, 56);
    layOut (true, 56, w);

    EXPECT_EQ (bar.powerButton.getBounds(), juce::Rectangle<int> (9, 4, 20, 20));
    // PRE/POST hangs on the right margin: w - 108 + 96 = w - 12.
    EXPECT_EQ (bar.prePostPills.getBounds(), juce::Rectangle<int> (w - 108, 3, 96, 22));
    EXPECT_EQ (bar.prePostPills.getSegments().maxColumns, 2);
    EXPECT_EQ (bar.channelPills.getSegments().maxColumns, 6);

    const auto ks = knobs();

    for (size_t i = 0; i < ks.size(); ++i)
        EXPECT_EQ (ks[i]->getBounds(), juce::Rectangle<int> (12 + 56 * (int) i, 30, 56, 78)) << i;

    // After the knobs (12 + 224) and a gap of 8.
    EXPECT_EQ (bar.channelPills.getBounds(), juce::Rectangle<int> (244, 43, 150, 22));
    // The first 32 px of the channel column are kept for the COR label, which leaves 150 - 32 =
    // 118 for the meter.
    EXPECT_EQ (bar.getCorrelationBarArea(), juce::Rectangle<int> (276, 82, 118, 7));
    EXPECT_EQ (bar.getChannelCaptionArea(), juce::Rectangle<int> (244, 94, 150, 14));

    // The toggles after a gap of 12; the second column gets what the first and a 6 px gap leave.
    const auto x1 = 406, c1 = firstColumn();
    // At the preferred width c2 comes to exactly secondColumn(), so the limits below cut nothing
    // off: this pins the width formula and the layout to each other.
    const auto x2 = x1 + c1 + 6, c2 = w - 12 - x2;

    // Each toggle keeps its own caption's width within the column. The rows are 24 px high and 27
    // px apart.
    EXPECT_EQ (bar.bassMonoSwitch.getBounds(), juce::Rectangle<int> (x1, 31, captionWidth ("Bass mono"), 24));
    EXPECT_EQ (bar.invertLSwitch.getBounds(), juce::Rectangle<int> (x1, 58, captionWidth ("Invert L"), 24));
    EXPECT_EQ (bar.muteSwitch.getBounds(), juce::Rectangle<int> (x1, 85, captionWidth ("Mute"), 24));
    EXPECT_EQ (bar.dcBlockSwitch.getBounds(), juce::Rectangle<int> (x2, 31, std::min (captionWidth ("DC block"), c2), 24));
    EXPECT_EQ (bar.invertRSwitch.getBounds(), juce::Rectangle<int> (x2, 58, std::min (captionWidth ("Invert R"), c2), 24));
}

TEST_F (UtilityBarTest, NarrowLayoutMovesTheChannelPillsUpAndDropsTheMeter)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> pills;
    };

    // s = W - 24 - 96 - 8; the pills are min (s, max (s - 110, 0), 150) wide, ending at s + 12.
    const Case cases[] = {
        { 600, { 334, 3, 150, 22 } },  // s 472
        { 350, { 122, 3, 112, 22 } },  // s 222
        { 239, { 122, 3, 1, 22 } },    // s 111
        { 238, { 122, 3, 0, 22 } },    // s 110: gone
        { 100, { 12, 3, 0, 22 } },     // PRE/POST takes what there is
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        layOut (false, 44, c.width);

        // At width 350, s is 222, so the pills get min (222, 112, 150) = 112 and start at 222 + 12
        // - 112 = 122.
        EXPECT_EQ (bar.channelPills.getBounds(), c.pills);
        EXPECT_TRUE (bar.getCorrelationBarArea().isEmpty());
        EXPECT_TRUE (bar.getChannelCaptionArea().isEmpty());
    }

    // The toggles follow the knobs straight after their gap.
    layOut (false, 44, 600);
    // The fourth knob starts at 12 + 3 * 44 = 144 and ends at 188; the gap of 8 puts the toggles
    // at 196.
    EXPECT_EQ (bar.bassKnob.getBounds(), juce::Rectangle<int> (144, 30, 44, 78));
    EXPECT_EQ (bar.bassMonoSwitch.getPosition(), juce::Point<int> (196, 31));
    EXPECT_EQ (bar.dcBlockSwitch.getPosition(), juce::Point<int> (196 + firstColumn() + 6, 31));
}

TEST_F (UtilityBarTest, AnAreaTooSmallGivesControlsNoWidthRatherThanNegativeOnes)
{
    // Margins of 12 leave 76 px. The gain knob takes its full 56, the balance knob the remaining
    // 20, and everything after them gets zero.
    layOut (true, 56, 100);

    EXPECT_EQ (bar.prePostPills.getBounds(), juce::Rectangle<int> (12, 3, 76, 22));
    EXPECT_EQ (bar.gainKnob.getWidth(), 56);
    EXPECT_EQ (bar.balanceKnob.getWidth(), 20);
    EXPECT_EQ (bar.widthKnob.getWidth(), 0);
    EXPECT_EQ (bar.channelPills.getWidth(), 0);
    EXPECT_TRUE (bar.getCorrelationBarArea().isEmpty());
    EXPECT_TRUE (bar.getChannelCaptionArea().isEmpty());
    EXPECT_EQ (bar.muteSwitch.getWidth(), 0);
}

TEST_F (UtilityBarTest, SwitchingTheSectionOffGreysOnlyTheKnobsAndRepaintsOnce)
{
    layOut (true, 56, bar.getPreferredWidth (true, 56));
    recordRepaints (bar, repaints);

    bar.refresh();
    EXPECT_TRUE (repaints.includes (bar.getLocalBounds())) << "the first poll draws the on state";

    const struct { const char* what; float on; bool greyed, repaint; } steps[] = {
        { "unchanged", 1.0f, false, false },
        { "off", 0.0f, true, true },
        { "still off", 0.0f, true, false },
        { "on again", 1.0f, false, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        setValue ("util.on", step.on);
        // Cleared after the parameter change, so that repaints caused by the change itself are not
        // counted as the poll's.
        repaints.clear();
        bar.refresh();

        for (auto* knob : knobs())
            EXPECT_EQ ((bool) knob->slider.getProperties()[ComponentKeys::glassOff], step.greyed);

        EXPECT_EQ (repaints.includes (bar.getLocalBounds()), step.repaint);
        // The mute switch and the channel pills stay usable while the section is off.
        EXPECT_TRUE (bar.muteSwitch.isEnabled());
        EXPECT_TRUE (bar.channelPills.getSegments().isEnabled());
    }
}

TEST_F (UtilityBarTest, TheCorrelationMeterRepaintsOnlyItsBarAndOnlyForAVisibleMove)
{
    layOut (true, 56, bar.getPreferredWidth (true, 56));
    recordRepaints (bar, repaints);
    bar.refresh();

    // A move is measured from the value last shown. After 0.5, the step to 0.501 is too small and
    // 0.5 stays shown; 0.503 is 0.003 away from that and is drawn; 0.5025 is then only 0.0005
    // away.
    const struct { float rho; bool repaint; } steps[] = {
        { 0.5f, true }, { 0.501f, false }, { 0.503f, true }, { 0.5025f, false }, { -0.4f, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.rho);
        // Read before the poll, since a step without a repaint must leave exactly this value in
        // place.
        const auto shown = bar.getShownCorrelation();
        playCorrelated (step.rho);
        ASSERT_NEAR (processor.outputAnalyser.getCorrelation(), step.rho, 5.0e-4);

        repaints.clear();
        bar.refresh();

        EXPECT_EQ (repaints.any(), step.repaint);
        EXPECT_TRUE (repaints.onlyWithin (bar.getCorrelationBarArea()));
        EXPECT_FLOAT_EQ (bar.getShownCorrelation(), step.repaint ? processor.outputAnalyser.getCorrelation() : shown);
    }
}

TEST (BipolarBar, FillsFromTheCentreInTealOrRed)
{
    // The fill is translucent, 191 of 255 or about three quarters, so the expected colour is the
    // fill blended over the well.
    const auto teal = probe::over (juce::Colour (0xff2ad6c6).withAlpha ((juce::uint8) 191), barWell);
    const auto red = probe::over (juce::Colour (0xffe4595b).withAlpha ((juce::uint8) 191), barWell);

    struct Case
    {
        // Values beyond -1 and 1 stop at the end of the bar, so -3 fills 0 to 50. Zero and NaN
        // fill nothing. 0.3 fills 50 to 65, which covers the probe at 60 but not the one at 90.
        float value;
        juce::Colour at10, at40, at60, at90;
    };

    // A 100 px bar: its centre at 50, so -0.5 fills 25..50 and +1 all of 50..100.
    const Case cases[] = {
        { -0.5f, barWell, red, barWell, barWell },
        { 1.0f, barWell, barWell, teal, teal },
        { 0.3f, barWell, barWell, teal, barWell },
        { -3.0f, red, red, barWell, barWell },
        { 0.0f, barWell, barWell, barWell, barWell },
        { std::numeric_limits<float>::quiet_NaN(), barWell, barWell, barWell, barWell },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto image = probe::render (100, 7, [&c] (juce::Graphics& g) { drawBipolarBar (g, { 0, 0, 100, 7 }, c.value); });

        // Row 3 is the middle of the 7 px height, away from the outline at the top and bottom.
        EXPECT_TRUE (probe::near (probe::at (image, 10, 3), c.at10));
        EXPECT_TRUE (probe::near (probe::at (image, 40, 3), c.at40));
        EXPECT_TRUE (probe::near (probe::at (image, 60, 3), c.at60));
        EXPECT_TRUE (probe::near (probe::at (image, 90, 3), c.at90));

        // The centre line and the outline over whatever the fill left.
        EXPECT_FALSE (probe::near (probe::at (image, 50, 3), probe::at (image, 60, 3), 1));
        EXPECT_TRUE (probe::near (probe::at (image, 50, 0), Palette::outline, 24));
    }
}

TEST_F (UtilityBarTest, WideFormPaintsTheMeterAndTheChannelCaptionLitWithTheSection)
{
    layOut (true, 56, bar.getPreferredWidth (true, 56));
    const auto caption = bar.getChannelCaptionArea();
    const auto meter = bar.getCorrelationBarArea();
    const auto title = juce::Rectangle<int> (34, 2, 60, 24);

    auto image = render();
    // Small text is mostly softened edge pixels, so the brightest pixel of the area stands for the
    // letter colour.
    EXPECT_TRUE (probe::near (probe::brightest (image, caption), Palette::text, 6));
    EXPECT_TRUE (probe::near (probe::brightest (image, title), ColourRamps::teal[1], 6));
    EXPECT_TRUE (probe::near (probe::brightest (image, { caption.getX(), 79, 30, 13 }), Palette::textDim, 6)) << "COR";
    // No audio has been played, so the correlation is zero and a point near the left end shows the
    // bare well.
    EXPECT_TRUE (probe::near (probe::at (image, meter.getX() + 10, meter.getCentreY()), barWell));

    // Dimmed: thin strokes of the small text never reach the full dim colour, but stay below it.
    setValue ("util.on", 0.0f);
    // Rendered without a poll in between, so the paint has to follow the parameter by itself.
    image = render();

    for (const auto area : { caption, title })
    {
        const auto brightest = probe::brightest (image, area);
        EXPECT_LE (brightest.getRed(), Palette::textDim.getRed() + 2);
        // The lower limit makes sure that dimmed text is still drawn; an empty area would pass the
        // upper one.
        EXPECT_GT (brightest.getRed(), 0x70);
        EXPECT_LT (brightest.getGreen(), Palette::textDim.getGreen() + 4) << "not teal";
    }
}

TEST_F (UtilityBarTest, NarrowFormPaintsNothingBelowTheHeader)
{
    layOut (false, 44, bar.getPreferredWidth (false, 44));

    // The reference picture is the bare panel background at the same size, so any difference below
    // the header is something the bar painted there.
    const auto background = probe::render (bar.getWidth(), kBarHeight, [this] (juce::Graphics& g)
                                           { drawPanelBackground (g, bar.getLocalBounds().toFloat()); });
    const auto below = juce::Rectangle<int> (0, 30, bar.getWidth(), kBarHeight - 30);

    EXPECT_EQ (probe::countDifferences (render().getClippedImage (below), background.getClippedImage (below)), 0);
}
