/*
 * Paints the editor window back to front: the backdrop, then the header and chain plates, then the
 * title, divider, sample rate and master section, so the order of calls in paint decides what
 * covers what. The free functions work from their arguments alone, while the editor's methods read
 * rectangles kept as members, such as titleArea and masterColumns. Those must be up to date before
 * a repaint, since nothing here computes them.
 */
#include "editor/EditorPainting.h"

#include "editor/QuorvAudioProcessorEditor.h"
#include "look/GlassPanels.h"
#include "look/GlassPrimitives.h"
#include "look/GlassText.h"
#include "look/Palette.h"
#include "look/TextStyles.h"
#include "look/ValueAndUnit.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::Colour kBackdrop (0xff030406);
    const juce::Colour kGlowCentre (0xff0e1015);
    const juce::Colour kGlowMiddle (0xff07080b);
    constexpr double kGlowMiddleStop = 0.55;
    constexpr float kGlowWidthShare = 0.9f;
    constexpr float kGlowMaxRadius = 1300.0f;
    constexpr float kGlowHeightShare = 0.68f;
    constexpr float kGlowMaxHeight = 640.0f;
    constexpr float kGlowCentreAbove = 0.12f; // of the height, above the top edge

    // The leading byte is alpha. The plates are partly see-through, so the backdrop has to be
    // painted before them.
    const juce::Colour kPlateTop (0xd614161b);
    const juce::Colour kPlateBottom (0xeb0a0b0e);
    const juce::Colour kPlateSheen (0x17ffffff);
    const juce::Colour kPlateOutline (0x12ffffff);
    const juce::Colour kDivider (0x12ffffff);

    constexpr float kPlateRadius = 10.0f;
    constexpr float kSampleRatePoints = 11.0f;
    constexpr double kFallbackRate = 48000.0;

    const char* const kTitle = "Quorvel";
    const char* const kMaker = "KELVO";
    constexpr float kTitlePadding = 2.0f;
    constexpr float kMakerGap = 9.0f;

    constexpr int kValueOffset = 48;  // from the column top to the value readout
    constexpr int kValueHeight = 15;
    constexpr int kLabelHeight = 14;
}

void drawEditorBackdrop (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (kBackdrop);
    g.fillRect (r);

    // Both reaches follow the area up to a cap: 1400 by 900 gives gw = 1260 and gh = 612, while a
    // width of 1600 would stop at 1300.
    const auto gw = std::min (kGlowWidthShare * r.getWidth(), kGlowMaxRadius);
    const auto gh = std::min (kGlowHeightShare * r.getHeight(), kGlowMaxHeight);

    // An empty area would make gw zero, and the scale below divides by it. The negated test also
    // catches NaN, which fails both comparisons.
    if (! (gw > 0.0f && gh > 0.0f))
        return;

    const auto cx = r.getX() + 0.5f * r.getWidth();
    // With a height of 900 the centre lies 108 px above the top edge, so a glow with gh = 612
    // reaches 504 px down into the area.
    const auto cy = r.getY() - kGlowCentreAbove * r.getHeight();

    // A circle of radius gw squashed vertically about its centre line into the ellipse,
    // which reaches above the area: it is kept inside.
    juce::Graphics::ScopedSaveState saved (g);
    // The clip is set before the transform, so it stays in the area's own coordinates; set
    // afterwards, it would be squashed together with the glow.
    g.reduceClipRegion (r.getSmallestIntegerContainer());
    g.addTransform (juce::AffineTransform::scale (1.0f, gh / gw, cx, cy));

    // The gradient ends in the backdrop's own colour at radius gw, so the glow fades out with no
    // visible rim.
    juce::ColourGradient glow (kGlowCentre, cx, cy, kBackdrop, cx + gw, cy, true);
    glow.addColour (kGlowMiddleStop, kGlowMiddle);
    g.setGradientFill (glow);
    // The fill is given in unsquashed coordinates: its height of 2 * gw becomes 2 * gh on screen,
    // enough for the whole ellipse.
    g.fillRect (juce::Rectangle<float> (r.getX(), cy - gw, r.getWidth(), 2.0f * gw));
}

void drawHeaderBar (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    juce::Path plate;
    plate.addRoundedRectangle (r, radius);
    Glass::fillVerticalGradient (g, plate, r, kPlateTop, kPlateBottom);
    Glass::fillTopSheen (g, r, radius, kPlateSheen);
    Glass::strokeOutline (g, r, radius, kPlateOutline);
}

juce::String sampleRateText (double sampleRate)
{
    // Halves round away from zero and the fraction is lost: 44100 reads "44 kHz" and 88200 reads
    // "88 kHz".
    const auto rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : kFallbackRate;
    return juce::String (std::llround (rate / 1000.0)) + " kHz";
}

juce::String masterReadoutText (juce::Slider& slider, bool signedTrim)
{
    // The sign is judged from the text and not from the value, so a small negative value whose
    // text is "-0.0" keeps its minus and gets no plus.
    const auto text = slider.getTextFromValue (slider.getValue());

    // The trims move both ways from 0 dB, so the plus sign is shown too.
    return signedTrim && ! text.startsWith ("-") ? "+" + text : text;
}

void QuorvAudioProcessorEditor::paint (juce::Graphics& g)
{
    drawEditorBackdrop (g, getLocalBounds().toFloat());
    drawHeaderBar (g, headerArea.toFloat(), kPlateRadius);
    drawHeaderBar (g, chainArea.toFloat(), kPlateRadius);

    paintTitle (g);

    if (dividerArea.getWidth() >= 1 && dividerArea.getHeight() >= 1)
    {
        g.setColour (kDivider);
        g.fillRect (dividerArea);
    }

    paintSampleRate (g);
    paintMasterSection (g);
}

void QuorvAudioProcessorEditor::paintTitle (juce::Graphics& g)
{
    const auto title = titleArea.toFloat();
    const auto titleFont = getFont (TextStyles::title);
    const auto tw = titleFont.getStringWidthFloat (kTitle);

    g.setFont (titleFont);
    g.setColour (Palette::bright);
    // The box follows the measured text and not the title area's width, so a narrow area doesn't
    // cut the name; the padding leaves room for rounding.
    g.drawText (kTitle, title.withWidth (std::max (tw + kTitlePadding, 0.0f)), juce::Justification::centredLeft, false);

    // Capping at the area's width keeps room from going negative. With a 120 px area and a 70 px
    // title, used is 79 and room is 41.
    const auto used = std::min (title.getWidth(), tw + kMakerGap);
    const auto room = title.getWidth() - used;
    const auto makerFont = getFont (TextStyles::subCaption);

    // The second text is drawn whole or not at all, so a tight header shows no clipped letters.
    if (room >= makerFont.getStringWidthFloat (kMaker))
    {
        g.setFont (makerFont);
        g.setColour (Palette::textDim);
        g.drawText (kMaker, juce::Rectangle<float> (title.getX() + used, title.getY() + 2.0f, room, title.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

void QuorvAudioProcessorEditor::paintSampleRate (juce::Graphics& g)
{
    g.setFont (getFont (TextStyles::value).withPointHeight (kSampleRatePoints));
    g.setColour (Palette::textDim);
    g.drawText (sampleRateText (processor.currentSampleRate.load()), sampleRateArea, juce::Justification::centredRight,
                false);
}

void QuorvAudioProcessorEditor::paintMasterSection (juce::Graphics& g)
{
    const auto area = masterArea.toFloat();
    drawPanelBackground (g, area);
    drawPanelHeader (g, { area.getX() + 12.0f, area.getY() + 2.0f, area.getWidth() - 24.0f, 24.0f }, "Master", {},
                     ColourRamps::silver, true);

    // The order must match masterSlider and masterColumns, which share the index. The first two
    // are the trims that get a plus sign, hence i < 2 below.
    const char* const labels[] = { "In", "Out", "Mix" };

    for (int i = 0; i < 3; ++i)
    {
        const auto& c = masterColumns[(size_t) i];
        auto* slider = masterSlider (i);
        const auto y = c.getY() + kValueOffset;
        // The height under the dial is shared out from the top: value, gap, label. An 80 px column
        // leaves 32, giving 15, 1 and 14; a 60 px column leaves 12, all of it for the value, and
        // the label gets 0.
        const auto rest = std::max (c.getHeight() - kValueOffset, 0);
        const auto valueHeight = std::min (rest, kValueHeight);

        drawValueReadout (g, juce::Rectangle<int> (c.getX(), y, c.getWidth(), valueHeight).toFloat(),
                          splitValueAndUnit (masterReadoutText (*slider, i < 2)), Palette::bright);

        const auto gap = std::min (rest - valueHeight, 1);
        const auto labelHeight = std::min (rest - valueHeight - gap, kLabelHeight);
        g.setFont (getFont (TextStyles::body));
        g.setColour (Palette::text);
        g.drawText (labels[i], c.getX(), y + valueHeight + gap, c.getWidth(), labelHeight, juce::Justification::centred,
                    false);
    }
}
