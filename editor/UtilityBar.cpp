/*
 * Lays out, paints and polls the strip of utility controls. The controls are bound to their
 * parameters by ID in the constructor; the section's switch is also read directly, for the greying
 * and the header. The layout pass stores the caption and meter rectangles that painting uses
 * later, and an empty caption rectangle is how painting knows there is no meter to draw. The poll
 * stores the correlation last shown, and painting draws that stored value instead of asking the
 * processor.
 */
#include "editor/UtilityBar.h"

#include "editor/Attachments.h"
#include "editor/LayoutTake.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/GlassPanels.h"
#include "look/GlassPrimitives.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kReadoutBelow = 2; // knob layout: the readout on a line below the dial
    constexpr int kMargin = 12;
    constexpr int kKnobTop = 30;
    constexpr int kKnobHeight = 78;
    constexpr int kKnobGap = 8;
    constexpr int kMaxPrePostWidth = 96;
    constexpr int kPillsHeight = 22;
    constexpr int kMaxChannelWidth = 150;
    constexpr int kChannelGap = 12;
    constexpr int kCorrelationIndent = 32; // room for "COR" left of the bar
    constexpr int kNarrowChannelClearance = 110;
    constexpr int kToggleColumnGap = 6;
    constexpr int kToggleHeight = 24;
    constexpr int kToggleRows[] { 31, 58, 85 };
    // Beyond the knobs and toggles: margins 24, knob gap 8, toggle column gap 6, and in the wide
    // form the channel column 150 with its gap 12.
    constexpr int kWideExtra = 200;
    constexpr int kNarrowExtra = 38;
    constexpr float kCorrelationStep = 0.002f; // smaller moves are not redrawn

    const juce::Colour accent (0xff2ad6c6);
    const juce::Colour barWell (0xff0b0c0e);
    const juce::Colour positiveFill (juce::Colour (0xff2ad6c6).withAlpha ((juce::uint8) 191));
    const juce::Colour negativeFill (juce::Colour (0xffe4595b).withAlpha ((juce::uint8) 191));

    float widestCaption (std::initializer_list<const LitButton*> buttons)
    {
        auto widest = 0.0f;

        for (const auto* button : buttons)
            widest = std::max (widest, button->getCaptionWidth());

        return widest;
    }

    int captionWidth (const LitButton& button)
    {
        return (int) std::ceil (button.getCaptionWidth());
    }


    // Repaints only on a real change, since every layout pass calls this with the same numbers.
    void setMaxColumns (PillSelector& pills, int columns)
    {
        auto& segments = pills.getSegments();

        if (segments.maxColumns != columns)
        {
            segments.maxColumns = columns;
            segments.repaint();
        }
    }
}

void drawBipolarBar (juce::Graphics& g, juce::Rectangle<float> area, float value)
{
    constexpr float cornerRadius = 2.0f;

    g.setColour (barWell);
    g.fillRoundedRectangle (area, cornerRadius);

    // NaN reads as 0.
    const auto v = value == value ? juce::jlimit (-1.0f, 1.0f, value) : 0.0f;
    const auto cx = area.getX() + area.getWidth() / 2.0f;
    const auto end = cx + area.getWidth() / 2.0f * v;

    g.setColour (v >= 0.0f ? positiveFill : negativeFill);
    // The smaller edge has to come first, because for negative values the end lies left of the
    // centre.
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (cx, end), area.getY(), std::max (cx, end), area.getBottom()));

    g.setColour (Palette::divider);
    // Drawn over the fill, so the centre stays marked at every value, also at 0 where the fill has
    // no width.
    g.fillRect (juce::Rectangle<float> (cx - 0.5f, area.getY(), 1.0f, area.getHeight()));

    Glass::strokeOutline (g, area, cornerRadius, Palette::outline);
}

UtilityBar::UtilityBar (QuorvAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : processor (processorToUse)
    , prePostPills (state, "util.prePost", { "PRE", "POST" }, "Where the utility section sits: before the whole chain, or after it")
    , channelPills (state, "util.channel", { "ST", "M", "SD", "L", "R", "SW" },
                    "Channel routing: stereo, mono (mid), side only, left, right, swap")
    , gainKnob (state, "util.gain", "Gain", accent, true, kReadoutBelow,
                "Trim on the whole bus, in dB - bipolar, 0 dB is the midpoint")
    , balanceKnob (state, "util.balance", "Bal", accent, true, kReadoutBelow,
                   "Left/right balance across the whole bus - bipolar, centred is even")
    , widthKnob (state, "util.width", "Width", accent, true, kReadoutBelow,
                 "Stereo width, in % - 0% is mono, 100% is unchanged, above widens further")
    , bassKnob (state, "util.bassFreq", "Bass", accent, false, kReadoutBelow,
                "Corner frequency for Bass Mono, in Hz - everything below folds to mono")
    , bassMonoSwitch (state, "util.bassMono", "Bass mono",
                      "Sums everything below the Bass knob's frequency to mono - keeps the low end solid in a club or on vinyl")
    , dcBlockSwitch (state, "util.dcBlock", "DC block",
                     "Removes any DC offset in the signal - a housekeeping filter, inaudible when nothing is wrong")
    , invertLSwitch (state, "util.invertL", "Invert L", "Flips the left channel's polarity - for fixing an out-of-phase source")
    , invertRSwitch (state, "util.invertR", "Invert R", "Flips the right channel's polarity - for fixing an out-of-phase source")
    , muteSwitch (state, "util.mute", "Mute", "Silences the whole plug-in's output, click-free")
{
    // Held as a member because the button follows the parameter only as long as the attachment
    // lives.
    powerAttachment = makeButtonAttachment (state, "util.on", powerButton);
    onParameter = state.getParameter ("util.on");
    powerButton.setTooltip ("Utility section on/off");

    // The header and caption show the new state at once, not at the next poll.
    powerButton.onClick = [this] { repaint(); };

    for (auto* control : std::initializer_list<juce::Component*> { &powerButton, &prePostPills, &channelPills, &gainKnob,
                                                                   &balanceKnob, &widthKnob, &bassKnob, &bassMonoSwitch,
                                                                   &dcBlockSwitch, &invertLSwitch, &invertRSwitch, &muteSwitch })
        addAndMakeVisible (*control);
}

UtilityBar::~UtilityBar() = default;

// Reads the normalised value, where anything above 0.5 counts as on. A parameter that was not
// found reads as off.
bool UtilityBar::isSectionOn() const
{
    return onParameter != nullptr && onParameter->getValue() > 0.5f;
}

// Sums the widest caption of each toggle column, the four knobs and the fixed gaps. Captions
// adding up to 130.4 with 56 px knobs give 131 + 200 + 224 = 555 in the wide form and 131 + 38 +
// 224 = 393 in the narrow one. The toggles listed here must match the columns used in resized().
int UtilityBar::getPreferredWidth (bool wideForm, int knobWidthToUse) const
{
    const auto columns = widestCaption ({ &bassMonoSwitch, &invertLSwitch, &muteSwitch })
                       + widestCaption ({ &dcBlockSwitch, &invertRSwitch });

    return (int) std::ceil (columns) + (wideForm ? kWideExtra : kNarrowExtra) + 4 * knobWidthToUse;
}

// Works from left to right, with x as the next free position and left as the width not yet given
// out. The wide and knobWidth fields are read here, so changing them has no effect on the layout
// until this runs again.
void UtilityBar::resized()
{
    const auto w = getWidth();
    // Held at 0 in a bar narrower than its two margins, so no control gets a negative width.
    auto left = std::max (w - 2 * kMargin, 0);

    powerButton.setBounds (9, 4, 20, 20);

    setMaxColumns (prePostPills, 2);
    const auto pw = std::min (left, kMaxPrePostWidth);
    // Placed from the right edge, in the top row above the knobs, so it takes nothing from left.
    prePostPills.setBounds (w - kMargin - pw, 3, pw, kPillsHeight);

    auto x = kMargin;

    for (auto* knob : { &gainKnob, &balanceKnob, &widthKnob, &bassKnob })
    {
        const auto kw = takeFrom (left, knobWidth);
        knob->setBounds (x, kKnobTop, kw, kKnobHeight);
        x += kw;
    }

    x += takeFrom (left, kKnobGap);

    // As many columns as labels, so that the routing pills can stay on one row.
    setMaxColumns (channelPills, channelPills.getSegments().labels.size());
    // Cleared first because only the wide form sets it; a rectangle left from an earlier wide
    // layout would make paint() draw the meter in the narrow form.
    channelCaptionArea = {};

    if (wide)
    {
        const auto cw = takeFrom (left, kMaxChannelWidth);
        channelPills.setBounds (x, 43, cw, kPillsHeight);
        // The full 150 px column leaves a bar of 118 px after the room for its label.
        correlationBarArea = { x + kCorrelationIndent, 82, std::max (cw - kCorrelationIndent, 0), 7 };
        channelCaptionArea = { x, 94, cw, 14 };
        x += cw;
        x += takeFrom (left, kChannelGap);
    }
    else
    {
        // Up in the top row, left of PRE/POST, and gone when there is no room beside the header.
        const auto beside = std::max (w - 2 * kMargin, 0) - pw;
        // The gap of 8 px before PRE/POST is limited to the room there is, so s cannot go below 0.
        const auto s = beside - std::min (beside, 8);
        // The first 110 px stay free for the header. At w = 400, beside is 280 and s is 272, so
        // the pills get their full 150 px from x = 134 to 284; at w = 300 they get 62, and at w =
        // 230 nothing.
        const auto cp = std::min (s, std::min (std::max (s - kNarrowChannelClearance, 0), kMaxChannelWidth));
        channelPills.setBounds (s - cp + kMargin, 3, cp, kPillsHeight);
        correlationBarArea = {};
    }

    const auto x1 = x;
    const auto c1 = takeFrom (left, (int) std::ceil (widestCaption ({ &bassMonoSwitch, &invertLSwitch, &muteSwitch })));
    x += c1;
    x += takeFrom (left, kToggleColumnGap);
    const auto x2 = x;
    // The second column takes whatever remains, so it has no width limit of its own.
    const auto c2 = left;

    // Each switch is only as wide as its caption, so the empty space beside a short caption does
    // not react to clicks. The column width still caps it in a narrow bar.
    const auto place = [] (LitSwitch& toggle, int column, int width, int y)
    { toggle.setBounds (column, y, std::min (captionWidth (toggle), width), kToggleHeight); };

    place (bassMonoSwitch, x1, c1, kToggleRows[0]);
    place (invertLSwitch, x1, c1, kToggleRows[1]);
    place (muteSwitch, x1, c1, kToggleRows[2]);
    place (dcBlockSwitch, x2, c2, kToggleRows[0]);
    place (invertRSwitch, x2, c2, kToggleRows[1]);
}

void UtilityBar::paint (juce::Graphics& g)
{
    drawPanelBackground (g, getLocalBounds().toFloat());

    const auto on = isSectionOn();
    // The header ends 8 px before the leftmost pills of the top row: PRE/POST in the wide form,
    // the routing pills in the narrow one.
    const auto headerRight = (wide ? prePostPills.getX() : channelPills.getX()) - 8;
    // Without the limit, a very narrow bar would give the header a negative width.
    const auto hx = std::min (headerRight, 34); // right of the power dot
    drawPanelHeader (g, juce::Rectangle<int> (hx, 2, headerRight - hx, 24).toFloat(), "Utility", {}, ColourRamps::teal, on);

    if (channelCaptionArea.isEmpty())
        return;

    // "COR" in the sub-caption lettering: medium 10 px, widely tracked, dim.
    const auto& bar = correlationBarArea;
    g.setFont (getFont (TextStyles::subCaption));
    g.setColour (Palette::textDim);
    // Centres the 13 px label on the 7 px bar: with the bar at y = 82 the label starts at 79, and
    // both have their middle at 85.5.
    g.drawText ("COR", juce::Rectangle<int> (channelCaptionArea.getX(), bar.getY() + (bar.getHeight() - 13) / 2, 30, 13),
                juce::Justification::centredLeft, false);

    drawBipolarBar (g, bar.toFloat(), lastCorrelation);

    g.setFont (getFont (TextStyles::body));
    g.setColour (on ? Palette::text : Palette::textDim);
    g.drawText ("Channel", channelCaptionArea, juce::Justification::centred, false);
}

// Compares the current state with what was last shown. The switch is polled as well as handled on
// click, because the host can change the parameter without the button being pressed.
void UtilityBar::refresh()
{
    prePostPills.refresh();
    channelPills.refresh();

    const auto on = isSectionOn();

    for (auto* knob : { &gainKnob, &balanceKnob, &widthKnob, &bassKnob })
        knob->setGreyedOut (! on);

    // The starting value -1 matches neither state, so the first poll repaints the whole bar.
    if ((on ? 1 : 0) != lastOn)
    {
        lastOn = on ? 1 : 0;
        repaint();
    }

    const auto c = processor.outputAnalyser.getCorrelation();

    // Measured against the value last drawn and not the last poll, so a slow drift adds up: at
    // 0.0005 a poll, the bar moves after about four polls. A NaN fails the comparison and is not
    // stored.
    if (std::abs (c - lastCorrelation) >= kCorrelationStep)
    {
        lastCorrelation = c;
        repaint (correlationBarArea);
    }
}
