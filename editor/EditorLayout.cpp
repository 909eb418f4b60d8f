/*
 * Places the editor's components and areas from its current width and height. layoutComponents
 * fixes margins, then the header, the chain bar at the bottom, the meters and the control row, and
 * gives the module row the height left over. Within a row, a LayoutRun hands out the width piece
 * by piece, and positions advance by what it returned. Later steps read members set by earlier
 * ones, such as chainArea, layoutKnobSize and masterArea, so the order of the calls matters.
 */
#include "editor/EditorLayout.h"

#include "editor/QuorvAudioProcessorEditor.h"
#include "look/ComponentKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kLargeWidth = 1300;
    constexpr int kLargeHeight = 880;
    // Margins come off first: 44 px a side in the large layout, so there the wide row starts at an
    // editor width of 1388.
    constexpr int kWideContent = 1300; // content width from which the control row is wide

    constexpr int kHeaderTop = 10;
    constexpr int kHeaderHeight = 44;
    constexpr int kClusterTop = 18;
    constexpr int kClusterHeight = 28;
    // Sum of the widths and spaces in layoutHeader: 28 + 4 + 4 + 28 + 4 + 54 + 33 + 36 + 2 + 36 +
    // 4 + 84. Changing one there means changing it here.
    constexpr int kClusterFixedWidth = 317; // everything in the header cluster but the preset field
    constexpr int kMinPresetWidth = 150;
    constexpr int kMaxPresetWidth = 280;

    constexpr int kControlRowHeight = 114;
    constexpr int kChainFromBottom = 50;
    constexpr int kChainHeight = 40;
    constexpr int kMeterWidth = 34;

    constexpr int kMasterDial = 42;
    constexpr int kMasterColumnHeight = 78;
    constexpr int kMinKnob = 44;
    constexpr int kMaxKnob = 56;
}

bool isLargeLayout (int width, int height) noexcept
{
    // Both must hold: 1300 by 879 is not large.
    return width >= kLargeWidth && height >= kLargeHeight;
}

int minimumModuleColumnWidth (int module) noexcept
{
    // The minima add up to 2 * 168 + 4 * 120 = 816.
    return module == dynamicsModule || module == delayModule ? 168 : 120;
}

// Shares the total equally, except that a column whose minimum exceeds the share is fixed at that
// minimum. With 900 the share is 150, so two columns take 168 and the other four 141. Below 816
// the minima win and the sum exceeds the total.
std::array<int, kNumModules> moduleColumnWidths (int total) noexcept
{
    std::array<int, kNumModules> widths {};
    std::array<bool, kNumModules> fixed {};
    auto unfixed = kNumModules;
    auto room = total;

    // Fixing a column shrinks the share of the rest, so another pass may fix more. With 750 the
    // share is 125 and two columns are fixed; the remaining 414 gives 103 each, under 120, so the
    // second pass fixes the rest.
    for (int pass = 0; pass < kNumModules; ++pass)
    {
        const auto share = unfixed > 0 ? room / unfixed : 0;
        auto fixedAny = false;

        for (int m = 0; m < kNumModules; ++m)
        {
            const auto minimum = minimumModuleColumnWidth (m);

            if (! fixed[(size_t) m] && share < minimum)
            {
                fixed[(size_t) m] = true;
                widths[(size_t) m] = minimum;
                room -= minimum;
                --unfixed;
                fixedAny = true;
            }
        }

        if (! fixedAny)
            break;
    }

    // The k-th unfixed column ends at k * room / unfixed, so the widths add up exactly.
    auto k = 0;

    for (int m = 0; m < kNumModules; ++m)
    {
        if (fixed[(size_t) m])
            continue;

        // Reached only for an unfixed column, so the divisor is not 0. Room 566 over four columns
        // ends at 141, 283, 424 and 566, giving 141, 142, 141 and 142.
        const auto start = (int) ((long long) k * room / unfixed);
        const auto end = (int) ((long long) (k + 1) * room / unfixed);
        widths[(size_t) m] = end - start;
        ++k;
    }

    return widths;
}

void QuorvAudioProcessorEditor::layoutComponents()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto large = isLargeLayout (w, h);
    const auto edge = large ? 10 : 6;
    const auto gap = large ? 10 : 8;
    const auto m = large ? 12 : 8;
    // Leaves room for the meters, which reach edge + 29 from each side, plus gap - 5 px of space.
    const auto contentX = edge + gap + 24;
    const auto contentWidth = w - 2 * contentX;
    const auto y0 = kHeaderTop + kHeaderHeight + gap;

    layoutHeader (large);

    chainArea = { contentX, h - kChainFromBottom, contentWidth, kChainHeight };
    routeBar.setBounds (chainArea);

    const auto meterHeight = h - y0 - 20;
    inputMeter.setBounds (edge - 5, y0, kMeterWidth, meterHeight);
    outputMeter.setBounds (w - edge - 29, y0, kMeterWidth, meterHeight);

    layoutControlRow (contentX, contentWidth, y0, m);

    // For 1300 by 880: y0 is 64, this row starts at 190, the chain bar at 830, and the panels get
    // 628 px of height.
    const auto rowY = y0 + kControlRowHeight + m;
    layoutModuleRow (contentX, contentWidth, rowY, chainArea.getY() - rowY - m, m);
}

void QuorvAudioProcessorEditor::layoutHeader (bool large)
{
    const auto w = getWidth();
    headerArea = { kHeaderTop, kHeaderTop, w - 20, kHeaderHeight };

    auto x = 22;
    LayoutRun run (std::max (w - 44, 0));

    titleArea = { x, kHeaderTop, run.take (large ? 150 : 140), kHeaderHeight };
    x += titleArea.getWidth();

    const auto beforeRate = run.remaining();
    const auto rateWidth = run.take (52);
    // Right-aligned: taken from the run now, so the centred cluster cannot use this space, but
    // placed at its far end.
    sampleRateArea = { x + beforeRate - rateWidth, kHeaderTop, rateWidth, kHeaderHeight };
    run.take (large ? 16 : 8);

    const auto left = run.remaining();
    // The preset field absorbs the slack: 520 px left gives 203. Under 467 it stays at 150 and the
    // cluster is cut to what is left.
    const auto presetWidth = std::clamp (left - kClusterFixedWidth, kMinPresetWidth, kMaxPresetWidth);
    const auto clusterWidth = std::min (presetWidth + kClusterFixedWidth, left);
    auto cx = x + (left - clusterWidth) / 2;
    LayoutRun cluster (clusterWidth);

    const auto place = [&] (juce::Component& c, int width)
    {
        const auto taken = cluster.take (width);
        c.setBounds (cx, kClusterTop, taken, kClusterHeight);
        cx += taken;
    };

    const auto space = [&] (int width)
    {
        const auto taken = cluster.take (width);
        cx += taken;
        return taken;
    };

    place (previousPresetButton, 28);
    space (4);
    place (presetField, presetWidth);
    space (4);
    place (nextPresetButton, 28);
    space (4);
    place (savePresetButton, 54);

    const auto dividerStart = cx;
    const auto dividerGap = space (33);
    // Centres the 1 px line in its gap: 33 px puts it 16 px in.
    dividerArea = { dividerStart + (dividerGap - 1) / 2, 21, 1, 22 };

    place (slotAButton, 36);
    space (2);
    place (slotBButton, 36);
    space (4);
    place (copySlotButton, 84);
}

void QuorvAudioProcessorEditor::layoutControlRow (int contentX, int contentWidth, int y0, int m)
{
    const auto buttonWidth = (int) std::ceil (std::max (bypassButton.getCaptionWidth(), deltaButton.getCaptionWidth()));
    wideLayout = contentWidth >= kWideContent;
    // Outside the wide layout, the width left after the fixed parts is divided by 11: 550 px gives
    // 50, less than 484 stays at 44.
    layoutKnobSize = wideLayout ? kMaxKnob
                                : std::clamp ((contentWidth - (2 * m + 56) - buttonWidth - utilityBar.getPreferredWidth (false, 0)) / 11,
                                              kMinKnob, kMaxKnob);

    // Sizes are set before setBounds, which can lay the bar out at once and would otherwise use
    // the old ones.
    utilityBar.wide = wideLayout;
    utilityBar.knobWidth = layoutKnobSize;
    macroBar.knobSize = layoutKnobSize;

    const auto utilityWidth = std::min (utilityBar.getPreferredWidth (wideLayout, layoutKnobSize), contentWidth);
    utilityBar.setBounds (contentX, y0, utilityWidth, kControlRowHeight);
    LayoutRun run (contentWidth - utilityWidth);

    const auto macroX = contentX + utilityWidth + run.take (m);
    const auto beforeMaster = run.remaining();
    // The 32 covers 12 px of padding on both sides and the 8 px before the buttons in
    // layoutMasterSection.
    const auto masterWidth = run.take (buttonWidth + (wideLayout ? 60 : 32) + 3 * layoutKnobSize);
    masterArea = { macroX + beforeMaster - masterWidth, y0, masterWidth, kControlRowHeight };

    run.take (m);
    macroBar.setBounds (macroX, y0, run.remaining(), kControlRowHeight);

    layoutMasterSection (buttonWidth);
}

void QuorvAudioProcessorEditor::layoutMasterSection (int buttonWidth)
{
    auto colX = masterArea.getX() + 12;
    const auto colY = masterArea.getY() + 30;
    LayoutRun run (std::max (masterArea.getWidth() - 24, 0));

    // The dial grows past 42 px by up to 5 px a side on larger knobs.
    const auto off = std::clamp ((layoutKnobSize - kMasterDial) / 2, 0, 5);
    // Knob size 44 gives off 1 and a dial of 44; size 56 gives 7, limited to 5, and a dial of 52.
    const auto dial = kMasterDial + 2 * off;

    for (int i = 0; i < 3; ++i)
    {
        auto* slider = masterSlider (i);
        const auto colW = run.take (layoutKnobSize);
        masterColumns[(size_t) i] = { colX, colY, colW, kMasterColumnHeight };
        slider->getProperties().set (ComponentKeys::glassDial, kMasterDial);
        // Subtracting off on both axes keeps the dial's centre in place as it grows.
        slider->setBounds (colX + colW / 2 - kMasterDial / 2 - off, colY + 3 - off, dial, dial);
        colX += colW;
    }

    const auto bx = colX + run.take (8);
    const auto bw = std::max (buttonWidth, 0);
    deltaButton.setBounds (bx, colY + 3, bw, 24);
    bypassButton.setBounds (bx, colY + 33, bw, 24);
}

void QuorvAudioProcessorEditor::layoutModuleRow (int contentX, int contentWidth, int rowY, int rowHeight, int m)
{
    laidOutOrder = decodeRouteFields (processor.moduleRoute.load());
    // Six panels have five gaps. Widths are indexed by module, not by position, so a panel keeps
    // its width when the route order changes.
    const auto widths = moduleColumnWidths (contentWidth - 5 * m);
    auto x = contentX;

    for (const auto module : laidOutOrder)
    {
        const auto width = widths[(size_t) module];
        panelAreas[(size_t) module] = { x, rowY, width, rowHeight };
        getPanel (module).setBounds (panelAreas[(size_t) module]);
        x += width + m;
    }
}

juce::Slider* QuorvAudioProcessorEditor::masterSlider (int column)
{
    juce::Slider* const sliders[] = { &inputTrimSlider, &outputTrimSlider, &mixSlider };
    return sliders[juce::jlimit (0, 2, column)];
}

ModuleTile& QuorvAudioProcessorEditor::getPanel (int module) noexcept
{
    // Must follow the module indices, as panelAreas and the widths use the same numbering.
    ModuleTile* const panels[] = { &saturationPanel, &eqPanel, &filterPanel, &dynamicsPanel, &delayPanel, &reverbPanel };
    return *panels[juce::jlimit (0, kNumModules - 1, module)];
}

juce::Rectangle<int> QuorvAudioProcessorEditor::getPanelArea (int module) const
{
    return panelAreas[(size_t) juce::jlimit (0, kNumModules - 1, module)];
}
