// The EQ panel's graph: response curves from the module's own band design, the spectrum of
// its output, and the painting of both with the band nodes.

#include "editor/panels/EqPanel.h"

#include "dsp/FloatCompare.h"
#include "editor/panels/FrequencyAxisLabels.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

namespace
{
    // The curves are drawn from designs at one fixed rate, whatever the session runs at.
    constexpr double kDisplaySampleRate = 48000.0;
    constexpr double kLowestHz = 10.0;
    // The ratio of the axis ends, not a width in Hz: 10 Hz times 2000 gives the 20 kHz at the
    // right edge.
    constexpr double kAxisSpan = 2000.0;
    constexpr int kFirstBell = 2;
    constexpr int kNumBells = 4;

    // Smaller moves of a dynamic offset do not by themselves cause the bands to be designed again.
    constexpr float kOffsetToleranceDb = 0.05f;
    constexpr float kActiveOffsetDb = 0.05f;
    constexpr float kMaxBellGainDb = 36.0f;
    // A finite floor keeps minus infinity out of the response arrays, where the glide subtracts
    // and scales the values.
    constexpr float kResponseFloorDb = -60.0f;
    constexpr float kShownGainDb = 21.0f;

    // The share of the remaining distance covered per call. A lone 10 dB step leaves 6.5 dB after
    // one call, 4.2 after two and 0.09 after eleven, and the twelfth call then snaps to the
    // target.
    constexpr float kGlideFraction = 0.35f;
    constexpr float kStillDb = 0.02f;  // below this the curve has arrived: no repaint
    // Must stay above kStillDb, or the glide would stop short of its target without ever landing
    // on it exactly.
    constexpr float kSnapDb = 0.1f;

    constexpr float kCornerRadius = 8.0f;
    constexpr float kLabelFontSize = 11.0f;

    const juce::Colour kSpectrumColour (0xff949dab);
    const juce::Colour kCurveColour (0xff2ad6c6);
    const juce::Colour kCurveLineOn (0xff9af3e8);
    const juce::Colour kCurveLineOff (0xff2e323b);
    const juce::Colour kActiveLabelColour (0xffc3c9d2);
    const juce::Colour kSelectedColour (0xfff2f4f7);

    // Covers just the values the drawn curve is designed from. Slope and channel must match
    // exactly, while the continuous values go through nearlyEqual. A new setting that shapes the
    // curve has to be added here, or changing it alone would leave the old curve standing.
    bool sameDrawnBand (const EqBandSettings& a, const EqBandSettings& b) noexcept
    {
        return a.slope == b.slope && a.channel == b.channel && nearlyEqual (a.frequency, b.frequency)
               && nearlyEqual (a.gain, b.gain) && nearlyEqual (a.q, b.q);
    }

    // |b0 + b1 z^-1 + b2 z^-2| / |1 + a1 z^-1 + a2 z^-2| over the band's sections.
    double bandMagnitude (const EqBandFilter& filter, double frequency)
    {
        // Radians per sample at the display rate. At 12 kHz w is pi/2, so z1 is -j and z2 is -1.
        const auto w = juce::MathConstants<double>::twoPi * frequency / kDisplaySampleRate;
        const auto z1 = std::polar (1.0, -w);
        const auto z2 = z1 * z1;
        auto magnitude = 1.0;

        // The sections run in series, so their magnitudes multiply; a filter with no sections
        // returns 1, which is 0 dB.
        for (int s = 0; s < filter.count; ++s)
        {
            const auto& c = filter.sections[(size_t) s].design;
            const auto numerator = std::abs (c.b0 + c.b1 * z1 + c.b2 * z2);
            const auto denominator = std::abs (1.0 + c.a1 * z1 + c.a2 * z2);
            // The lower limit avoids a division by zero where a pole lies on the unit circle at
            // this frequency.
            magnitude *= numerator / std::max (denominator, 1.0e-30);
        }

        return magnitude;
    }

    // A magnitude of 1 gives 0 dB and 0.5 gives about -6 dB; 0.001 and below give the floor. Zero
    // is caught before the logarithm, which would return minus infinity.
    float toResponseDb (double magnitude) noexcept
    {
        return magnitude > 0.0 ? std::max ((float) (20.0 * std::log10 (magnitude)), kResponseFloorDb) : kResponseFloorDb;
    }

    // Channels 1 to 4 have a letter; 0 and values outside the table give an empty suffix, so the
    // array is not read out of bounds.
    const char* channelSuffix (int channel)
    {
        static const char* const suffixes[] = { "", " M", " S", " L", " R" };
        return channel >= 1 && channel <= 4 ? suffixes[channel] : "";
    }
}

// Equal steps of i are equal frequency ratios, which lets the path builder space the points evenly
// in x. Index 0 gives 10 Hz, 255 gives 20 kHz, and the middle of the range lies near 447 Hz.
double EqPanel::graphFrequency (int i) noexcept
{
    return kLowestHz * std::pow (kAxisSpan, (double) i / (double) (numGraphPoints - 1));
}

// Neutral bands have no vote, so setting the channel of such a band does not split the graph. With
// one active band on side and another on left, mid/side wins.
int EqPanel::analyserChannelMode (const EqSettings& bands)
{
    auto midSide = false, leftRight = false;

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto& band = bands.bands[(size_t) b];

        if (isEqBandNeutral (b, band))
            continue;

        midSide = midSide || band.channel == 1 || band.channel == 2;
        leftRight = leftRight || band.channel == 3 || band.channel == 4;
    }

    return midSide ? midSideMode : (leftRight ? leftRightMode : stereoMode);
}

// In mid/side mode a band on channel 2 stays out of curve A, while one on channel 0, 3 or 4 counts
// in both curves.
bool EqPanel::bandChannelDiffers (int mode, bool curveB, int channel) noexcept
{
    // Curve A is mid or left, curve B side or right; each leaves out only the opposite channel.
    if (mode == midSideMode)
        return channel == (curveB ? 1 : 2);

    if (mode == leftRightMode)
        return channel == (curveB ? 3 : 4);

    // With a single curve, A takes the bands of every channel and B takes none.
    return curveB;
}

// Sets only the target curves; updateCurvePaths then moves the shown ones towards them. It has to
// run first, because updateCurvePaths does nothing until responseReady is set and picks up
// modeChanged from here.
void EqPanel::computeResponse()
{
    EqSettings bands;
    readBands (bands);

    std::array<float, kNumBells> offsets {};

    for (size_t d = 0; d < offsets.size(); ++d)
        offsets[d] = processor.eq.dynamicOffsets[d].load (std::memory_order_relaxed);

    const auto mode = analyserChannelMode (bands);

    // Designing eight bands and evaluating them at 256 points is skipped while the inputs stand
    // still. The first call always goes through, since there is no earlier result to keep.
    if (responseReady && mode == analyserMode)
    {
        auto unchanged = true;

        for (size_t b = 0; b < bands.bands.size() && unchanged; ++b)
            unchanged = sameDrawnBand (bands.bands[b], lastBands.bands[b]);

        // The comparison is with the offsets of the last design, not of the last call, so slow
        // drift adds up. After a design at 0 dB, 0.03 is skipped but 0.06 triggers a new one.
        for (size_t d = 0; d < offsets.size() && unchanged; ++d)
            unchanged = std::abs (offsets[d] - lastDynamicOffsets[d]) < kOffsetToleranceDb;

        if (unchanged)
            return;
    }

    // Stored only once a new design is certain; storing them on skipped calls would let a slow
    // drift go unnoticed forever.
    lastBands = bands;
    lastDynamicOffsets = offsets;

    if (mode != analyserMode)
    {
        // Clearing shownBReady makes curve B start afresh, since its shown values may belong to
        // the other pair of channels. modeChanged stays set until updateCurvePaths consumes it.
        analyserMode = mode;
        shownBReady = false;
        modeChanged = true;

        // The side or right trace stops with its mode; the tap may bring no audio to redraw it.
        if (mode == stereoMode)
            spectrumHasB = false;
    }

    responseReady = true;

    std::array<EqBandFilter, kNumEqBands> filters;
    std::array<bool, kNumEqBands> active {};

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto i = (size_t) b;
        auto settings = bands.bands[i];
        auto moving = false;

        // Only the four bells, bands 2 to 5, have a dynamic offset: offsets[0] belongs to band 2
        // and offsets[3] to band 5.
        if (b >= kFirstBell && b < kFirstBell + kNumBells)
        {
            const auto offset = offsets[(size_t) (b - kFirstBell)];
            moving = std::abs (offset) >= kActiveOffsetDb;
            // The limit applies to the sum, so 30 dB plus an offset of 10 dB is designed as 36 dB.
            // The change is made on a copy, leaving lastBands with the plain parameter values.
            settings.gain = juce::jlimit (-kMaxBellGainDb, kMaxBellGainDb, settings.gain + offset);
        }

        // Neutrality is judged on the settings without the offset, so a bell that is neutral by
        // its parameters still needs the moving test to show up in the curve.
        active[i] = moving || ! isEqBandNeutral (b, bands.bands[i]);

        if (active[i])
            filters[i] = designEqBand (b, settings, kDisplaySampleRate);
    }

    const auto twoCurves = analyserMode != stereoMode;

    for (int k = 0; k < numGraphPoints; ++k)
    {
        const auto frequency = graphFrequency (k);
        // Both products start at 1, or 0 dB, so a graph without active bands is a flat line.
        // Multiplying magnitudes is the same as adding decibels: +6 and -6 dB cancel.
        auto a = 1.0, b = 1.0;

        for (int band = 0; band < kNumEqBands; ++band)
        {
            const auto i = (size_t) band;

            if (! active[i])
                continue;

            const auto magnitude = bandMagnitude (filters[i], frequency);
            const auto channel = bands.bands[i].channel;

            if (! bandChannelDiffers (analyserMode, false, channel))
                a *= magnitude;

            if (twoCurves && ! bandChannelDiffers (analyserMode, true, channel))
                b *= magnitude;
        }

        responseTarget[(size_t) k] = toResponseDb (a);

        // In stereo mode the B targets keep their old values, so readers must check the mode
        // before using them.
        if (twoCurves)
            responseTargetB[(size_t) k] = toResponseDb (b);
    }
}

// Each call moves the shown curves one step towards their targets, so the animation needs repeated
// calls even after the parameters have come to rest.
void EqPanel::updateCurvePaths()
{
    if (! responseReady)
        return;

    const auto twoCurves = analyserMode != stereoMode;

    // Curve B starts from its targets after a change of mode, and a curve B that has gone must
    // leave the graph: either way the paths change even when curve A stays where it is.
    const auto remodelled = std::exchange (modeChanged, false);

    // The first curve appears in place instead of rising from the zeros the arrays start with.
    if (! shownReady)
    {
        responseShown = responseTarget;
        shownReady = true;

        if (twoCurves)
        {
            responseShownB = responseTargetB;
            shownBReady = true;
        }

        buildResponsePath();
        repaint();
        return;
    }

    if (twoCurves && ! shownBReady)
    {
        responseShownB = responseTargetB;
        shownBReady = true;
    }

    // One maximum over both curves decides for both, so A and B keep gliding or snap in the same
    // call.
    auto largest = 0.0f;

    for (size_t i = 0; i < (size_t) numGraphPoints; ++i)
    {
        largest = std::max (largest, std::abs (responseTarget[i] - responseShown[i]));

        if (twoCurves)
            largest = std::max (largest, std::abs (responseTargetB[i] - responseShownB[i]));
    }

    // The curves have arrived, but a change of mode can still add or remove curve B, which needs
    // new paths and a repaint.
    if (largest < kStillDb)
    {
        if (remodelled)
        {
            buildResponsePath();
            repaint (curveArea);
        }

        return;
    }

    // Between 0.02 and 0.1 dB the values are copied outright, so the next call finds no difference
    // and repainting stops.
    const auto glide = [largest] (std::array<float, numGraphPoints>& shown, const std::array<float, numGraphPoints>& target)
    {
        for (size_t i = 0; i < shown.size(); ++i)
            shown[i] = largest < kSnapDb ? target[i] : shown[i] + (target[i] - shown[i]) * kGlideFraction;
    };

    glide (responseShown, responseTarget);

    if (twoCurves)
        glide (responseShownB, responseTargetB);

    buildResponsePath();
    repaint();
}

// Both paths are cleared before the size check, so an empty graph area or a curve B that is no
// longer wanted leaves no old path behind.
void EqPanel::buildResponsePath()
{
    responsePath.clear();
    responsePathB.clear();

    if (curveArea.isEmpty())
        return;

    const auto area = curveArea.toFloat();

    const auto build = [&area] (juce::Path& path, const std::array<float, numGraphPoints>& shown)
    {
        for (int i = 0; i < numGraphPoints; ++i)
        {
            const auto x = area.getX() + area.getWidth() * (float) i / (float) (numGraphPoints - 1);
            // 0 dB lies at half the height, +21 dB at the top edge and +10.5 dB a quarter of the
            // way down. Values beyond the range run along the edge, as a -60 dB floor does at the
            // bottom.
            const auto y = area.getY()
                           + area.getHeight() * (0.5f - juce::jlimit (-kShownGainDb, kShownGainDb, shown[(size_t) i]) / (2.0f * kShownGainDb));

            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
    };

    build (responsePath, responseShown);

    if (analyserMode != stereoMode && shownBReady)
        build (responsePathB, responseShownB);
}

// Reads analyserMode, so computeResponse has to come first for the traces to match the curves.
void EqPanel::updateAnalyser()
{
    if (curveArea.isEmpty())
        return;

    const auto& tap = processor.moduleTaps[eqModule];
    const auto position = (std::int64_t) tap.getWritePosition();

    // An unchanged write position means no new audio, so the analysis and repaint are skipped. The
    // stored position starts at -1, which lets a first position of 0 through.
    if (position == lastTapPosition)
        return;

    lastTapPosition = position;
    tap.copyLatest (tapLeft.data(), tapRight.data());

    const auto area = curveArea.toFloat();
    const auto sampleRate = processor.currentSampleRate.load (std::memory_order_relaxed);
    const auto twoTraces = analyserMode != stereoMode;
    const auto leftRight = analyserMode == leftRightMode;

    // Trace A: the sum (or left); trace B: the difference (or right).
    analyser.analyse (tapLeft.data(), tapRight.data(), leftRight ? 1.0f : 0.5f, leftRight ? 0.0f : 0.5f, spectrum);
    spectrumPath = makeSpectrumPath (spectrum, area, kLowestHz, kAxisSpan, 128, sampleRate);

    if (twoTraces)
    {
        // With left at 0.6 and right at 0.2, mid is 0.4 and side 0.2; identical channels give a
        // silent side trace.
        analyser.analyse (tapLeft.data(), tapRight.data(), leftRight ? 0.0f : 0.5f, leftRight ? 1.0f : -0.5f, spectrumB);
        spectrumPathB = makeSpectrumPath (spectrumB, area, kLowestHz, kAxisSpan, 128, sampleRate);
    }

    hasSpectrum = true;
    spectrumHasB = twoTraces;
    repaint (curveArea);
}

// Catches node changes that leave the curve alone, such as moving a neutral band. Positions are
// compared in whole pixels, so a shift that rounds to the same pixel causes no repaint.
void EqPanel::updateNodeRecord()
{
    EqSettings bands;
    readBands (bands);
    auto changed = drawnSelectedBand != selectedBand;

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto& band = bands.bands[(size_t) b];
        const DrawnNode node { nodePosition (b, bands).roundToInt(), ! isEqBandNeutral (b, band), band.channel };
        auto& drawn = drawnNodes[(size_t) b];
        // The loop does not stop at the first difference, because each band's record must be
        // brought up to date; a stale one would cause another repaint on the next call.
        changed = changed || node != drawn;
        drawn = node;
    }

    drawnSelectedBand = selectedBand;

    if (changed)
        repaint (curveArea);
}

// Later layers cover earlier ones: spectrum, grid, curves, nodes, and the border last so that it
// stays whole over anything reaching the edge.
void EqPanel::paint (juce::Graphics& g)
{
    ModuleTile::paint (g);

    if (curveArea.getWidth() <= 0 || curveArea.getHeight() <= 0)
        return;

    const auto area = curveArea.toFloat();
    drawScopeBackground (g, area, kCornerRadius);

    if (hasSpectrum)
    {
        g.setColour (kSpectrumColour.withAlpha (0.16f));
        g.fillPath (spectrumPath);
    }

    if (spectrumHasB)
    {
        g.setColour (kSpectrumColour.withAlpha (0.38f));
        g.strokePath (spectrumPathB, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    paintGrid (g, area);
    paintCurves (g, area);
    paintNodes (g);
    drawScopeBorder (g, area, kCornerRadius);
}

void EqPanel::paintGrid (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto top = curveArea.getY(), height = curveArea.getHeight();
    const auto left = curveArea.getX(), width = curveArea.getWidth();

    g.setColour (Palette::plotFill);

    // Lines are filled as one-pixel rectangles at rounded positions, which keeps them sharp at
    // whole-pixel scales.
    for (const auto hz : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
        g.fillRect (juce::roundToInt (frequencyToX (hz)), top, 1, height);

    for (const auto db : { -12.0f, -6.0f, 6.0f, 12.0f })
        g.fillRect (left, juce::roundToInt (gainToY (db)), width, 1);

    g.setColour (Palette::divider);
    g.fillRect (left, juce::roundToInt (gainToY (0.0f)), width, 1);

    drawFrequencyAxisLabels (g, area, [this] (float hz) { return frequencyToX (hz); });

    g.setFont (getFont (TextStyles::axisLabel, kLabelFontSize));
    g.setColour (kSpectrumColour);

    for (const auto* text : { "+6", "-6" })
    {
        // The sign of the text picks the grid line. The label's box ends 2 px above that line and
        // 4 px inside the right edge.
        const auto y = gainToY (text[0] == '+' ? 6.0f : -6.0f);
        g.drawText (splitValueAndUnit (text).value, juce::Rectangle<float> (area.getRight() - 34.0f, y - 15.0f, 30.0f, 13.0f),
                    juce::Justification::centredRight, false);
    }
}

void EqPanel::paintCurves (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto on = isModuleOn();

    if (! responsePath.isEmpty())
    {
        // Works on a copy, because the stored path must stay open for the line strokes below.
        // Closing it along the 0 dB line puts the tint above that line for boosts and below it for
        // cuts.
        auto fill = responsePath;
        fill.lineTo (area.getRight(), area.getCentreY());
        fill.lineTo (area.getX(), area.getCentreY());
        fill.closeSubPath();
        g.setColour (kCurveColour.withAlpha ((juce::uint8) 36));
        g.fillPath (fill);

        if (on)
            strokeGlowPath (g, responsePath, kCurveColour, 2.0f, 3.5f, 0.4f);

        g.setColour (on ? kCurveLineOn : kCurveLineOff);
        g.strokePath (responsePath, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    if (analyserMode != stereoMode && ! responsePathB.isEmpty())
    {
        const float dashes[] = { 5.0f, 4.0f };
        juce::Path dashed;
        // createDashedStroke yields the outline of the dashes (5 px on, 4 px off), so the result
        // is filled rather than stroked.
        juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, responsePathB, dashes, 2);
        g.setColour (kCurveColour.withAlpha ((juce::uint8) 217));
        g.fillPath (dashed);
        paintLegend (g, area);
    }
}

// Items are cut from the right end of the box, B first, so A ends up to its left. The limits on
// widths keep the rectangles from going negative on a very small graph.
void EqPanel::paintLegend (juce::Graphics& g, juce::Rectangle<float> area)
{
    auto box = juce::Rectangle<float> (area.getX() + 7.0f, area.getY() + 7.0f, std::max (area.getWidth() - 14.0f, 0.0f),
                                       std::min (std::max (area.getHeight() - 14.0f, 0.0f), 12.0f));
    const auto cy = box.getCentreY();
    const auto midSide = analyserMode == midSideMode;
    const auto letterBox = [] (juce::Rectangle<float> item) { return item.withTrimmedLeft (std::max (item.getWidth() - 10.0f, 0.0f)); };

    g.setFont (getFont (TextStyles::axisLabel, kLabelFontSize));

    const auto itemB = box.removeFromRight (std::min (box.getWidth(), 46.0f));
    g.setColour (kCurveColour.withAlpha (0.85f));
    g.drawText (midSide ? "S" : "R", letterBox (itemB), juce::Justification::centredLeft, false);

    // In a full 46 px item the dashes start at 0, 9, 18 and 27 px; the last ends at 32, clear of
    // the letter's box at 36.
    for (auto x = itemB.getX(); x < itemB.getRight() - 18.0f; x += 9.0f)
        g.drawLine (x, cy, x + 5.0f, cy, 1.5f);

    const auto itemA = box.removeFromRight (std::min (box.getWidth(), 46.0f));
    g.setColour (kCurveColour);
    g.drawText (midSide ? "M" : "L", letterBox (itemA), juce::Justification::centredLeft, false);

    if (itemA.getX() < itemA.getRight() - 16.0f)
        g.drawLine (itemA.getX(), cy, itemA.getRight() - 16.0f, cy, 1.8f);
}

// Runs in two passes, circles and then labels, so that a neighbouring node cannot cover a label.
void EqPanel::paintNodes (juce::Graphics& g)
{
    EqSettings bands;
    readBands (bands);

    struct Node
    {
        juce::Point<float> centre;
        float radius;
        bool active;
    };

    std::array<Node, kNumEqBands> nodes;

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto& band = bands.bands[(size_t) b];
        const auto centre = nodePosition (b, bands);
        const auto colour = tealRampColour (eqAxisPosition (band.frequency), 1.0f);
        const auto selected = b == selectedBand;
        const auto radius = selected ? 7.0f : 5.0f;
        const auto active = ! isEqBandNeutral (b, band);
        nodes[(size_t) b] = { centre, radius, active };

        const auto circle = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

        // A filled circle marks an active band and an outline a neutral one; the colour follows
        // the band's current frequency, not its default.
        if (active)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 230));
            g.fillEllipse (circle);
        }
        else
        {
            g.setColour (colour.withAlpha ((juce::uint8) 115));
            g.drawEllipse (circle, 1.4f);
        }

        if (selected)
        {
            g.setColour (kSelectedColour.withAlpha ((juce::uint8) 191));
            g.drawEllipse (circle.expanded (3.0f), 1.0f);
        }
    }

    g.setFont (getFont (TextStyles::axisLabel, kLabelFontSize));

    for (int b = 0; b < kNumEqBands; ++b)
    {
        const auto& node = nodes[(size_t) b];

        // Neutral bands go without a label unless selected, which limits the clutter where nodes
        // sit close together.
        if (! node.active && b != selectedBand)
            continue;

        g.setColour (node.active ? kActiveLabelColour : kSelectedColour);
        // The label box ends 3 px above the circle, just where the ring around a selected node
        // runs.
        g.drawText (eqBandShortLabel (b) + channelSuffix (bands.bands[(size_t) b].channel),
                    juce::Rectangle<float> (node.centre.x - 20.0f, node.centre.y - node.radius - 17.0f, 40.0f, 14.0f),
                    juce::Justification::centred, true);
    }
}
