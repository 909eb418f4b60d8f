/*
 * Draws a filter's magnitude curve over a live spectrum and lays out the pills and knobs that
 * shape it. A repeated refresh() does the polling: it re-reads the mode, greys the knobs, compares
 * a fresh display snapshot with the shown copy, then feeds the analyser from the module's output
 * tap. Layout sets curveArea, which the curve, the spectrum and the axis mapping share, so a new
 * layout also rebuilds the curve. Painting only draws the paths cached by those two routes. The
 * curve itself comes from closed-form formulas on the snapshot, so it needs no audio.
 */
#include "editor/panels/FilterPanel.h"

#include "dsp/FloatCompare.h"
#include "editor/Attachments.h"
#include "editor/panels/FrequencyAxisLabels.h"
#include "editor/panels/ParameterReading.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/GlassDrawing.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr float kLowestHz = 20.0f;
    // A ratio, not a width in Hz: the axis runs as kLowestHz * kAxisSpan^t, so its middle (t =
    // 0.5) is about 632 Hz.
    constexpr float kAxisSpan = 1000.0f;   // 20 Hz .. 20 kHz
    constexpr float kTopDb = 12.0f;
    constexpr float kDbRange = 72.0f;      // down to -60 dB
    // Below the graph's -60 dB bottom, so a point of zero magnitude still lands on the bottom edge
    // once dbToY() has limited it.
    constexpr float kFloorDb = -90.0f;

    constexpr int kCurvePoints = 160;
    constexpr int kMaxCombPoints = 720;    // about one per pixel, for the many notches
    constexpr int kSpectrumPoints = 96;

    constexpr int kMaxPillColumns = 4;
    constexpr int kPillRowHeight = 24;
    constexpr int kKnobRowsHeight = 202;   // the Sweep and knob rows with their gaps
    constexpr int kKnobRowExtra = 20;      // px around each knob of the bottom row

    constexpr float kThruWet = 0.02f;
    constexpr float kOpenLowPassHz = 19000.0f;
    constexpr float kOpenHighPassHz = 22.0f;
    constexpr float kCombLoopHighPassHz = 150.0f;

    constexpr float kCornerRadius = 8.0f;

    const juce::Colour kSpectrumColour (0xff949dab);
    const juce::Colour kCurveColour (0xff2ad6c6);
    const juce::Colour kCurveBottom (0xff0e9e92);
    const juce::Colour kCurveLineOn (0xff9af3e8);
    const juce::Colour kCurveLineOff (0xff2e323b);
    const juce::Colour kKnobAccent (0xff2ad6c6);

    const juce::StringArray& modeLabels()
    {
        // The order is the mode numbering: driveShown() tests these positions as plain numbers, so
        // moving or inserting a label means renumbering there.
        static const juce::StringArray labels { "CLEAN", "DJ", "LADDER", "SVF", "MS-20", "SEM", "COMB" };
        return labels;
    }

    int pillBlockHeight (int columns) noexcept
    {
        // The division rounds up so a part-filled last row counts: 7 labels in 4 columns give (7 +
        // 3) / 4 = 2 rows, hence 2 * 24 + 2 = 50 px. A column count below 1 is taken as 1, which
        // avoids dividing by zero.
        const auto count = modeLabels().size();
        const auto c = std::max (columns, 1);
        return (count + c - 1) / c * kPillRowHeight + 2;
    }

    // A complex power that takes 0 to 0 for every positive exponent, where the logarithm would not.
    std::complex<double> power (std::complex<double> z, double exponent)
    {
        if (std::abs (z) == 0.0)
            return exponent == 0.0 ? 1.0 : 0.0;

        return std::pow (z, exponent);
    }

    float toDb (double magnitude) noexcept
    {
        // The test comes before the logarithm, so zero goes straight to the floor instead of minus
        // infinity. A NaN fails the comparison too and also gives the floor.
        return magnitude > 0.0 ? std::max ((float) (20.0 * std::log10 (magnitude)), kFloorDb) : kFloorDb;
    }

    // Evaluates second-order analogue low-pass and high-pass responses at f, raises each to its
    // order and multiplies them. At its cutoff a section's magnitude equals its Q, so 0.707 gives
    // about -3 dB. An order of 0 turns a section into 1, which takes it out of the product. The
    // lower limits on cutoff and Q keep the divisions finite.
    double sweepMagnitude (const FilterDisplaySnapshot& s, double f)
    {
        using Complex = std::complex<double>;
        const auto rL = f / std::max ((double) s.lowPassCutoff, 1.0);
        const auto qL = std::max ((double) s.lowPassQ, 0.05);
        const auto lowPass = 1.0 / Complex (1.0 - rL * rL, rL / qL);
        const auto rH = f / std::max ((double) s.highPassCutoff, 1.0);
        const auto qH = std::max ((double) s.highPassQ, 0.05);
        const auto highPass = -rH * rH / Complex (1.0 - rH * rH, rH / qH);

        const auto h = std::max ((double) s.gain, 1.0e-6) * power (highPass, (double) s.highPassOrder)
                       * power (lowPass, (double) s.lowPassOrder);
        const auto mix = std::clamp ((double) s.mix, 0.0, 1.0);
        // Dry and wet are blended as complex values before the magnitude is taken, so phase
        // differences between them show as dips or bumps. A mix of 0 gives exactly 1, a flat 0 dB
        // line.
        return std::abs (1.0 + mix * (h - 1.0));
    }

    // Models a feedback loop around a delay of half a period of combFrequency, followed by a notch
    // at combFrequency, then blends in the wet share. At f = fc the notch is 0, so a wet of 1
    // gives magnitude 0 and a wet of 0.5 gives 0.5, about -6 dB.
    float combMagnitude (const FilterDisplaySnapshot& s, float f)
    {
        using Complex = std::complex<float>;
        const auto wet = s.combWet;

        if (wet <= 0.0001f)
            return 1.0f;

        const auto fc = std::max (20.0f, s.combFrequency);
        const auto x = juce::MathConstants<float>::pi * f / fc;
        // At fc the phase is pi and the delay term is -1; at 2 * fc it is back to +1. With
        // positive feedback the loop therefore reinforces around even multiples of fc.
        const auto delay = std::polar (1.0f, -x);
        const auto loopHighPass = Complex (0.0f, f / kCombLoopHighPassHz) / Complex (1.0f, f / kCombLoopHighPassHz);
        // Dividing by 1.9 makes the damping unity where the delay term is +1; at -1 it falls to
        // 0.1 / 1.9, about 0.05.
        const auto loopLowPass = (1.0f + 0.9f * delay) / 1.9f;
        const auto loop = 1.0f - s.combFeedback * loopHighPass * delay;
        // Multiplying by the conjugate over the squared magnitude is a complex division whose
        // divisor can be limited, so a loop value near 0 gives a tall peak rather than an
        // infinity. The notch below uses the same form.
        const auto comb = loopLowPass * std::conj (loop) / std::max (std::norm (loop), 1.0e-9f);

        const auto ratio = f / fc;
        const auto numerator = 1.0f - ratio * ratio;
        const auto denominator = Complex (numerator, ratio / std::max (0.05f, s.combQ));
        const auto notch = numerator * std::conj (denominator) / std::max (std::norm (denominator), 1.0e-12f);

        return std::abs (1.0f + wet * (comb * notch - 1.0f));
    }
}

FilterPanel::FilterPanel (QuorvAudioProcessor& owner, FilterModule& module, juce::AudioProcessorValueTreeState& state)
    : ModuleTile (ModuleIndex::filterModule)
    , processor (owner)
    , filterModule (module)
    , modePills (state, "flt.mode", modeLabels(), "Filter character - see each mode's identity in the curve")
    , sweepKnob (state, "flt.knob", "Sweep", kKnobAccent, true, 0,
                 "Bipolar: left of centre sweeps a high cut down, right sweeps a low cut up - centre is THRU, wire-transparent")
    , resoKnob (state, "flt.reso", "Reso", kKnobAccent, false, 1,
                "Emphasis at the cutoff - how much the filter peaks before it rolls off")
    , driveKnob (state, "flt.drive", "Drive", kKnobAccent, false, 1,
                 "Saturates the filter itself (LADDER, DJ) - tone, not level; the output is gain-compensated")
    , modeParameter (state.getParameter ("flt.mode"))
{
    // Both calls belong in the constructor body: attachTrim() runs resized(), which reaches this
    // class's layoutContent() and so needs the pills and knobs already built.
    attachPower (state, moduleOnParamId (ModuleIndex::filterModule));
    attachTrim (state, moduleTrimParamId (ModuleIndex::filterModule));

    addAndMakeVisible (modePills);
    addAndMakeVisible (sweepKnob);
    addAndMakeVisible (resoKnob);
    addAndMakeVisible (driveKnob);

    // lastMode starts at -1, so a mode index from 0 up counts as a change here and Drive gets its
    // first visibility.
    updateModeVisibility();
}

FilterPanel::~FilterPanel() = default;

FilterDisplaySnapshot FilterPanel::initialSnapshot() noexcept
{
    FilterDisplaySnapshot s;
    // 20 kHz on the low-pass side is above kOpenLowPassHz, so titleFor() reads "Thru" until a
    // refresh replaces this copy.
    s.displayFrequency = 20000.0f;
    s.lowPassSide = true;
    s.lowPassCutoff = 20000.0f;
    s.highPassCutoff = 20.0f;
    s.lowPassQ = 0.707f;
    s.highPassQ = 0.707f;
    s.gain = 1.0f;
    s.lowPassOrder = 1.0f;
    s.highPassOrder = 1.0f;
    s.isComb = false;
    s.combFrequency = 20000.0f;
    s.combQ = 2.0f;
    s.combWet = 0.0f;
    s.combFeedback = 0.0f;
    s.mix = 1.0f;
    return s;
}

float FilterPanel::responseAt (const FilterDisplaySnapshot& snapshot, float frequency)
{
    if (snapshot.isComb)
        return toDb ((double) combMagnitude (snapshot, frequency));

    return toDb (sweepMagnitude (snapshot, (double) frequency));
}

juce::String FilterPanel::titleFor (const FilterDisplaySnapshot& s)
{
    if (s.isComb)
        return s.combWet < kThruWet ? "Thru" : "Comb";

    const auto open = s.lowPassSide ? s.displayFrequency > kOpenLowPassHz : s.displayFrequency < kOpenHighPassHz;

    if (open)
        return "Thru";

    return s.lowPassSide ? "Low pass" : "High pass";
}

ValueAndUnit FilterPanel::frequencyReadout (float frequency)
{
    if (frequency >= 1000.0f)
        return { juce::String (frequency / 1000.0f, 2), "kHz" };

    return { juce::String (juce::roundToInt (frequency)), "Hz" };
}

bool FilterPanel::snapshotsDiffer (const FilterDisplaySnapshot& a, const FilterDisplaySnapshot& b) noexcept
{
    // A table of member pointers lets one loop compare all the floats. A float added to the
    // snapshot has to be listed here as well, or a change in it alone will not redraw the curve.
    const float FilterDisplaySnapshot::*fields[] = {
        &FilterDisplaySnapshot::displayFrequency, &FilterDisplaySnapshot::lowPassCutoff,
        &FilterDisplaySnapshot::highPassCutoff,   &FilterDisplaySnapshot::lowPassQ,
        &FilterDisplaySnapshot::highPassQ,        &FilterDisplaySnapshot::gain,
        &FilterDisplaySnapshot::lowPassOrder,     &FilterDisplaySnapshot::highPassOrder,
        &FilterDisplaySnapshot::combFrequency,    &FilterDisplaySnapshot::combQ,
        &FilterDisplaySnapshot::combWet,          &FilterDisplaySnapshot::combFeedback,
        &FilterDisplaySnapshot::mix,
    };

    if (a.lowPassSide != b.lowPassSide || a.isComb != b.isComb)
        return true;

    return std::any_of (std::begin (fields), std::end (fields),
                        [&a, &b] (auto field) { return ! nearlyEqual (a.*field, b.*field); });
}

int FilterPanel::controlsHeight (int pillColumns) noexcept
{
    return pillBlockHeight (pillColumns) + kKnobRowsHeight;
}

float FilterPanel::frequencyToX (float frequency) const noexcept
{
    // Equal frequency ratios take equal widths: 200 Hz sits at log 10 / log 1000, a third of the
    // way across. Limiting f first keeps the logarithm away from 0 and the result inside the
    // graph.
    const auto area = curveArea.toFloat();
    const auto f = juce::jlimit (kLowestHz, kLowestHz * kAxisSpan, frequency);
    return area.getX() + area.getWidth() * std::log (f / kLowestHz) / std::log (kAxisSpan);
}

float FilterPanel::dbToY (float db) const noexcept
{
    const auto area = curveArea.toFloat();
    // Larger dB values lie higher, so the offset is measured down from the top: 0 dB is 12 / 72, a
    // sixth of the height, and -24 dB is the middle.
    return area.getY() + area.getHeight() * juce::jlimit (0.0f, 1.0f, (kTopDb - db) / kDbRange);
}

bool FilterPanel::driveShown() const noexcept
{
    // DJ, LADDER, MS-20 and COMB in the order of modeLabels().
    return lastMode == 1 || lastMode == 2 || lastMode == 4 || lastMode == 6;
}

void FilterPanel::updateModeVisibility()
{
    const auto mode = modeParameter != nullptr ? juce::roundToInt (parameterValue (modeParameter)) : 0;

    // This runs on each refresh, so the early return saves a full layout and curve rebuild while
    // the mode stands still.
    if (mode == lastMode)
        return;

    // Stored before the two calls below because both depend on it: driveShown() reads lastMode
    // directly, and resized() leads to layoutControls(), which asks driveShown() how many knobs to
    // place.
    lastMode = mode;
    driveKnob.setVisible (driveShown());
    resized();
}

void FilterPanel::layoutContent (juce::Rectangle<int> area)
{
    layoutControls (area);
}

void FilterPanel::layoutControls (juce::Rectangle<int> area)
{
    const auto x = area.getX(), y = area.getY(), width = area.getWidth(), height = area.getHeight();

    const auto columns = segmentColumnsToFit (modeLabels(), (float) width, kMaxPillColumns);

    if (columns != modePills.maxColumns)
    {
        modePills.maxColumns = columns;
        modePills.repaint();
    }

    // The column count has to be settled first, since fewer columns mean more pill rows and less
    // spare height for the knobs. Only the address of the chosen set is kept, so that set must
    // outlive its use here.
    knobSizes = &knobSizesForSpareHeight (height - controlsHeight (columns));
    const auto& sizes = *knobSizes;

    // From the bottom up, each part taken from what is left above the parts already placed.
    auto remaining = height;
    const auto takeFromBottom = [&remaining, x, y, width] (int wanted)
    {
        // A part never gets more than is left. With 30 px remaining and 50 wanted it gets 30, and
        // whatever comes later gets 0, so a short panel loses the graph first and the bottom knob
        // row last.
        const auto h = std::max (std::min (remaining, wanted), 0);
        remaining -= h;
        return juce::Rectangle<int> (x, y + remaining, width, h);
    };

    const auto knobRow = takeFromBottom (sizes.rowHeight);
    takeFromBottom (sizes.gap);
    const auto sweepRow = takeFromBottom (sizes.largeHeight);
    takeFromBottom (sizes.gap);
    modePills.setBounds (takeFromBottom (pillBlockHeight (columns)));
    takeFromBottom (sizes.gap);
    curveArea = { x, y, width, remaining };

    // Centred on the Sweep row even when the row is lower than the knob.
    sweepKnob.setBounds (x + (width - sizes.largeWidth) / 2, sweepRow.getY() + (sweepRow.getHeight() - sizes.largeHeight) / 2,
                         sizes.largeWidth, sizes.largeHeight);

    std::vector<juce::Component*> knobs { &resoKnob };

    if (driveShown())
        knobs.push_back (&driveKnob);

    const auto n = (int) knobs.size();
    // Sizing the row by the number of visible knobs and centring it puts Reso in the middle when
    // Drive is hidden. The cap at width keeps the row inside the panel.
    const auto rowWidth = std::min ((sizes.cellWidth + kKnobRowExtra) * n, width);
    layoutGrid ({ x + (width - rowWidth) / 2, knobRow.getY(), rowWidth, knobRow.getHeight() }, knobs, n, sizes.cellWidth,
                sizes.rowHeight, sizes.gap);

    // The cached path holds pixel positions, so it has to be rebuilt after curveArea has its new
    // value.
    computeResponse();
}

void FilterPanel::computeResponse()
{
    curvePath.clear();

    if (curveArea.isEmpty())
        return;

    const auto area = curveArea.toFloat();
    // A comb packs its notches closely at the high end of the log axis, so it is sampled per
    // pixel: 500 px wide gives 500 points, 900 px gives 720. Narrower than 160 px, it uses the
    // same 160 points as the other modes.
    const auto points = shown.isComb && curveArea.getWidth() >= kCurvePoints
                            ? std::min (curveArea.getWidth(), kMaxCombPoints)
                            : kCurvePoints;

    for (int i = 0; i < points; ++i)
    {
        // Dividing by points - 1 puts the last point at t = 1, exactly on the right edge at 20
        // kHz.
        const auto t = (float) i / (float) (points - 1);
        const auto point = juce::Point<float> (area.getX() + area.getWidth() * t,
                                               dbToY (responseAt (shown, kLowestHz * std::pow (kAxisSpan, t))));

        if (i == 0)
            curvePath.startNewSubPath (point);
        else
            curvePath.lineTo (point);
    }
}

void FilterPanel::refresh()
{
    updateModeVisibility();
    // The qualified name is needed because this class's own refresh() hides the base version that
    // takes the knob list.
    ModuleTile::refresh ({ &sweepKnob, &resoKnob, &driveKnob });

    const auto snapshot = filterModule.getDisplaySnapshot();

    // The comparison is with the copy last drawn, not the last one polled, so a slow drift adds up
    // until it is large enough to redraw.
    if (snapshotsDiffer (snapshot, shown))
    {
        shown = snapshot;
        computeResponse();
        repaint();
    }

    updateAnalyser();
}

void FilterPanel::updateAnalyser()
{
    if (curveArea.isEmpty())
        return;

    const auto& tap = processor.moduleTaps[ModuleIndex::filterModule];
    const auto position = (std::int64_t) tap.getWritePosition();

    // An unmoved write position means no new audio, so the spectrum holds still and the transform
    // is skipped. The stored position starts at -1, which lets the first poll through even at
    // position 0.
    if (position == lastTapPosition)
        return;

    lastTapPosition = position;
    tap.copyLatest (tapLeft.data(), tapRight.data());
    // Equal halves make a mono mix. The levels in spectrum are both input and output, since each
    // call moves them a step toward the new result, so they must persist between polls.
    analyser.analyse (tapLeft.data(), tapRight.data(), 0.5f, 0.5f, spectrum);
    spectrumPath = makeSpectrumPath (spectrum, curveArea.toFloat(), kLowestHz, kAxisSpan, kSpectrumPoints,
                                     processor.currentSampleRate.load (std::memory_order_relaxed));
    hasSpectrum = true;
    repaint (curveArea);
}

void FilterPanel::paint (juce::Graphics& g)
{
    // The base goes first because its panel background would otherwise cover the graph.
    ModuleTile::paint (g);
    drawResponse (g);
}

void FilterPanel::drawResponse (juce::Graphics& g)
{
    if (curveArea.isEmpty())
        return;

    const auto area = curveArea.toFloat();
    drawScopeBackground (g, area, kCornerRadius);

    if (hasSpectrum)
    {
        // The cast selects the 0 to 255 overload of withAlpha(); the float overload used for the
        // gradient below takes 0 to 1.
        g.setColour (kSpectrumColour.withAlpha ((juce::uint8) 31));
        g.fillPath (spectrumPath);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 23));

    // Rounding x keeps each one-pixel line on a whole pixel. The lines stop 20 px short of the top
    // and 16 px short of the bottom, leaving room for the title and the axis labels.
    for (const auto hz : frequencyAxisLabelHz)
        g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (frequencyToX ((float) hz)), area.getY() + 20.0f, 1.0f,
                                            std::max (area.getHeight() - 36.0f, 0.0f)));

    drawFrequencyAxisLabels (g, area, [this] (float hz) { return frequencyToX (hz); });

    if (! curvePath.isEmpty())
    {
        const auto on = isModuleOn();
        // The fill is closed on a copy, so the stroke below follows only the curve and not the
        // sides and bottom. The path ends at the right, hence the bottom right corner comes first;
        // the other order would cross the outline over itself.
        auto fill = curvePath;
        fill.lineTo (area.getBottomRight());
        fill.lineTo (area.getBottomLeft());
        fill.closeSubPath();
        g.setGradientFill (juce::ColourGradient (kCurveColour.withAlpha (on ? 0.4f : 0.12f), 0.0f, area.getY(),
                                                 kCurveBottom.withAlpha ((juce::uint8) 5), 0.0f, area.getBottom(), false));
        g.fillPath (fill);

        if (on)
            strokeGlowPath (g, curvePath, kCurveColour, 2.0f, 3.0f, 0.4f);

        g.setColour (on ? kCurveLineOn : kCurveLineOff);
        g.strokePath (curvePath, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    const auto title = titleFor (shown);
    drawScopeTitle (g, area, title);

    // Matches the literal returned by titleFor(), so the two texts must change together. An open
    // filter has no cutoff worth reading out.
    if (title != "Thru")
        drawScopeReadout (g, area, frequencyReadout (shown.displayFrequency));

    drawScopeBorder (g, area, kCornerRadius);
}
