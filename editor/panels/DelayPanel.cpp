/*
 * Builds the delay module's tile, lays it out and draws its sketch of decaying taps. A poll
 * through refresh compares the parameters with what was last shown, swaps the time and division
 * knobs, and asks for a repaint of the sketch only when its key text differs. Layout works up from
 * the bottom edge: the knob grid first, then the switches, and the sketch gets the height that is
 * left. Drawing reads the parameters afresh, so the key only decides when to draw and not what is
 * drawn. The DelayTaps functions hold the sketch's geometry and colours and depend on nothing but
 * their arguments.
 */
#include "editor/panels/DelayPanel.h"

#include "editor/Attachments.h"
#include "editor/panels/PanelLayout.h"
#include "editor/panels/ParameterReading.h"
#include "engine/ModuleIndex.h"
#include "engine/ParameterIds.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kKnobCount = 9; // the time and division knobs share one place
    constexpr int kSwitchGap = 6; // between the two switches on one line
    constexpr int kSwitchLine = 24;
    // Two lines of kSwitchLine with kTwoLineGap between them: 24 + 4 + 24. Change the three
    // together.
    constexpr int kTwoSwitchLines = 52;
    constexpr int kTwoLineGap = 4;

    constexpr float kTapsCorner = 8.0f;
    constexpr float kTapsSideInset = 14.0f;
    constexpr float kTapsTopInset = 24.0f;
    // Room for the tap numbers, which drawTaps puts 3 px below the baseline in boxes 14 px high.
    constexpr float kTapsBottomInset = 20.0f;
    constexpr float kMaxFeedback = 0.98f;
    constexpr float kBarWidth = 6.0f;
    constexpr float kBarCorner = 2.0f;
    constexpr float kLabelHeight = 11.0f; // px, the axis labels' font height

    const juce::Colour kDryGuide (0x1affffff);
    const juce::Colour kRepeatGuide (0x0bffffff);
    const juce::Colour kOtherSideColour (0xff9af3e8);
    const juce::DropShadow kBarGlow (juce::Colour (0x992ad6c6), 6, {});
}

namespace DelayTaps
{
    // Spreads the taps evenly between the side insets, the first and last on the insets
    // themselves. An area 228 px wide at x = 0 leaves 200 px for five steps of 40, so the centres
    // are 14, 54, 94, 134, 174 and 214.
    float tapX (juce::Rectangle<float> area, int k) noexcept
    {
        return area.getX() + kTapsSideInset +
               (float) k * (area.getWidth() - 2.0f * kTapsSideInset) / (float) (count - 1);
    }

    float baseline (juce::Rectangle<float> area) noexcept { return area.getBottom() - kTapsBottomInset; }

    float top (juce::Rectangle<float> area) noexcept { return area.getY() + kTapsTopInset; }

    // With a range of 100 and a feedback of 0.5 the bars are 100, 50, 25, 12.5, 6.25 and 3.125 px
    // high. The 0.98 limit makes the bars fall even at full feedback, to about 90 px for the fifth
    // repeat.
    float barHeight (float range, float feedback, int k) noexcept
    {
        const auto a = juce::jlimit (0.0f, kMaxFeedback, feedback);
        return range * (k == 0 ? 1.0f : std::pow (a, (float) k));
    }

    // The order of the tests matters: off wins over everything, and the dry hit is dealt with
    // before the ping-pong test, which would otherwise claim it because 0 is even.
    juce::Colour barColour (int k, bool on, bool pingPong) noexcept
    {
        if (! on)
            return Palette::arcOff;

        if (k == 0)
            return ColourRamps::silver[1];

        if (pingPong && k % 2 == 0)
            return kOtherSideColour;

        // Repeat 1 sits at 0.8 on the ramp and repeat 5 at 0, in steps of 0.2.
        return rampColour (ColourRamps::teal, 1.0f - (float) k / (float) (count - 1));
    }
}

DelayPanel::DelayPanel (juce::AudioProcessorValueTreeState& state)
    : ModuleTile (delayModule)
    , timeKnob (state, "dly.time", "Time", Palette::accent, false, 1,
                "Delay time in milliseconds - free-running, unsynced")
    , divisionKnob (state, "dly.division", "Div", Palette::accent, false, 1,
                    "Delay time as a note division, locked to the host tempo")
    , feedbackKnob (state, "dly.feedback", "Fdbk", Palette::accent, false, 1,
                    "How much of each repeat feeds back into the next - higher means more repeats")
    , duckKnob (state, "dly.duck", "Duck", Palette::accent, false, 1,
                "Ducks the repeats under the dry signal, so they get out of the way of what's playing")
    , widthKnob (state, "dly.width", "Width", Palette::accent, false, 1,
                 "Stereo width of the repeats - 0% is mono, 100% is the input's own width")
    , offsetKnob (state, "dly.offset", "Offset", Palette::accent, true, 1,
                  "Left/right timing offset between repeats, in ms - bipolar, 0 is centred")
    , diffusionKnob (state, "dly.diffusion", "Diffuse", Palette::accent, false, 1,
                     "Smears the repeats into a soft blur instead of distinct echoes")
    , lowCutKnob (state, "dly.lowCut", "Lo cut", Palette::accent, false, 1,
                  "High-pass on the repeats only - keeps the dry signal's low end clean")
    , highCutKnob (state, "dly.highCut", "Hi cut", Palette::accent, false, 1,
                   "Low-pass on the repeats only - the classic dark-tape-echo roll-off")
    , mixKnob (state, "dly.mix", "Mix", Palette::accent, false, 0, "How much delay you hear - 0% is bit-exact dry")
    , syncSwitch (state, "dly.sync", "Sync",
                  "Locks delay time to the host tempo as a note division, instead of free milliseconds")
    , pingPongSwitch (state, "dly.pingPong", "Ping-pong",
                      "Repeats alternate left and right instead of both sides together")
{
    attachPower (state, moduleOnParamId (delayModule));
    attachTrim (state, moduleTrimParamId (delayModule));

    for (auto* knob : { &timeKnob, &divisionKnob, &feedbackKnob, &duckKnob, &widthKnob, &offsetKnob, &diffusionKnob,
                        &lowCutKnob, &highCutKnob, &mixKnob })
        addAndMakeVisible (knob);

    addAndMakeVisible (syncSwitch);
    addAndMakeVisible (pingPongSwitch);

    // getParameter gives nullptr for an ID the state does not hold, so timeText and refresh test
    // these pointers before using them.
    syncParameter = state.getParameter ("dly.sync");
    timeParameter = state.getParameter ("dly.time");
    divisionParameter = state.getParameter ("dly.division");
    feedbackParameter = state.getParameter ("dly.feedback");
    pingPongParameter = state.getParameter ("dly.pingPong");

    // Drawn like the others, and sized for it at once.
    mixKnob.readoutBelow = true;
    mixKnob.resized();

    // Has to follow both the addAndMakeVisible calls, which show both knobs of the shared place,
    // and the lookup of syncParameter, which it reads.
    updateSyncVisibility();
}

DelayPanel::~DelayPanel() = default;

bool DelayPanel::syncOn() const noexcept { return parameterSwitchOn (syncParameter); }

void DelayPanel::updateSyncVisibility()
{
    const auto sync = syncOn();

    // lastSync starts at -1, which equals neither 0 nor 1, so the first call always sets both
    // knobs.
    if ((int) sync == lastSync)
        return;

    lastSync = (int) sync;
    timeKnob.setVisible (! sync);
    divisionKnob.setVisible (sync);
}

juce::String DelayPanel::timeText() const
{
    const auto* shown = syncOn() ? divisionParameter : timeParameter;
    return shown != nullptr ? shown->getCurrentValueAsText() : juce::String();
}

void DelayPanel::refresh()
{
    updateSyncVisibility();
    ModuleTile::refresh ({ &timeKnob, &divisionKnob, &feedbackKnob, &duckKnob, &widthKnob, &offsetKnob, &diffusionKnob,
                           &lowCutKnob, &highCutKnob, &mixKnob });

    // Leaves lastTapsKey alone while there is nothing to show, so a change made meanwhile is still
    // noticed once the area has a size.
    if (tapsArea.getWidth() < 1 || tapsArea.getHeight() < 1)
        return;

    // The normalised 0..1 value is enough to notice a change; drawTaps reads the feedback again
    // for the bar heights. The on state is not part of the key: the tile gets this area through
    // getOnStateArea.
    const auto feedback = feedbackParameter != nullptr ? feedbackParameter->getValue() : 0.0f;
    const auto key = timeText() + juce::String (feedback) + (parameterSwitchOn (pingPongParameter) ? "p" : "");

    if (key != lastTapsKey)
    {
        lastTapsKey = key;
        repaint (tapsArea);
    }
}

void DelayPanel::layoutContent (juce::Rectangle<int> area) { layoutControls (area); }

void DelayPanel::layoutControls (juce::Rectangle<int> area)
{
    const auto x = area.getX();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // Rounds the sum of the captions up once, whereas layoutSwitches rounds each caption by
    // itself, so its total can be 1 px more than this.
    const auto switchesWidth =
        (int) std::ceil (syncSwitch.getCaptionWidth() + pingPongSwitch.getCaptionWidth()) + kSwitchGap;
    const auto oneLine = switchesWidth <= w;
    const auto switchRow = oneLine ? kSwitchLine : kTwoSwitchLines;

    // What the view would keep above the regular knobs in the estimated columns, the
    // switches and a regular gap on each side of them.
    const auto& regular = KnobSizes::regular;
    const auto estimated = knobGridHeight (kKnobCount, estimatedKnobColumns (w), regular) + switchRow + 2 * regular.gap;
    // The knob size set depends on the height left over after an estimate made with the regular
    // set. The columns are then counted again, because the chosen set has its own cell width.
    const auto& sizes = knobSizesForSpareHeight (h - estimated);
    const auto columns = knobColumnsFor (w, sizes);

    // The grid stands on the bottom edge and is cut to the area's height, so gridTop never lies
    // above the area.
    const auto gridHeight = std::min (h, knobGridHeight (kKnobCount, columns, sizes));
    const auto gridTop = area.getBottom() - gridHeight;
    layoutGrid ({ x, gridTop, w, gridHeight },
                { &timeKnob, &feedbackKnob, &duckKnob, &widthKnob, &offsetKnob, &diffusionKnob, &lowCutKnob,
                  &highCutKnob, &mixKnob },
                columns, sizes.cellWidth, sizes.rowHeight, sizes.gap);
    // divisionKnob is not in the grid's list, which has exactly kKnobCount entries, so it has to
    // be given its place by hand after the grid is laid out.
    divisionKnob.setBounds (timeKnob.getBounds());

    // Shares out the height above the grid from the bottom up, so the order of the takes is the
    // order of the rows. With h = 400, a grid of 200, gaps of 10 and one switch line of 24, the
    // taps view gets 156.
    HeightBudget budget (h - gridHeight);
    const auto gridGap = budget.take (sizes.gap);
    const auto rowHeight = budget.take (switchRow);
    layoutSwitches (x, gridTop - gridGap - rowHeight, w, rowHeight, oneLine);
    // The gap between the switches and the taps view; only its effect on the remaining height
    // matters.
    budget.take (sizes.gap);

    tapsArea = { x, area.getY(), w, budget.remaining() };
}

void DelayPanel::layoutSwitches (int x, int top, int w, int h, bool oneLine)
{
    const auto syncWidth = (int) std::ceil (syncSwitch.getCaptionWidth());
    const auto pingPongWidth = (int) std::ceil (pingPongSwitch.getCaptionWidth());

    if (oneLine)
    {
        // Ping-pong takes the loss when space is short. Captions of 40.4 and 70.4 px pass the
        // one-line test at w = 117, but round up to 41 and 71, so ping-pong gets 117 - 41 - 6 =
        // 70.
        const auto shownSync = std::min (syncWidth, w);
        const auto gap = std::min (w - shownSync, kSwitchGap);
        syncSwitch.setBounds (x, top, shownSync, h);
        pingPongSwitch.setBounds (x + shownSync + gap, top, std::min (pingPongWidth, w - shownSync - gap), h);
        return;
    }

    // The first line is served before the gap and the second line. A height of 52 gives 24, 4 and
    // 24; a height of 20 gives 20, 0 and 0, so no height is ever negative.
    const auto firstLine = std::min (h, kSwitchLine);
    const auto gap = std::min (h - firstLine, kTwoLineGap);
    syncSwitch.setBounds (x, top, syncWidth, firstLine);
    pingPongSwitch.setBounds (x, top + firstLine + gap, std::min (pingPongWidth, w), h - firstLine - gap);
}

void DelayPanel::paint (juce::Graphics& g)
{
    ModuleTile::paint (g);
    drawTaps (g);
}

void DelayPanel::drawTaps (juce::Graphics& g)
{
    const auto r = tapsArea.toFloat();

    if (r.isEmpty())
        return;

    drawScopeBackground (g, r, kTapsCorner);

    const auto base = DelayTaps::baseline (r);
    const auto top = DelayTaps::top (r);
    const auto range = base - top;
    const auto feedback = parameterValue (feedbackParameter);
    const auto on = isModuleOn();
    const auto pingPong = parameterSwitchOn (pingPongParameter);
    const auto labelFont = getFont (TextStyles::axisLabel, kLabelHeight);

    for (int k = 0; k < DelayTaps::count; ++k)
    {
        const auto x = DelayTaps::tapX (r, k);

        // The insets need 44 px. In a lower view the range is zero or negative, so there are no
        // guides, and the height test below drops every bar while the numbers are still drawn.
        if (range > 0.0f)
        {
            g.setColour (k == 0 ? kDryGuide : kRepeatGuide);
            // Rounded to a whole pixel so that the 1 px guide is not smeared over two columns.
            g.fillRect ((float) juce::roundToInt (x), top, 1.0f, range);
        }

        g.setColour (Palette::textDim);
        g.setFont (labelFont);
        g.drawText (juce::String (k), juce::Rectangle<float> (x - 10.0f, base + 3.0f, 20.0f, 14.0f),
                    juce::Justification::centred, false);

        const auto height = DelayTaps::barHeight (range, feedback, k);

        // Drops bars too low to see, after their guide and number are drawn. With a range of 100
        // and a feedback of 0.2 the heights are 100, 20, 4 and 0.8, so the bars end at tap 2.
        if (height <= 1.0f)
            continue;

        juce::Path bar;
        bar.addRoundedRectangle (x - kBarWidth / 2.0f, base - height, kBarWidth, height, kBarCorner);

        // Drawn before the fill so that the bar covers the middle of its own glow. The dry hit has
        // none.
        if (k >= 1 && on)
            kBarGlow.drawForPath (g, bar);

        g.setColour (DelayTaps::barColour (k, on, pingPong));
        g.fillPath (bar);
    }

    // Title, readout and border come last so that they lie on top of the bars and their glow.
    drawScopeTitle (g, r, "Taps");
    drawScopeReadout (g, r, splitValueAndUnit (timeText()));
    drawScopeBorder (g, r, kTapsCorner);
}
