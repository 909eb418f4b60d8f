/*
 * Builds the saturation panel: from top to bottom a mode grid, the transfer graph, a large Drive
 * knob and a row of two knobs. When mode or drive changes, refresh only stores the new values,
 * marks the cached curve as outdated and asks for a repaint; the next paint rebuilds the path. A
 * new layout also marks it outdated, because the path is kept in the panel's pixels.
 */
#include "editor/panels/SaturationPanel.h"

#include "dsp/SaturationCurves.h"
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
    const juce::StringArray& modeLabels()
    {
        static const juce::StringArray labels{
            "TAPE", "TUBE", "DRIVE", "FUZZ", "AIR", "CONSOLE", "XFMR", "SOFT", "HARD"
        };
        return labels;
    }

    constexpr int kMaxModeColumns = 3;
    constexpr int kModeRowHeight = 24;
    constexpr int kKnobRowExtraWidth = 40; // beside the two cells of the Color and Mix row

    constexpr float kDriveRedrawStep = 0.002f;
    // 96 steps: the odd point count puts the middle point, i = 48, exactly on zero input.
    constexpr int kCurvePoints = 97;
    constexpr float kGraphCorner = 8.0f;
    constexpr float kGraphInset = 10.0f;

    constexpr float kCurveWidth = 2.2f;
    constexpr float kGlowWidth = 3.5f;
    constexpr float kGlowIntensity = 0.45f;

    const juce::Colour kGridColour (0x0bffffff);
    const juce::Colour kCurveOnColour (0xff9af3e8);
}

SaturationPanel::SaturationPanel (juce::AudioProcessorValueTreeState& state)
    : ModuleTile (saturationModule)
    , modeGrid (state, "sat.mode", modeLabels(),
                "Nine voices: tape, tube, drive (TS), fuzz, air (top band only), console, transformer (lows only), "
                "soft and hard clip")
    , driveKnob (state, "sat.drive", "Drive", Palette::accent, false, 0,
                 "How hard the signal hits this mode's curve - more drive, more harmonics")
    , colorKnob (state, "sat.color", "Color", Palette::accent, true, 1,
                 "Tilts the drive toward the low end or the top - bipolar, 0 is the mode's own natural balance")
    , mixKnob (state, "sat.mix", "Mix", Palette::accent, false, 1,
               "Parallel blend - 0% is bit-exact dry, 100% is fully saturated")
{
    attachPower (state, moduleOnParamId (saturationModule));
    attachTrim (state, moduleTrimParamId (saturationModule));

    for (auto* child : std::initializer_list<juce::Component*> { &modeGrid, &driveKnob, &colorKnob, &mixKnob })
        addAndMakeVisible (child);

    modeParameter = state.getParameter ("sat.mode");
    driveParameter = state.getParameter ("sat.drive");
}

SaturationPanel::~SaturationPanel() = default;

void SaturationPanel::refresh()
{
    // Comes before the early return, as the on state can change while mode and drive stay put. The
    // tile then repaints graphArea through getOnStateArea, and the cached curve stays usable.
    ModuleTile::refresh ({ &driveKnob, &colorKnob, &mixKnob });

    const auto mode = juce::roundToInt (parameterValue (modeParameter));
    const auto drive = parameterValue (driveParameter);

    // The colour tilt leaves the static curve as it is.
    if (mode == lastMode && std::abs (drive - lastDrive) < kDriveRedrawStep)
        return;

    // lastDrive moves only with a redraw, so small steps add up: after two moves of 0.0015 the
    // difference is 0.003 and the curve is redrawn.
    lastMode = mode;
    lastDrive = drive;
    curveValid = false;
    repaint (graphArea);
}

void SaturationPanel::layoutContent (juce::Rectangle<int> area) { layoutControls (area); }

void SaturationPanel::layoutControls (juce::Rectangle<int> area)
{
    const auto x = area.getX();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    const auto columns = segmentColumnsToFit (modeLabels(), (float) w, kMaxModeColumns);
    // Rounded up, with a column count below 1 taken as 1 to keep the division defined. Nine modes
    // in three columns give 3 rows, 3 x 24 + 2 = 74 px.
    const auto rows = (modeLabels().size() + std::max (columns, 1) - 1) / std::max (columns, 1);
    const auto gridHeight = rows * kModeRowHeight + 2;
    modeGrid.setColumns (columns);

    // What the graph would keep under the regular Drive knob and knob row with their gaps.
    const auto& regular = KnobSizes::regular;
    // The sum is 10 + 94 + 10 + 78 + 10 = 202 px. With a 74 px grid, a height of 372 leaves the
    // graph 96 and keeps the regular set; 371 leaves 95 and selects the compact one.
    const auto regularStack = regular.gap + regular.largeHeight + regular.gap + regular.rowHeight + regular.gap;
    const auto& sizes = knobSizesForSpareHeight (h - gridHeight - regularStack);

    // The order of the takes is the priority in a short body: mode grid, Color and Mix row, Drive
    // slot, graph last. On screen the graph sits right below the grid.
    HeightBudget budget (h);
    const auto gridShown = budget.take (gridHeight);
    modeGrid.setBounds (x, area.getY(), w, gridShown);
    const auto graphTop = area.getY() + gridShown + budget.take (sizes.gap);

    const auto rowHeight = budget.take (sizes.rowHeight);
    const auto rowTop = area.getBottom() - rowHeight;
    const auto rowGap = budget.take (sizes.gap);
    const auto slotHeight = budget.take (sizes.largeHeight);
    const auto slotTop = rowTop - rowGap - slotHeight;
    // The result is not needed, but the call keeps a gap free between the graph and the Drive
    // slot.
    budget.take (sizes.gap);
    graphArea = { x, graphTop, w, budget.remaining() };

    // Centred on its slot even when the slot is smaller than the knob.
    driveKnob.setBounds (x + (w - sizes.largeWidth) / 2, slotTop + (slotHeight - sizes.largeHeight) / 2,
                         sizes.largeWidth, sizes.largeHeight);

    const auto rowWidth = std::min (2 * sizes.cellWidth + kKnobRowExtraWidth, w);
    layoutGrid ({ x + (w - rowWidth) / 2, rowTop, rowWidth, rowHeight }, { &colorKnob, &mixKnob }, 2, sizes.cellWidth,
                sizes.rowHeight, sizes.gap);

    curveValid = false;
}

void SaturationPanel::computeTransferCurve (juce::Rectangle<float> area)
{
    transferPath.clear();
    const auto curve = makeSaturationCurve (lastMode, lastDrive);

    for (int i = 0; i < kCurvePoints; ++i)
    {
        // i = 24 gives t = 2 x 24 / 96 - 1 = -0.5, a quarter of the way across.
        const auto t = 2.0f * (float) i / (float) (kCurvePoints - 1) - 1.0f;
        // Limited so that output beyond full scale runs along the edge instead of leaving the
        // graph. The height is subtracted below because y grows downwards on screen.
        const auto s = juce::jlimit (-1.0f, 1.0f, saturateSample (lastMode, t, curve));
        const juce::Point<float> p (area.getX() + area.getWidth() / 2.0f + t * area.getWidth() / 2.0f,
                                    area.getY() + area.getHeight() / 2.0f - s * area.getHeight() / 2.0f);

        if (i == 0)
            transferPath.startNewSubPath (p);
        else
            transferPath.lineTo (p);
    }

    curveValid = true;
}

void SaturationPanel::paint (juce::Graphics& g)
{
    ModuleTile::paint (g);
    drawTransferGraph (g);
}

void SaturationPanel::drawTransferGraph (juce::Graphics& g)
{
    const auto r = graphArea.toFloat();

    // A short body can leave the graph no height; the curve then stays marked as outdated until
    // there is an area to fit it to.
    if (r.isEmpty())
        return;

    drawScopeBackground (g, r, kGraphCorner);

    const juce::Rectangle<float> inner (r.getX() + kGraphInset, r.getY() + kGraphInset,
                                        std::max (r.getWidth() - 2.0f * kGraphInset, 0.0f),
                                        std::max (r.getHeight() - 2.0f * kGraphInset, 0.0f));

    g.setColour (kGridColour);

    // Lines at a quarter, half and three quarters, so the middle pair marks zero input and zero
    // output. Rounding to whole pixels keeps a 1 px line from blurring over two.
    for (int i = 1; i <= 3; ++i)
    {
        const auto fraction = (float) i / 4.0f;
        g.fillRect ((float) juce::roundToInt (inner.getX() + inner.getWidth() * fraction), inner.getY(), 1.0f,
                    inner.getHeight());
        g.fillRect (inner.getX(), (float) juce::roundToInt (inner.getY() + inner.getHeight() * fraction),
                    inner.getWidth(), 1.0f);
    }

    // On this diagonal output equals input, the reference for reading the curve.
    // createDashedStroke produces an outline, hence fillPath rather than strokePath.
    juce::Path unity, dashedUnity;
    unity.startNewSubPath (inner.getBottomLeft());
    unity.lineTo (inner.getTopRight());
    const float dashes[] = { 2.0f, 4.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashedUnity, unity, dashes, 2);
    g.setColour (Palette::muted);
    g.fillPath (dashedUnity);

    if (! curveValid)
        computeTransferCurve (inner);

    const auto on = isModuleOn();

    if (on)
        strokeGlowPath (g, transferPath, Palette::accent, kCurveWidth, kGlowWidth, kGlowIntensity);

    g.setColour (on ? kCurveOnColour : Palette::arcOff);
    g.strokePath (transferPath,
                  juce::PathStrokeType (kCurveWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    drawScopeTitle (g, r, "Transfer");

    g.setColour (Palette::textDim);
    g.setFont (getFont (TextStyles::caption));
    g.drawText ("IN", juce::Rectangle<float> (r.getRight() - 40.0f, r.getBottom() - 22.0f, 30.0f, 14.0f),
                juce::Justification::centredRight, false);

    drawScopeBorder (g, r, kGraphCorner);
}
