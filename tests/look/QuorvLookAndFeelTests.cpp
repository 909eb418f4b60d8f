/*
 * Checks the look-and-feel by painting and comparing pixels: a component or a single draw method
 * is rendered into an image, which must match one drawn directly with the glass helpers, or
 * blended colours at chosen points. The fixture owns the look-and-feel and a 100 x 80 rotary
 * slider, and tests steer the painting through the slider's value, style, enabled state and
 * component properties. Properties and values set earlier in a test stay in force for its later
 * comparisons, so the order of the steps matters. Fonts and the colour table are read back from
 * the look-and-feel without painting.
 */
#include "look/ComponentKeys.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"
#include "look/TextStyles.h"
#include "look/Typefaces.h"

#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    // Serves as the background for ink measurement and as the colour expected outside the combo
    // box's rounded corner.
    const juce::Colour black (0xff000000);

    // The look-and-feel is declared before the slider, so the slider, which refers to it, is
    // destroyed first.
    struct LookAndFeelTest : ::testing::Test
    {
        QuorvLookAndFeel lf;

        void SetUp() override
        {
            slider.setLookAndFeel (&lf);
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            // Without a text box the dial has the full 100 x 80 to itself; a box would take space
            // and shift the expected centre and size.
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // With a linear 0 to 1 range the value equals the proportion, so a test can pass the
            // same number to the slider and to expectedFace.
            slider.setRange (0.0, 1.0);
            slider.setBounds (0, 0, 100, 80);
        }

        // Detaches the slider while the look-and-feel still exists. gtest also runs this after a
        // failed ASSERT has left the test body early.
        void TearDown() override { slider.setLookAndFeel (nullptr); }

        // Reads the slider's current size on each call, so a test that resizes the slider still
        // gets an image of matching dimensions.
        juce::Image paintSlider()
        {
            return probe::render (slider.getWidth(), slider.getHeight(),
                                  [this] (juce::Graphics& g) { slider.paintEntireComponent (g, false); });
        }

        // The face the look-and-feel should draw, painted directly.
        juce::Image expectedFace (float side, float proportion, KnobFaceState state, const juce::Colour* ramp = ColourRamps::teal,
                                  const ValueAndUnit& readout = {})
        {
            return probe::render (slider.getWidth(), slider.getHeight(), [&] (juce::Graphics& g)
                                  {
                                      // Centres the dial in the component: a side of 68 in 100 x
                                      // 80 covers x 16 to 84 and y 6 to 74.
                                      const auto square = juce::Rectangle<float> (side, side).withCentre (slider.getLocalBounds().toFloat().getCentre());
                                      // Uses the look-and-feel's own paint cache, as a painted
                                      // slider would; the last argument is an empty list of
                                      // modulation arcs.
                                      drawKnobFace (lf.getKnobPaintCache(), g, square, proportion, ramp, state, readout, {});
                                  });
        }

        juce::Slider slider;
    };

    // Tells whether a font resolves to one of the six bundled faces. The name is compared as well
    // as the pointer, so a separate typeface object with the same name still counts.
    bool isEmbedded (const juce::Font& font)
    {
        const auto& faces = getTypefaces();
        const auto* face = font.getTypefacePtr().get();

        for (const auto* candidate : { &faces.sansRegular, &faces.sansMedium, &faces.sansSemiBold, &faces.monoSemiBold,
                                       &faces.displayBold, &faces.displayMedium })
            if (candidate->get() == face || (*candidate)->getName() == font.getTypefaceName())
                return true;

        return false;
    }
}

TEST_F (LookAndFeelTest, ColourTableGivesTheWidgetsTheGlassColours)
{
    // Values are ARGB with alpha in the top byte: 0x00000000 paints nothing, 0x0fffffff is white
    // at about 6 % and 0x1affffff white at about 10 %.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff07080b },
        { juce::ComboBox::textColourId, 0xffc3c9d2 },
        { juce::ComboBox::backgroundColourId, 0x00000000 },
        { juce::ComboBox::arrowColourId, 0xff2ad6c6 },
        { juce::PopupMenu::backgroundColourId, 0xff15171c },
        { juce::PopupMenu::textColourId, 0xffc3c9d2 },
        { juce::PopupMenu::headerTextColourId, 0xff949dab },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x0fffffff },
        { juce::PopupMenu::highlightedTextColourId, 0xfff2f4f7 },
        { juce::Label::textColourId, 0xffc3c9d2 },
        { juce::TextButton::buttonColourId, 0xff121419 },
        { juce::TextButton::buttonOnColourId, 0xff2ad6c6 },
        { juce::TextButton::textColourOffId, 0xffc3c9d2 },
        { juce::TextButton::textColourOnId, 0xfff2f4f7 },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xffc3c9d2 },
        { juce::AlertWindow::backgroundColourId, 0xff121419 },
        { juce::AlertWindow::textColourId, 0xffc3c9d2 },
        { juce::TooltipWindow::backgroundColourId, 0xff1b1e24 },
        { juce::TooltipWindow::textColourId, 0xfff2f4f7 },
        { juce::TooltipWindow::outlineColourId, 0x1affffff },
    };

    for (const auto& [id, argb] : colours)
    {
        // JUCE returns black for an id that was never set, so the presence of the entry is checked
        // apart from its value.
        EXPECT_TRUE (lf.isColourSpecified (id)) << std::hex << id;
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << id;
    }

    // Components that use the look-and-feel see the same colours.
    EXPECT_EQ (slider.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff2ad6c6u);
}

TEST_F (LookAndFeelTest, RotarySliderIsTheKnobFaceInItsDial)
{
    slider.setValue (0.3);

    // Without "glassDial" the dial is min (w, h) - 12: 68 px in 100 x 80.
    EXPECT_EQ (probe::countDifferences (paintSlider(), expectedFace (68.0f, 0.3f, {})), 0);

    // A fixed dial size replaces the one derived from the bounds. The property stays set, so the
    // comparisons below use 44 px as well.
    slider.getProperties().set (ComponentKeys::glassDial, 44);
    EXPECT_EQ (probe::countDifferences (paintSlider(), expectedFace (44.0f, 0.3f, {})), 0);

    slider.getProperties().set (ComponentKeys::glassSilver, true);
    EXPECT_EQ (probe::countDifferences (paintSlider(), expectedFace (44.0f, 0.3f, {}, ColourRamps::silver)), 0);

    // Greyed by "glassOff", and equally when disabled without it.
    slider.getProperties().set (ComponentKeys::glassOff, true);
    // Kept so that the disabled slider can be compared with this very image further down.
    const auto greyed = paintSlider();
    EXPECT_EQ (probe::countDifferences (greyed, expectedFace (44.0f, 0.3f, { true, false, 0.0f }, ColourRamps::silver)), 0);

    // The property must go before the slider is disabled, otherwise the grey face would prove
    // nothing about the enabled state.
    slider.getProperties().remove (ComponentKeys::glassOff);
    slider.setEnabled (false);
    EXPECT_EQ (probe::countDifferences (paintSlider(), greyed), 0);
}

TEST_F (LookAndFeelTest, ARotarySliderIsHoveredUnderTheMouseOrWhileDraggedAndOnlyWhenEnabled)
{
    struct Case
    {
        const char* name;
        bool enabled;
        juce::Point<float> pressAt, pointerAt; // press: x < 0 for none
        KnobFaceState expected;
    };

    const juce::Point<float> none { -1.0f, -1.0f };
    // In the third case the press at x 50 is inside the slider and the pointer ends at 130, 30 px
    // beyond its right edge, yet the face stays hovered. The last case shows that being disabled
    // beats the pointer.
    const Case cases[] = {
        { "pointer elsewhere", true, none, { 120.0f, 40.0f }, { false, false, 0.0f } },
        { "pointer over it", true, none, { 50.0f, 40.0f }, { false, true, 0.0f } },
        { "dragged beyond it", true, { 50.0f, 40.0f }, { 130.0f, 40.0f }, { false, true, 0.0f } },
        { "disabled, pointer over it", false, none, { 50.0f, 40.0f }, { true, false, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reset for each case, because a drag in an earlier one may have moved the value.
        slider.setValue (0.6);
        slider.setEnabled (c.enabled);

        // The window is 40 px wider than the slider, which leaves room for pointer positions such
        // as 120 and 130 that are in the window but off the slider.
        HeadlessWindow window (140, 80);
        window.show (slider, { 0, 0, 100, 80 });

        if (c.pressAt.x >= 0.0f)
        {
            window.press (c.pressAt);
            window.dragTo (c.pointerAt);
        }
        else
        {
            window.moveTo (c.pointerAt);
        }

        // A pointer over the slider, or a drag that began on it, is what makes it hovered.
        ASSERT_EQ (slider.isMouseOverOrDragging(), c.pointerAt.x < 100.0f || c.pressAt.x >= 0.0f);
        // Read back instead of assuming 0.6, since the dragged case changes the value on the way.
        const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
        EXPECT_EQ (probe::countDifferences (paintSlider(), expectedFace (68.0f, proportion, c.expected)), 0);

        if (c.pressAt.x >= 0.0f)
            window.release (c.pointerAt);

        // The slider belongs to the fixture and outlives this window, so it is taken out before
        // the window is destroyed and the next case shows it again.
        window.removeChildComponent (&slider);
    }
}

TEST_F (LookAndFeelTest, BipolarSliderDrawsItsNeutralValueAtTheTop)
{
    slider.getProperties().set (ComponentKeys::bipolar, true);

    struct Case
    {
        double value, neutral; // neutral < 0: key absent (0.5)
        float drawnProportion;
    };

    // Each side of the neutral value is stretched over half the dial. About 0.25, a value of 0.625
    // gives 0.5 + 0.5 * (0.375 / 0.75) = 0.75, and 0.125 gives 0.5 * (0.125 / 0.25) = 0.25.
    const Case cases[] = {
        { 0.5, -1.0, 0.5f }, { 0.0, -1.0, 0.0f }, { 1.0, -1.0, 1.0f }, { 0.25, 0.25, 0.5f }, { 0.625, 0.25, 0.75f },
        { 0.125, 0.25, 0.25f },
    };

    for (const auto& c : cases)
    {
        // The key is removed, not merely left alone, so that a neutral value from another case
        // cannot stand in for the default of 0.5.
        if (c.neutral < 0.0)
            slider.getProperties().remove (ComponentKeys::neutral);
        else
            slider.getProperties().set (ComponentKeys::neutral, c.neutral);

        // The proportion goes through an angle and back: allow its last bit to move an edge pixel.
        slider.setValue (c.value);
        // The 0.5 in the state makes the arc start at the top of the dial instead of at its
        // minimum.
        EXPECT_EQ (probe::countDifferences (paintSlider(), expectedFace (68.0f, c.drawnProportion, { false, false, 0.5f }), 24), 0)
            << c.value << " about " << c.neutral;
    }

    // At its neutral value there is no arc: the top of the track is bare.
    slider.getProperties().remove (ComponentKeys::neutral);
    slider.setValue (0.5);
    // Angle 0 is the top of the circle, and the point (50, 40) is the centre of the 100 x 80
    // slider.
    const auto top = probe::onCircle ({ 50.0f, 40.0f }, knobMetricsFor (68.0f).radius, 0.0f);
    EXPECT_TRUE (probe::near (probe::at (paintSlider(), top), Palette::knobTrack, 1));

    // At the minimum the arc runs from the top to the left end.
    slider.setValue (0.0);
    const auto atMinimum = paintSlider();
    // Samples the middle of the track at an angle from the top; negative angles lie on the left.
    const auto onTrack = [&] (float degrees) { return probe::at (atMinimum, probe::onCircle ({ 50.0f, 40.0f }, knobMetricsFor (68.0f).radius, juce::degreesToRadians (degrees))); };
    // Two points on the left must differ clearly from the bare track, while the one at 60 degrees
    // on the right must still match it.
    EXPECT_FALSE (probe::near (onTrack (-60.0f), Palette::knobTrack, 20));
    EXPECT_FALSE (probe::near (onTrack (-120.0f), Palette::knobTrack, 20));
    EXPECT_TRUE (probe::near (onTrack (60.0f), Palette::knobTrack, 1));
}

TEST_F (LookAndFeelTest, InsideReadoutShowsTheSliderTextSplitIntoValueAndUnit)
{
    slider.setRange (-24.0, 24.0, 0.1);
    slider.setTextValueSuffix (" dB");
    slider.setValue (-6.5);
    slider.getProperties().set (ComponentKeys::glassInside, true);

    // Splits the same text the slider would show, so \"-6.5 dB\" yields the unit without the space
    // in the suffix. The check below stops the test if no unit was found, as the image comparison
    // would then say little.
    const auto readout = splitValueAndUnit (slider.getTextFromValue (slider.getValue()));
    ASSERT_EQ (readout.unit, "dB");

    // With the range -24 to 24 this is (-6.5 + 24) / 48, about 0.365.
    const auto proportion = (float) slider.valueToProportionOfLength (-6.5);
    const auto painted = paintSlider();
    EXPECT_EQ (probe::countDifferences (painted, expectedFace (68.0f, proportion, {}, ColourRamps::teal, readout)), 0);
    // Guards the equality above: a face without the readout has to look different, so a readout
    // that drew nothing would be noticed.
    EXPECT_GT (probe::countDifferences (painted, expectedFace (68.0f, proportion, {})), 20);
}

TEST_F (LookAndFeelTest, LinearSliderIsTheGlassSliderAcrossTheWholeComponent)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // A wide, flat size replaces the fixture's; paintSlider picks it up by itself.
    slider.setBounds (0, 0, 180, 24);
    slider.setValue (0.25);

    const auto expected = probe::render (180, 24, [] (juce::Graphics& g) { drawGlassLinearSlider (g, { 0, 0, 180, 24 }, 0.25f, false); });
    EXPECT_EQ (probe::countDifferences (paintSlider(), expected), 0);
}

TEST_F (LookAndFeelTest, TextButtonsUseTheChipOrButtonStyleWithTheirMargins)
{
    juce::TextButton button ("Load");
    button.setLookAndFeel (&lf);
    button.setBounds (0, 0, 90, 24);

    const auto plainFont = lf.getTextButtonFont (button, 24);
    EXPECT_FLOAT_EQ (plainFont.getHeight(), 12.0f);
    EXPECT_EQ (plainFont.getTypefacePtr().get(), getTypefaces().sansMedium.get());

    button.getProperties().set (ComponentKeys::glassChip, true);
    const auto chipFont = lf.getTextButtonFont (button, 24);
    EXPECT_FLOAT_EQ (chipFont.getHeight(), 10.0f);
    // JUCE takes extra kerning as a fraction of the font height, so 0.04 at 10 px spaces the
    // letters by 0.4 px.
    EXPECT_FLOAT_EQ (chipFont.getExtraKerningFactor(), 0.04f);
    EXPECT_EQ (chipFont.getTypefacePtr().get(), getTypefaces().sansSemiBold.get());

    struct Case
    {
        const char* name;
        bool chip, enabled, on, highlighted;
        juce::String text;
        juce::Colour colour;
    };

    // The disabled case is also on and highlighted, to show that the dim colour wins over both.
    // The two long texts do not fit at full size and exercise the shrinking.
    const Case cases[] = {
        { "plain", false, true, false, false, "Load", Palette::text },
        { "hovered", false, true, false, true, "Load", Palette::bright },
        { "on", false, true, true, false, "Load", Palette::bright },
        { "disabled", false, false, true, true, "Load", Palette::textDim },
        { "chip", true, true, false, false, "MAP", Palette::text },
        { "too long", false, true, false, false, "Save preset as default", Palette::text },
        { "too long chip", true, true, false, false, "RANDOMISE ALL MACROS", Palette::text },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // For a plain button the property is set to false, not removed, so its value has to be
        // read and not just its presence.
        button.getProperties().set (ComponentKeys::glassChip, c.chip);
        button.setEnabled (c.enabled);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setButtonText (c.text);

        // The margin is taken off both sides: a plain button leaves 90 - 8 = 82 px for its text
        // and a chip 86 px.
        const auto margin = c.chip ? 2.0f : 4.0f;
        const auto font = getFont (c.chip ? TextStyles::chipButton : TextStyles::textButton);
        const auto image = probe::render (90, 24, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, c.highlighted, false); });
        const auto expected = probe::render (90, 24, [&] (juce::Graphics& g)
                                             { drawTextShrunkToFit (g, c.text, { margin, 0.0f, 90.0f - 2.0f * margin, 24.0f }, font, c.colour,
                                                                    10.0f, juce::Justification::centred); });

        EXPECT_EQ (probe::countDifferences (image, expected), 0);

        // Measures the drawn pixels themselves, so text spilling into the margins is caught even
        // if the expected image spills in the same way.
        const auto ink = probe::inkBounds (image, black, 0);
        EXPECT_GE (ink.getX(), (int) margin);
        EXPECT_LE (ink.getRight(), 90 - (int) margin);
    }

    // The button is local to the test and still refers to the look-and-feel, so it is detached
    // here.
    button.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, ButtonBackgroundIsTheGlassChipLitByTheToggleState)
{
    juce::TextButton button ("DELTA");
    button.setBounds (0, 0, 80, 26);

    for (auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        // Red is passed as the background colour while the expected image uses the accent, so the
        // argument must have no effect on the result.
        const auto image = probe::render (80, 26, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, juce::Colours::red, true, false); });
        const auto expected = probe::render (80, 26, [&] (juce::Graphics& g)
                                             { drawGlassButtonBackground (g, { 0, 0, 80, 26 }, on, Palette::accent, { true, false, true }); });
        EXPECT_EQ (probe::countDifferences (image, expected), 0) << on;
    }
}

TEST_F (LookAndFeelTest, MenusAndComboBoxesHaveTheirOwnFillsAndFonts)
{
    const auto menuFont = lf.getPopupMenuFont();
    EXPECT_FLOAT_EQ (menuFont.getHeightInPoints(), 12.5f);
    EXPECT_EQ (menuFont.getTypefacePtr().get(), getTypefaces().sansRegular.get());

    const auto menu = probe::render (120, 100, [this] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 120, 100); });
    // The fill is a vertical gradient sampled at pixel centres: row 3 of 100 is 3.5 / 100 of the
    // way from the top colour to the bottom one.
    const auto menuFill = [] (int row) { return probe::mix (Palette::chipTop, juce::Colour (0xff111317), ((float) row + 0.5f) / 100.0f); };
    EXPECT_TRUE (probe::near (probe::at (menu, 60, 3), menuFill (3), 1));
    EXPECT_TRUE (probe::near (probe::at (menu, 60, 96), menuFill (96), 1));
    // On the border a translucent white lies over the gradient, and two rounded blends need a
    // slightly wider tolerance than the plain fill.
    EXPECT_TRUE (probe::near (probe::at (menu, 60, 0), probe::over (juce::Colour (0x1affffff), menuFill (0)), 2));
    EXPECT_TRUE (probe::near (probe::at (menu, 119, 50), probe::over (juce::Colour (0x1affffff), menuFill (50)), 2));

    // The combo box: the system's sans-serif at 13 px, a brightened deep fill, an accent arrow.
    juce::ComboBox box;
    const auto boxFont = lf.getComboBoxFont (box);
    EXPECT_FLOAT_EQ (boxFont.getHeight(), 13.0f);
    EXPECT_FALSE (isEmbedded (boxFont));
    EXPECT_EQ (boxFont.getStyleFlags(), juce::Font::plain);

    const auto combo = probe::render (120, 24, [&] (juce::Graphics& g) { lf.drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box); });
    EXPECT_TRUE (probe::near (probe::at (combo, 40, 12), juce::Colour (0xff101114), 0));
    EXPECT_TRUE (probe::near (probe::at (combo, 40, 0), probe::over (Palette::outline, juce::Colour (0xff101114)), 1));
    // The arrow is hit at x 107, and x 100 must already be plain fill, which bounds how far it
    // reaches to the left.
    EXPECT_TRUE (probe::near (probe::at (combo, 107, 10), Palette::accent, 1));
    EXPECT_TRUE (probe::near (probe::at (combo, 100, 12), juce::Colour (0xff101114), 0));
    EXPECT_TRUE (probe::near (probe::at (combo, 0, 0), black, 1));
}

TEST_F (LookAndFeelTest, CallOutBoxIsATranslucentFillWithABrightenedOutline)
{
    juce::Component parent, content;
    parent.setBounds (0, 0, 300, 200);
    content.setSize (60, 40);
    // The box refers to its content and sits in the parent, so both are declared first and outlive
    // it.
    juce::CallOutBox box (content, { 100, 80, 20, 20 }, &parent);

    juce::Path path;
    // Half-pixel coordinates put a one-pixel outline exactly on row 10 and column 10, so the
    // samples there are not diluted by antialiasing.
    path.addRectangle (10.5f, 10.5f, 80.0f, 40.0f);

    // A mid-grey canvas makes the fill's transparency measurable: alpha 0xe6 is 230 / 255, so
    // about a tenth of the grey shows through.
    const auto canvas = juce::Colour (0xff808080);
    juce::Image cached;
    const auto image = probe::render (100, 60, [&] (juce::Graphics& g) { lf.drawCallOutBoxBackground (box, g, path, cached); }, canvas);

    EXPECT_TRUE (probe::near (probe::at (image, 50, 30), probe::over (Palette::background.withAlpha ((juce::uint8) 0xe6), canvas), 1));
    EXPECT_TRUE (probe::near (probe::at (image, 50, 10), juce::Colour (0xff45474a), 1));
    EXPECT_TRUE (probe::near (probe::at (image, 10, 30), juce::Colour (0xff45474a), 1));
    EXPECT_TRUE (probe::near (probe::at (image, 50, 8), canvas, 0));
    // The method is handed an image it could fill as a cache; it has to leave it null.
    EXPECT_TRUE (cached.isNull());
}
