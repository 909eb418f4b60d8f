/*
 * Builds the dynamics module's tile, whose visible knobs depend on the mode, the output stage, the
 * auto-release switch and the band picked in the strip. A poll through refresh first lets
 * applyMode catch changes in those four, then feeds the module's meter readings to the scope and,
 * in MULTI, to the band strip. The controlsForMode and stageControls lists decide both which knobs
 * are visible and which are laid out, so the two stay in step. Layout reads the mode that
 * applyMode last stored and not the parameter, which is why the stored values must be up to date
 * before it runs.
 */
#include "editor/panels/DynamicsPanel.h"

#include "dsp/DynamicsModule.h"
#include "editor/Attachments.h"
#include "editor/panels/PanelLayout.h"
#include "editor/panels/ParameterReading.h"
#include "editor/panels/SwitchRow.h"
#include "engine/ModuleIndex.h"
#include "engine/ParameterIds.h"
#include "look/GlassSegments.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    // These are positions in modeLabels, with DRUM at 0, so reordering the labels means changing
    // the constants too.
    constexpr int kMultiMode = 3;
    constexpr int kGlueMode = 1;
    constexpr int kVoxMode = 2;
    // Position of CLIP in the stage selector's labels; LIMIT is 0.
    constexpr int kClipStage = 1;
    constexpr int kMaxColumns = 3;
    constexpr int kMaxModeColumns = 4;

    // px
    constexpr int kEstimateColumnWidth = 56;
    constexpr int kEstimateRowPitch = 88;
    constexpr int kEstimateGap = 10;
    constexpr int kEstimateChrome = 72;
    constexpr int kOneRowModeHeight = 22;
    constexpr int kTwoRowModeHeight = 50;
    constexpr int kStageRowHeight = 22;
    constexpr int kStageCaptionWidth = 52;
    constexpr int kBandStripHeight = 36;
    constexpr int kMinScopeHeight = 40;

    // Readings at or below these are silence on the scope.
    constexpr float kFloorDb = -60.0f;
    constexpr float kActiveLevelDb = -59.0f;
    constexpr float kActiveReductionDb = 0.05f;
    // Quiet polls during which the views are still repainted; from the next one on they rest.
    constexpr int kIdleTicksBeforeRest = 224;

    const juce::Colour kAccent (0xff2ad6c6);
    constexpr int kReadoutBelow = 1;

    // Both tables are indexed by band, low to high, and the constructor uses the same index for
    // bandUpKnobs and bandDownKnobs.
    const char* const kUpParamIds[PressBandStrip::numBands] { "dyn.mbUpLow", "dyn.mbUpMid", "dyn.mbUpHigh" };
    const char* const kDownParamIds[PressBandStrip::numBands] { "dyn.mbDnLow", "dyn.mbDnMid", "dyn.mbDnHigh" };

    const juce::StringArray& modeLabels()
    {
        // Built on first use and then shared by the selector and the column calculation in
        // layoutControls.
        static const juce::StringArray labels { "DRUM", "GLUE", "VOX", "MULTI" };
        return labels;
    }

    struct KnobText
    {
        const char* label;
        const char* tooltip;
    };

    constexpr KnobText kThreshold { "Thresh", "Level that starts gain reduction" };
    constexpr KnobText kPeakReduction { "Peak red", "How hard the LA-2A's peak reduction works - its own law, no ratio to set" };
    constexpr KnobText kMakeup { "Makeup", "Output gain to give back what compression took away" };
    constexpr KnobText kVoxGain { "Gain", "The LA-2A's own output GAIN knob" };

    // Division rounded up: 7 knobs in 3 columns give (7 + 2) / 3 = 3 rows. Needs at least one
    // column.
    int rowsFor (size_t count, int columns) { return ((int) count + columns - 1) / columns; }

    // A knob list's height estimate for choosing the size set: rows of 88 px less one gap.
    int estimatedHeight (size_t count, int columns, int extra)
    {
        // The pitch of 88 includes a gap, and the last row has none below it, hence the
        // subtraction. Seven knobs in three columns with 22 px extra come to 3 * 88 - 10 + 22 =
        // 276.
        return count == 0 ? extra : rowsFor (count, columns) * kEstimateRowPitch - kEstimateGap + extra;
    }

    std::vector<juce::Component*> components (const std::vector<Knob*>& knobs)
    {
        return { knobs.begin(), knobs.end() };
    }

    bool listHolds (const std::vector<Knob*>& knobs, const Knob* knob)
    {
        return std::find (knobs.begin(), knobs.end(), knob) != knobs.end();
    }

    // Non-finite readings read as silence.
    float finiteOr (float value, float fallback) { return std::isfinite (value) ? value : fallback; }
}

DynamicsPanel::DynamicsPanel (DynamicsModule& dynamics, juce::AudioProcessorValueTreeState& state)
    : ModuleTile (dynamicsModule)
    , module (dynamics)
    , modePills (state, "dyn.mode", modeLabels(), "Compressor character - dbx / SSL bus / LA-2A / OTT-style multiband")
    , stagePills (state, "dyn.stage", { "LIMIT", "CLIP" }, "What catches the peaks. One of them is always in the path")
    , thresholdKnob (state, "dyn.threshold", kThreshold.label, kAccent, false, kReadoutBelow, kThreshold.tooltip)
    , ratioKnob (state, "dyn.ratio", "Ratio", kAccent, false, kReadoutBelow,
                 "How hard it compresses above threshold - 4:1 means 4 dB in becomes 1 dB out")
    , glueRatioKnob (state, "dyn.glueRatio", "Ratio", kAccent, false, kReadoutBelow,
                     "The SSL bus ratio - 2:1, 4:1 or 10:1, the same three positions the hardware has")
    , depthKnob (state, "dyn.depth", "Depth", kAccent, false, kReadoutBelow,
                 "How hard MULTI's three bands work - the one knob OTT-style multiband is really about")
    , attackKnob (state, "dyn.attack", "Attack", kAccent, false, kReadoutBelow,
                  "How fast gain reduction kicks in once threshold is crossed, in ms")
    , releaseKnob (state, "dyn.release", "Rel", kAccent, false, kReadoutBelow,
                   "How fast gain reduction lets go once level drops back under threshold, in ms")
    , kneeKnob (state, "dyn.knee", "Knee", kAccent, false, kReadoutBelow,
                "How gradually compression ramps in around threshold - soft knee eases in, hard knee snaps")
    , makeupKnob (state, "dyn.makeup", kMakeup.label, kAccent, true, kReadoutBelow, kMakeup.tooltip)
    , mixKnob (state, "dyn.mix", "Mix", kAccent, false, kReadoutBelow,
               "Parallel blend of compressed and dry - less than 100% is New York-style parallel compression")
    , stageInputKnob (state, "dyn.stageInput", "Input", kAccent, false, kReadoutBelow,
                      "Drive into the limiter or clipper stage, in dB - the lever that decides how hard it works")
    , ceilingKnob (state, "dyn.ceiling", "Ceil", kAccent, false, kReadoutBelow,
                   "The output ceiling in dBFS - nothing leaves this module above it")
    , clipSoftKnob (state, "dyn.clipSoft", "Soft", kAccent, false, kReadoutBelow,
                    "How rounded the clipper's knee is - 0 is a hard digital clip, higher softens it into saturation")
    , limReleaseKnob (state, "dyn.limRelease", "Rel", kAccent, false, kReadoutBelow,
                      "How fast the limiter's gain reduction recovers after a peak, in ms")
    , crossoverLowKnob (state, "dyn.mbLowHz", "X-Lo", kAccent, false, kReadoutBelow,
                        "MULTI's low/mid crossover frequency, in Hz")
    , crossoverHighKnob (state, "dyn.mbHighHz", "X-Hi", kAccent, false, kReadoutBelow,
                         "MULTI's mid/high crossover frequency, in Hz")
    , autoGainSwitch (state, "dyn.autoGain", "Auto gain",
                      "Compensates output level automatically as threshold and ratio change")
    , autoReleaseSwitch (state, "dyn.autoRelease", "Auto rel",
                         "The SSL bus compressor's own program-dependent release - off hands release to the knob")
{
    attachPower (state, moduleOnParamId (dynamicsModule));
    attachTrim (state, moduleTrimParamId (dynamicsModule));

    // The band knobs must exist before allControls is called below, since it hands out their raw
    // pointers.
    for (size_t b = 0; b < (size_t) PressBandStrip::numBands; ++b)
    {
        bandUpKnobs[b] = std::make_unique<Knob> (state, kUpParamIds[b], "Up", kAccent, false, kReadoutBelow,
                                                 "How hard this band lifts on the way up - OTT-style upward expansion");
        bandDownKnobs[b] = std::make_unique<Knob> (state, kDownParamIds[b], "Down", kAccent, false, kReadoutBelow,
                                                   "How hard this band pulls down on the way in - OTT-style downward compression");
    }

    addAndMakeVisible (modePills);
    addAndMakeVisible (stagePills);

    for (auto* knob : allControls())
        addAndMakeVisible (knob);

    addAndMakeVisible (autoGainSwitch);
    addAndMakeVisible (autoReleaseSwitch);
    addAndMakeVisible (scope);
    // Added hidden; layoutControls shows it in MULTI.
    addChildComponent (bandStrip);
    // The band index is not used further: applyMode reads selectedBand, so the strip has to set
    // that before it makes this call.
    bandStrip.onBandSelected = [this] (int band) { onBandSelected (band); };

    modeParameter = state.getParameter ("dyn.mode");
    stageParameter = state.getParameter ("dyn.stage");
    autoReleaseParameter = state.getParameter ("dyn.autoRelease");
    // Needs the three parameters looked up above, and hides the knobs that addAndMakeVisible has
    // just shown but the current mode does not use.
    applyMode();
}

// Destroys the band knobs here, before any member of the panel is destroyed.
DynamicsPanel::~DynamicsPanel()
{
    for (auto& knob : bandDownKnobs)
        knob.reset();

    for (auto& knob : bandUpKnobs)
        knob.reset();
}

// Every knob of the panel, shown or not. A knob missing from this list would not be added to the
// panel, switched by applyMode or refreshed. The pointers stay owned by the panel.
std::vector<Knob*> DynamicsPanel::allControls()
{
    std::vector<Knob*> knobs { &thresholdKnob,  &ratioKnob,      &glueRatioKnob,    &depthKnob,
                               &attackKnob,     &releaseKnob,    &kneeKnob,         &makeupKnob,
                               &mixKnob,        &stageInputKnob, &ceilingKnob,      &clipSoftKnob,
                               &limReleaseKnob, &crossoverLowKnob, &crossoverHighKnob };

    for (size_t b = 0; b < (size_t) PressBandStrip::numBands; ++b)
    {
        knobs.push_back (bandUpKnobs[b].get());
        knobs.push_back (bandDownKnobs[b].get());
    }

    return knobs;
}

// The list's order is the order in which layoutControls hands the knobs to the grid. A knob that
// appears here must not appear in stageControls as well, or it would be laid out twice.
std::vector<Knob*> DynamicsPanel::controlsForMode (int mode, bool autoRelease)
{

    switch (mode)
    {
        case 0:
            return { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob,
                     &kneeKnob,      &makeupKnob, &mixKnob };
        case kGlueMode:
            // Auto release takes over from the knob, so the knob leaves the list and the grid
            // closes up from six knobs to five.
            if (autoRelease)
                return { &thresholdKnob, &glueRatioKnob, &attackKnob, &makeupKnob, &mixKnob };

            return { &thresholdKnob, &glueRatioKnob, &attackKnob,
                     &releaseKnob,   &makeupKnob,    &mixKnob };
        case kMultiMode:
        {
            // Limited so that a selection outside the bands cannot index past the knob arrays.
            // Only the chosen band's Up and Down knobs are listed, which is why picking another
            // band calls for a new layout.
            const auto band = (size_t) juce::jlimit (0, PressBandStrip::numBands - 1, bandStrip.selectedBand);
            return { &depthKnob,         &attackKnob,         &releaseKnob,
                     &crossoverLowKnob,  &crossoverHighKnob,  &makeupKnob,
                     bandUpKnobs[band].get(),  bandDownKnobs[band].get(), &mixKnob };
        }
        // VOX, and any mode number outside the known ones.
        default:
            return { &thresholdKnob, &makeupKnob, &mixKnob };
    }
}

std::vector<Knob*> DynamicsPanel::stageControls (int stage)
{

    // The third knob is the only difference: softness for the clipper, release for the limiter.
    // Any stage other than CLIP counts as the limiter.
    if (stage == kClipStage)
        return { &stageInputKnob, &ceilingKnob, &clipSoftKnob };

    return { &stageInputKnob, &ceilingKnob, &limReleaseKnob };
}

int DynamicsPanel::readMode() const
{
    // Rounded and not cut off, so that a choice stored as 2.9999 still reads as 3.
    return juce::roundToInt (parameterValue (modeParameter, (float) kGlueMode));
}

int DynamicsPanel::readStage() const
{
    return juce::roundToInt (parameterValue (stageParameter, 0.0f));
}

// Brings knobs, captions and layout in line with the current choice. It is called on every poll
// and after a band is picked, and does nothing unless one of its four inputs changed.
void DynamicsPanel::applyMode()
{
    const auto mode = readMode();
    const auto stage = readStage();
    const auto autoRelease = parameterSwitchOn (autoReleaseParameter);
    const auto band = bandStrip.selectedBand;

    if (mode == lastMode && stage == lastStage && autoRelease == lastAutoRelease && band == lastBand)
        return;

    // Stored before resized is called at the end, because layoutControls takes mode, stage and
    // auto release from these members.
    lastMode = mode;
    lastStage = stage;
    lastAutoRelease = autoRelease;
    lastBand = band;

    const auto modeKnobs = controlsForMode (mode, autoRelease);
    const auto stageKnobs = stageControls (stage);

    for (auto* knob : allControls())
        knob->setVisible (listHolds (modeKnobs, knob) || listHolds (stageKnobs, knob));

    autoReleaseSwitch.setVisible (mode == kGlueMode);

    // VOX uses the same two knobs and parameters under other names. Both branches set label and
    // tooltip, so leaving VOX restores the usual ones.
    const auto vox = mode == kVoxMode;
    const auto& threshold = vox ? kPeakReduction : kThreshold;
    const auto& makeup = vox ? kVoxGain : kMakeup;
    thresholdKnob.setLabel (threshold.label);
    thresholdKnob.setTooltip (threshold.tooltip);
    makeupKnob.setLabel (makeup.label);
    makeupKnob.setTooltip (makeup.tooltip);

    // Called directly because the panel's size has not changed, so JUCE would not call it by
    // itself.
    resized();
}

void DynamicsPanel::onBandSelected (int)
{
    applyMode();
}

void DynamicsPanel::refresh()
{
    modePills.refresh();
    stagePills.refresh();
    // Runs before the meters are handled, so that lastMode is current when the scope's kind of
    // reading is chosen below.
    applyMode();

    ModuleTile::refresh (allControls());

    const auto on = isModuleOn();
    const auto readings = module.getMeterReadings();
    const auto peak = finiteOr (readings.outputPeak, 0.0f);
    const auto reduction = on ? finiteOr (readings.maxReductionDb, 0.0f) : 0.0f;
    // The peak is linear: 0.5 becomes about -6 dB. A peak of 0 takes the floor without reaching
    // log10, which would give minus infinity, and a module that is off also reads as silence.
    const auto out = on && peak > 0.0f ? std::max (20.0f * std::log10 (peak), kFloorDb) : kFloorDb;
    const auto stageActive = on && readings.stageActive;

    if (scope.accentColour != kAccent)
    {
        scope.accentColour = kAccent;
        scope.repaint();
    }

    if (bandStrip.accentColour != kAccent)
    {
        bandStrip.accentColour = kAccent;
        bandStrip.repaint();
    }

    // The histories are rings: the index moves first, so after this block it points at the newest
    // entry. All three share it and must be written together. This happens on resting polls too,
    // so silence goes on replacing old readings.
    scope.writeIndex = (scope.writeIndex + 1) % PressScope::historySize;
    const auto slot = (size_t) scope.writeIndex;
    scope.levelHistory[slot] = out;
    scope.reductionHistory[slot] = reduction;
    scope.stageHistory[slot] = stageActive;

    const auto multi = lastMode == kMultiMode;
    auto bandValue = 0.0f;

    if (multi)
    {
        // While the module is off the strip is fed zeros, so it does not keep showing the last
        // gains.
        for (size_t b = 0; b < (size_t) PressBandStrip::numBands; ++b)
            bandStrip.bandGainDb[b] = on ? finiteOr (readings.bandGainDb[b], 0.0f) : 0.0f;

        bandValue = on ? finiteOr (readings.dominantBandGainDb, 0.0f) : 0.0f;
        scope.currentValue = bandValue;
    }
    else
    {
        // Reduction is held as a positive number of dB and shown as a negative gain: 3 dB of
        // reduction gives -3. The band gain used in MULTI already has its own sign.
        scope.currentValue = -reduction;
    }

    scope.multiband = multi;

    // Sound or gain change alone is enough to keep the views moving. The band gain is compared by
    // size because it can go either way; outside MULTI it is 0 and has no say.
    if (out > kActiveLevelDb || reduction >= kActiveReductionDb || std::abs (bandValue) >= kActiveReductionDb)
    {
        idleTicks = 0;
    }
    else
    {
        // Held just past the limit, so that a long silence cannot overflow the count.
        idleTicks = std::min (idleTicks + 1, kIdleTicksBeforeRest + 1);

        // Skips only the repaints below, from the 225th quiet poll in a row. The first active poll
        // sets the count to 0 and drawing resumes at once.
        if (idleTicks > kIdleTicksBeforeRest)
            return;
    }

    scope.repaint();

    if (multi)
        bandStrip.repaint();
}

void DynamicsPanel::layoutContent (juce::Rectangle<int> area)
{
    layoutControls (area);
}

// Estimates the height to choose a knob size set, then cuts rows off the bottom of the area one
// after another. From the bottom up these are the switches, stage knobs, stage selector, mode
// knobs and mode selector, and the scope takes what is left at the top. Moving a takeBottom or gap
// call therefore moves a row on screen.
void DynamicsPanel::layoutControls (juce::Rectangle<int> area)
{
    const auto width = area.getWidth();
    // A negative stored mode or stage is laid out as 0.
    const auto mode = std::max (lastMode, 0);
    const auto stage = std::max (lastStage, 0);
    const auto glue = mode == kGlueMode;
    const auto multi = mode == kMultiMode;

    const auto modeKnobs = controlsForMode (mode, lastAutoRelease);
    const auto stageKnobs = stageControls (stage);
    bandStrip.setVisible (multi);

    auto& modeSegments = modePills.getSegments();
    const auto modeColumns = segmentColumnsToFit (modeLabels(), (float) width, kMaxModeColumns);
    // All four modes in one row need 22 px; with fewer columns the selector gets 50 px for two
    // rows.
    const auto modeHeight = modeColumns >= kMaxModeColumns ? kOneRowModeHeight : kTwoRowModeHeight;

    if (modeColumns != modeSegments.maxColumns)
    {
        modeSegments.maxColumns = modeColumns;
        modeSegments.repaint();
    }

    // Auto release and the spacing before it count only in GLUE, the one mode that shows that
    // switch.
    const auto switchesWidth = (int) std::ceil (autoGainSwitch.getCaptionWidth()
                                                + (glue ? autoReleaseSwitch.getCaptionWidth() + (float) SwitchRow::spacing : 0.0f));
    const auto twoLines = width < switchesWidth;
    const auto switchHeight = SwitchRow::heightFor (width, switchesWidth);

    // A rough count for the estimate only: 130 px gives 2 columns, and 40 px gives 0, which is
    // raised to 1.
    const auto estimateColumns = juce::jlimit (1, kMaxColumns, width / kEstimateColumnWidth);
    const auto stageEstimate = estimatedHeight (stageKnobs.size(), estimateColumns, switchHeight);
    const auto modeEstimate = estimatedHeight (modeKnobs.size(), estimateColumns, modeHeight);
    // The two estimates already include the switches and the mode selector through their extra
    // height. The result can be negative in a short tile.
    const auto& sizes = knobSizesForSpareHeight (area.getHeight() - stageEstimate - modeEstimate - kEstimateChrome);
    // Cells may be up to 4 px tighter than their nominal width: with 64 px cells, 180 px holds 180
    // / 60 = 3 columns, not 2. The inner limit rules out a division by zero.
    const auto columns = juce::jlimit (1, kMaxColumns, width / std::max (sizes.cellWidth - 4, 1));

    auto rest = area;

    // removeFromBottom takes no more than is left, so in a short tile the rows placed last, those
    // nearest the top, shrink to nothing first.
    const auto takeBottom = [&rest] (int height) { return rest.removeFromBottom (std::max (height, 0)); };
    const auto gap = [&] { takeBottom (sizes.gap); };
    const auto grid = [&] (const std::vector<Knob*>& knobs)
    {
        // Three stage knobs in three columns need one row and no gap; in two columns they need two
        // rows and one gap.
        const auto rows = rowsFor (knobs.size(), columns);
        const auto row = takeBottom (rows * sizes.rowHeight + (rows - 1) * sizes.gap);
        layoutGrid (row, components (knobs), columns, sizes.cellWidth, sizes.rowHeight, sizes.gap);
    };

    // Outside GLUE no second switch is passed, as applyMode has hidden it.
    SwitchRow::layout (takeBottom (switchHeight), twoLines, autoGainSwitch, glue ? &autoReleaseSwitch : nullptr);
    gap();
    grid (stageKnobs);
    gap();

    const auto stageRow = takeBottom (kStageRowHeight);
    // Kept for paint, which draws the caption itself; the selector starts where this area ends.
    stageCaptionArea = stageRow.withWidth (std::min (width, kStageCaptionWidth));
    stagePills.setBounds (stageRow.withTrimmedLeft (stageCaptionArea.getWidth()));

    gap();
    grid (modeKnobs);

    // The hidden ratio knob sits where the shown one is.
    if (mode == 0)
        glueRatioKnob.setBounds (ratioKnob.getBounds());
    else
        ratioKnob.setBounds (glueRatioKnob.getBounds());

    gap();
    modePills.setBounds (takeBottom (modeHeight));
    gap();

    auto scopeArea = rest;

    if (multi)
    {
        // The strip is served first. With a gap of 10, 90 px leave 44 for the scope, which is
        // shown; 80 px leave 34, under the minimum of 40, so it is hidden.
        bandStrip.setBounds (scopeArea.removeFromTop (std::min (scopeArea.getHeight(), kBandStripHeight)));
        scopeArea.removeFromTop (std::min (scopeArea.getHeight(), sizes.gap));
        scope.setVisible (scopeArea.getHeight() >= kMinScopeHeight);
    }
    else
    {
        // Brings the scope back if MULTI hid it for lack of height. Here it is shown at any
        // height.
        scope.setVisible (true);
    }

    scope.setBounds (scopeArea);
}

void DynamicsPanel::paint (juce::Graphics& g)
{
    ModuleTile::paint (g);

    // True before the first layout, and when the rows below left no height for the stage row.
    if (stageCaptionArea.isEmpty())
        return;

    g.setFont (getFont (TextStyles::caption));
    g.setColour (Palette::textDim);
    g.drawText ("STAGE", stageCaptionArea, juce::Justification::centredLeft, false);
}
