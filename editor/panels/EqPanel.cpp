/*
 * Turns mouse actions on a graph into EQ parameter changes, and shows the knobs and channel
 * selector of one band at a time. Pixels become frequency or gain through conversions based on
 * curveArea, which layoutControls sets, so positions mean nothing before the first layout. Edits
 * go to the parameter tree inside host change gestures, and hit tests read the band values back
 * through atomics cached by the constructor. Controls for all bands are created and laid out
 * together; selectBand only switches their visibility. A drag keeps its band and gain flag from
 * press to release so that the gestures it opened are the ones closed.
 */
#include "editor/panels/EqPanel.h"

#include "editor/Attachments.h"
#include "editor/panels/ParameterReading.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float kLowestHz = 10.0f;
    constexpr float kHighestHz = 20000.0f;
    constexpr float kAxisSpan = kHighestHz / kLowestHz;
    constexpr float kShownGainDb = 21.0f;
    // Smaller than the shown range, so a dragged node stops short of the graph's top and bottom:
    // at 18 dB it sits 3/42 of the height from the edge.
    constexpr float kDraggedGainDb = 18.0f;
    constexpr float kNodeInset = 6.6f;      // px, keeps a node at the edge inside the graph
    constexpr float kHitRadius = 22.0f;     // px
    constexpr float kLowCutParkHz = 20.0f;
    constexpr float kHighCutParkHz = 20000.0f;
    constexpr float kWheelQFactor = 1.5f;
    constexpr float kMinQ = 0.1f;
    constexpr float kMaxQ = 18.0f;
    constexpr float kWheelDeadZone = 0.0001f;
    constexpr int kMaxSlopeIndex = 5;

    // These estimates only serve to choose a knob size set; the final grid is then measured with
    // the sizes of that set.
    constexpr int kMinCellWidthEstimate = 56;
    constexpr int kMaxKnobColumns = 3;
    constexpr int kEstimatedRowHeight = 88;
    constexpr int kEstimatedGridExtra = 64;  // rows, gaps and the title above the grid
    constexpr int kEmptyGridEstimate = 74;
    constexpr int kRowHeight = 22;           // channel selector and title rows

    const juce::StringArray& channelLabels()
    {
        static const juce::StringArray labels { "ST", "M", "S", "L", "R" };
        return labels;
    }

    // The first and last bands are the cuts, so code that relies on this also relies on the band
    // order.
    bool isCut (int band) noexcept { return band == 0 || band == kNumEqBands - 1; }
    bool isBell (int band) noexcept { return eqBandHasQ (band); }

    // Each value is read by itself with relaxed order, so a group of reads can mix values from
    // before and after a change made on another thread.
    float load (const std::atomic<float>* value, float fallback) noexcept
    {
        return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    }

    // Between lo and hi, and at lo when the span is empty rather than undefined.
    float limitTo (float value, float lo, float hi) noexcept { return std::max (lo, std::min (value, hi)); }
}

juce::Colour tealRampColour (float t, float alpha) noexcept
{
    return rampColour (ColourRamps::teal, t).withAlpha (alpha);
}

// Equal frequency ratios take equal widths: 1000 Hz gives log(100) / log(2000), about 0.61.
// Limiting the frequency first keeps zero and negative values out of the logarithm.
float eqAxisPosition (float frequency) noexcept
{
    return std::log (juce::jlimit (kLowestHz, kHighestHz, frequency) / kLowestHz) / std::log (kAxisSpan);
}

// Uses the default frequency rather than the current one, so a band keeps its colour while its
// node is dragged.
juce::Colour eqBandColour (int band) noexcept
{
    return tealRampColour (std::log (eqBandDefaultFrequency (band) / kLowestHz) / std::log (kAxisSpan), 1.0f);
}

EqPanel::EqPanel (QuorvAudioProcessor& owner, juce::AudioProcessorValueTreeState& tree)
    : ModuleTile (eqModule)
    , processor (owner)
    , state (tree)
{
    attachPower (state, moduleOnParamId (eqModule));
    attachTrim (state, moduleTrimParamId (eqModule));

    // The tree returns null for an ID it doesn't hold, and load() then supplies its fallback. The
    // cached pointers belong to the tree, which must outlive this panel.
    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto i = (size_t) b;
        auto& values = bandValues[i];
        values.frequency = state.getRawParameterValue (eqBandFreqParamId (b));
        values.gain = state.getRawParameterValue (eqBandGainParamId (b));
        values.q = state.getRawParameterValue (eqBandQParamId (b));
        values.slope = state.getRawParameterValue (eqBandSlopeParamId (b));
        values.channel = state.getRawParameterValue (eqBandChannelParamId (b));
        values.threshold = state.getRawParameterValue (eqBandDynThresholdParamId (b));
        values.range = state.getRawParameterValue (eqBandDynRangeParamId (b));

        const auto accent = eqBandColour (b);
        // Knobs are added hidden, and selectBand later shows those of the chosen band. A band
        // without a given control keeps a null entry in that array, so code that walks the arrays
        // must check for null.
        const auto makeKnob = [this, b, accent] (juce::String (*paramId) (int), const char* label, bool bipolar, const char* tip)
        {
            auto knob = std::make_unique<Knob> (state, paramId (b), label, accent, bipolar, 1, tip);
            addChildComponent (*knob);
            return knob;
        };

        freqKnobs[i] = makeKnob (eqBandFreqParamId, "Freq", false,
                                 "This band's centre or corner frequency - drag its node on the curve, or grab the knob directly");

        if (eqBandHasGain (b))
            gainKnobs[i] = makeKnob (eqBandGainParamId, "Gain", true,
                                     "Boost or cut at this band's frequency, in dB - 0 dB is transparent (double-click parks it)");

        if (eqBandHasQ (b))
            qKnobs[i] = makeKnob (eqBandQParamId, "Q", false, "How narrow the bell is - higher Q is a tighter, more surgical band");

        if (eqBandHasSlope (b))
            slopeKnobs[i] = makeKnob (eqBandSlopeParamId, "Slope", false, "How steeply this cut rolls off, in dB/octave");

        if (isBell (b))
        {
            thrKnobs[i] = makeKnob (eqBandDynThresholdParamId, "Thr", false,
                                    "Level this band has to see before its dynamic range engages");
            rangeKnobs[i] = makeKnob (eqBandDynRangeParamId, "Range", true,
                                      "How far this bell moves once triggered - down compresses it, up expands it, 0 dB is off (a static EQ band)");
        }

        channelSelectors[i] = std::make_unique<PillSelector> (state, eqBandChannelParamId (b), channelLabels(),
                                                              "Band channel - stereo / mid / side / left / right");
        addChildComponent (*channelSelectors[i]);
    }

    title.setInterceptsMouseClicks (false, false);
    title.setFont (getFont (TextStyles::caption));
    title.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (title);

    // Must follow the loop, because selectBand uses every channel selector without a null check.
    selectBand (2);
}

EqPanel::~EqPanel() = default;

// An out-of-range band is limited to the nearest valid one, while an unknown suffix gives null,
// just like a control the band lacks.
Knob* EqPanel::getKnob (int band, const juce::String& suffix) const
{
    const auto i = (size_t) juce::jlimit (0, kNumEqBands - 1, band);
    const std::pair<const char*, const std::array<std::unique_ptr<Knob>, kNumEqBands>*> lists[] = {
        { ".freq", &freqKnobs }, { ".gain", &gainKnobs }, { ".q", &qKnobs },
        { ".slope", &slopeKnobs }, { ".dynThr", &thrKnobs }, { ".dynRange", &rangeKnobs },
    };

    for (const auto& [name, knobs] : lists)
        if (suffix == name)
            return (*knobs)[i].get();

    return nullptr;
}

// Settings a band doesn't use get fixed values: gain 0, Q 1 and slope index 3. Changes to an
// unused parameter therefore can't alter the result. Clearing out first leaves the dynamic fields
// of bands other than bells at their defaults.
void EqPanel::readBands (EqSettings& out) const
{
    out = {};

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto& values = bandValues[(size_t) b];
        auto& band = out.bands[(size_t) b];
        band.frequency = load (values.frequency, 0.0f);
        band.gain = eqBandHasGain (b) ? load (values.gain, 0.0f) : 0.0f;
        band.q = isBell (b) ? load (values.q, 0.0f) : 1.0f;
        band.slope = isCut (b) ? (int) load (values.slope, 0.0f) : 3;
        band.channel = (int) load (values.channel, 0.0f);

        if (isBell (b))
        {
            band.dynThreshold = load (values.threshold, 0.0f);
            band.dynRange = load (values.range, 0.0f);
        }
    }
}

float EqPanel::frequencyToX (float frequency) const noexcept
{
    const auto area = curveArea.toFloat();
    return area.getX() + area.getWidth() * eqAxisPosition (frequency);
}

// Inverse of frequencyToX, with x limited to the graph: halfway across gives 10 * sqrt(2000),
// about 447 Hz. A graph narrower than one pixel returns 1000 Hz instead of dividing by a width
// near zero.
float EqPanel::xToFrequency (float x) const noexcept
{
    const auto area = curveArea.toFloat();

    if (area.getWidth() < 1.0f)
        return 1000.0f;

    return kLowestHz * std::pow (kAxisSpan, juce::jlimit (0.0f, 1.0f, (x - area.getX()) / area.getWidth()));
}

// 0 dB lies at half height and positive gain goes up. In a graph 210 px high, +7 dB gives 0.5 -
// 7/42 = 1/3, or 70 px below the top.
float EqPanel::gainToY (float gain) const noexcept
{
    const auto area = curveArea.toFloat();
    return area.getY() + area.getHeight() * (0.5f - juce::jlimit (-kShownGainDb, kShownGainDb, gain) / (2.0f * kShownGainDb));
}

// Inverts gainToY, then applies the tighter drag limit. With a height of 210 px, the top edge
// works out as 21 dB and returns 18, as does any point in the top 15 px.
float EqPanel::yToGain (float y) const noexcept
{
    const auto area = curveArea.toFloat();

    if (area.getHeight() < 1.0f)
        return 0.0f;

    const auto gain = 2.0f * kShownGainDb * (0.5f - (y - area.getY()) / area.getHeight());
    return juce::jlimit (-kDraggedGainDb, kDraggedGainDb, gain);
}

// Only x is inset, so a high cut at 20 kHz is placed 6.6 px left of the right edge rather than on
// it. Cuts have no gain to show and stay on the 0 dB line.
juce::Point<float> EqPanel::nodePosition (int band, const EqSettings& settings) const noexcept
{
    const auto area = curveArea.toFloat();
    const auto& s = settings.bands[(size_t) juce::jlimit (0, kNumEqBands - 1, band)];
    const auto x = limitTo (frequencyToX (s.frequency), area.getX() + kNodeInset, area.getRight() - kNodeInset);
    return { x, gainToY (isCut (band) ? 0.0f : s.gain) };
}

// Measures to the inset node positions, not the exact frequencies, so the target matches
// nodePosition at the edges. It doesn't test curveArea; a caller that cares must do so itself.
int EqPanel::bandAt (juce::Point<float> p) const
{
    EqSettings bands;
    readBands (bands);

    auto nearest = -1;
    auto nearestDistance = std::numeric_limits<float>::max();

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto distance = nodePosition (b, bands).getDistanceFrom (p);

        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearest = b;
        }
    }

    return nearestDistance <= kHitRadius ? nearest : -1;
}

// No new layout is needed here, since layoutControls has already placed the hidden bands' controls
// too. Parameters and any drag in progress are left alone.
void EqPanel::selectBand (int band)
{
    selectedBand = juce::jlimit (0, kNumEqBands - 1, band);

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto i = (size_t) b;
        const auto shown = b == selectedBand;

        for (auto* knobs : { &freqKnobs, &gainKnobs, &qKnobs, &slopeKnobs, &thrKnobs, &rangeKnobs })
            if (auto* knob = (*knobs)[i].get())
                knob->setVisible (shown);

        channelSelectors[i]->setVisible (shown);
    }

    title.setText (eqBandShortLabel (selectedBand) + "  " + eqBandTypeNames[selectedBand], juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, eqBandColour (selectedBand));
    repaint();
}

void EqPanel::layoutContent (juce::Rectangle<int> area)
{
    layoutControls (area);
}

// Works in two passes, because the knob size depends on the spare height and the grid height
// depends on the knob size. For five knobs at 300 by 400 px, the estimate is three columns and two
// rows, 2 * 88 + 64 = 240 px, which leaves 160 px to choose the size set by.
void EqPanel::layoutControls (juce::Rectangle<int> area)
{
    const auto x = area.getX(), y = area.getY(), width = area.getWidth(), height = area.getHeight();
    const auto n = maxKnobsPerBand;

    const auto estimatedColumns = juce::jlimit (1, kMaxKnobColumns, width / kMinCellWidthEstimate);
    const auto estimatedGrid = n == 0 ? kEmptyGridEstimate
                                      : (n + estimatedColumns - 1) / estimatedColumns * kEstimatedRowHeight + kEstimatedGridExtra;
    knobSizes = &knobSizesForSpareHeight (height - estimatedGrid);
    const auto& sizes = *knobSizes;

    // A column still fits when it is up to 4 px narrower than the nominal cell: with a cell width
    // of 72, three columns need 204 px instead of 216. The lower limit of 1 prevents division by
    // zero.
    const auto columns = juce::jlimit (1, kMaxKnobColumns, width / std::max (sizes.cellWidth - 4, 1));
    const auto rows = (n + columns - 1) / columns;
    const auto gridHeight = std::min (height, rows * sizes.rowHeight + (rows - 1) * sizes.gap);

    // From the bottom up, each part taken from what is left above the parts already placed.
    auto remaining = height - gridHeight;
    knobArea = { x, y + remaining, width, gridHeight };

    // Never takes more than is left, so rows shrink to zero height instead of overlapping. As the
    // grid is taken first and the graph last, a short panel loses its graph before its title and
    // selector rows.
    const auto takeFromBottom = [&remaining, x, y, width] (int wanted)
    {
        const auto h = std::max (std::min (remaining, wanted), 0);
        remaining -= h;
        return juce::Rectangle<int> (x, y + remaining, width, h);
    };

    takeFromBottom (sizes.gap);
    const auto selectorRow = takeFromBottom (kRowHeight);
    takeFromBottom (sizes.gap);
    const auto titleRow = takeFromBottom (kRowHeight);
    takeFromBottom (sizes.gap);
    curveArea = { x, y, width, std::max (remaining, 0) };

    // Every band gets the same knob area and selector row, so the controls overlap and visibility
    // alone decides which band is seen.
    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto i = (size_t) b;
        layoutGrid (knobArea,
                    { freqKnobs[i].get(), gainKnobs[i].get(), qKnobs[i].get(), slopeKnobs[i].get(), thrKnobs[i].get(),
                      rangeKnobs[i].get() },
                    columns, sizes.cellWidth, sizes.rowHeight, sizes.gap);

        // The tile lays the panel out once before the band controls exist.
        if (auto* selector = channelSelectors[i].get())
            selector->setBounds (selectorRow);
    }

    title.setBounds (titleRow);

    // curveArea may just have changed, so an existing curve is rebuilt now rather than at the next
    // refresh.
    if (shownReady)
        buildResponsePath();
}

// Takes a value in real units such as Hz or dB, snaps it to a legal step, and converts it to the
// 0..1 form the host call expects. An unknown ID is ignored. The caller handles the gesture around
// it.
void EqPanel::setParameterValue (const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

void EqPanel::setGesture (const juce::String& id, bool starting)
{
    if (auto* parameter = state.getParameter (id))
    {
        if (starting)
            parameter->beginChangeGesture();
        else
            parameter->endChangeGesture();
    }
}

// Reads dragGain, so set that flag first and keep it unchanged until endBandGestures; otherwise
// the gain gesture would be left open or closed without having been opened.
void EqPanel::beginBandGestures (int band)
{
    setGesture (eqBandFreqParamId (band), true);

    if (dragGain)
        setGesture (eqBandGainParamId (band), true);
}

void EqPanel::endBandGestures (int band)
{
    setGesture (eqBandFreqParamId (band), false);

    if (dragGain)
        setGesture (eqBandGainParamId (band), false);
}

// For edits complete in a single event, such as a wheel step or a double-click, so the host
// receives each as a whole change.
void EqPanel::setInGesture (const juce::String& id, float value)
{
    setGesture (id, true);
    setParameterValue (id, value);
    setGesture (id, false);
}

void EqPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! curveArea.contains (e.getPosition()))
        return;

    const auto band = bandAt (e.position);

    // A click that misses the nodes selects the band closest in frequency, ignoring height. It
    // starts no drag and changes no parameter.
    if (band < 0)
    {
        EqSettings bands;
        readBands (bands);
        auto nearest = 0;
        auto nearestDistance = std::numeric_limits<float>::max();

        for (int b = 0; b < kNumEqBands; ++b)
        {
            const auto distance = std::abs (frequencyToX (bands.bands[(size_t) b].frequency) - e.position.x);

            if (distance < nearestDistance)
            {
                nearestDistance = distance;
                nearest = b;
            }
        }

        selectBand (nearest);
        return;
    }

    selectBand (band);

    // Closes a drag that never got its mouse-up. This has to happen before dragGain is
    // overwritten, because that flag tells which gestures are open.
    if (dragBand >= 0)
        endBandGestures (dragBand);

    dragBand = band;
    dragGain = ! isCut (band);
    beginBandGestures (band);
}

// The pointer may leave the graph during a drag; the conversions limit the result to the axis ends
// and to 18 dB either way.
void EqPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0)
        return;

    setParameterValue (eqBandFreqParamId (dragBand), xToFrequency (e.position.x));

    if (dragGain)
        setParameterValue (eqBandGainParamId (dragBand), yToGain (e.position.y));
}

void EqPanel::mouseUp (const juce::MouseEvent&)
{
    if (dragBand < 0)
        return;

    endBandGestures (dragBand);
    dragBand = -1;
}

void EqPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto band = bandAt (e.position);

    if (band < 0)
        return;

    selectBand (band);

    // Parks the band: the low cut goes to 20 Hz, the high cut to 20 kHz, and the others return to
    // 0 dB gain.
    if (band == 0)
        setInGesture (eqBandFreqParamId (band), kLowCutParkHz);
    else if (band == kNumEqBands - 1)
        setInGesture (eqBandFreqParamId (band), kHighCutParkHz);
    else
        setInGesture (eqBandGainParamId (band), 0.0f);

    if (isBell (band))
        setInGesture (eqBandDynRangeParamId (band), 0.0f);
}

// Acts on the node under the pointer, or on the selected band if there is none, without changing
// the selection. Q changes in proportion to its value: 2.0 with a delta of 0.2 becomes 2.0 * 1.3 =
// 2.6. Bands that are neither bell nor cut ignore the wheel.
void EqPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto hit = bandAt (e.position);
    const auto band = hit >= 0 ? hit : selectedBand;
    const auto dy = wheel.deltaY;

    if (isBell (band))
    {
        const auto q = load (bandValues[(size_t) band].q, 0.0f);
        setInGesture (eqBandQParamId (band), juce::jlimit (kMinQ, kMaxQ, q * (1.0f + kWheelQFactor * dy)));
    }
    else if (isCut (band))
    {
        // Without this test, a purely horizontal scroll with a vertical delta of 0 would count as
        // downward and lower the slope.
        if (std::abs (dy) < kWheelDeadZone)
            return;

        // Moves one slope index per event, however large the delta, and stops at 0 and 5.
        const auto slope = (int) load (bandValues[(size_t) band].slope, 0.0f) + (dy > 0.0f ? 1 : -1);
        setInGesture (eqBandSlopeParamId (band), (float) juce::jlimit (0, kMaxSlopeIndex, slope));
    }
}

void EqPanel::refresh()
{
    ModuleTile::refresh ({});
    const auto off = ! isModuleOn();

    // Hidden bands are updated too, so their controls are already in the right state when
    // selectBand shows them.
    for (size_t i = 0; i < (size_t) kNumEqBands; ++i)
    {
        for (auto* knobs : { &freqKnobs, &gainKnobs, &qKnobs, &slopeKnobs, &thrKnobs, &rangeKnobs })
            if (auto* knob = (*knobs)[i].get())
                knob->setGreyedOut (off);

        channelSelectors[i]->refresh();
    }

    title.setColour (juce::Label::textColourId, eqBandColour (selectedBand));

    computeResponse();
    updateCurvePaths();
    updateAnalyser();
    updateNodeRecord();
}
