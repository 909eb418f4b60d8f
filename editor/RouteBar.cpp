/*
 * The bar shows the modules as chips in signal order and turns mouse actions into callbacks to its
 * owner. refresh polls the owner through callbacks for on, solo and level, packs the answers into
 * small values and repaints only if one of them changed. Chip positions are worked out from the
 * current order whenever they are needed, so that painting and hit tests agree. During a drag the
 * order changes at once with each chip passed, and dragIndex tracks the moving module.
 */
#include "editor/RouteBar.h"

#include "editor/RouteChipPainter.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kHeatFloor = 0.708f; // about -3 dBFS
    constexpr float kHeatRangeDb = 3.0f; // from the floor to full heat at 0 dBFS
    constexpr int kMaxHeat = 15;

    constexpr float kHintRightMargin = 12.0f;
    constexpr float kHintClearance = 24.0f; // between the last chip and the hint
    constexpr float kHintPadding = 4.0f;

    const juce::String& hintText()
    {
        static const auto text =
            juce::String::fromUTF8 ("Drag a stage to reorder \xc2\xb7 dot bypasses \xc2\xb7 S solos");
        return text;
    }

    juce::uint32 heatOf (juce::uint32 packed, int module) noexcept
    {
        // Each module has four bits, enough for 0 to kMaxHeat: module 2 uses bits 8 to 11. Six
        // modules fill 24 of the 32 bits.
        return (packed >> (4 * module)) & 0xfu;
    }

    // Takes the module at `from` out and puts it in at `to`; the ones between move one place toward `from`.
    void moveModule (ModuleOrder& order, int from, int to)
    {
        // With the order 0 1 2 3 4 5, moving from 1 to 3 gives 0 2 3 1 4 5, and from 3 to 1 gives
        // 0 3 1 2 4 5. Equal positions change nothing.
        const auto first = order.begin();

        if (from < to)
            std::rotate (first + from, first + from + 1, first + to + 1);
        else
            std::rotate (first + to, first + from, first + from + 1);
    }
}

int moduleHeatLevel (float peak) noexcept
{
    // Also rejects NaN, and keeps the logarithm away from 0.
    if (! (peak >= kHeatFloor))
        return 0;

    // A peak of 0.85 is about -1.41 dB, so the heat is 1.59 / 3 * 15 = 7.9, rounded to 8. Peaks of
    // 1.0 and above give 15, which the limit keeps within four bits.
    const auto db = 20.0f * std::log10 (peak);
    const auto heat = (db + kHeatRangeDb) / kHeatRangeDb * (float) kMaxHeat;
    return juce::roundToInt (juce::jlimit (0.0f, (float) kMaxHeat, heat));
}

RouteBar::~RouteBar() = default;

void RouteBar::setOrder (const ModuleOrder& newOrder)
{
    // The owner may call this on every tick, so an unchanged order must not cause a repaint.
    if (newOrder == order)
        return;

    order = newOrder;
    repaint();
}

void RouteBar::refresh()
{
    const auto solo = getSoloedModule ? getSoloedModule() : -1;

    juce::uint32 onMask = 0;

    if (isModuleOn)
        for (int m = 0; m < kNumModules; ++m)
            onMask |= (isModuleOn (m) ? 1u : 0u) << m;

    if (onMask != lastOnMask)
    {
        lastOnMask = onMask;
        repaint();
    }

    juce::uint32 heat = 0;

    for (int m = 0; m < kNumModules; ++m)
    {
        const auto level = getModuleLevel ? getModuleLevel (m) : 0.0f;
        // Comparing rounded heat levels instead of raw peaks avoids a repaint for level changes
        // too small to show.
        heat |= (juce::uint32) moduleHeatLevel (level) << (4 * m);
    }

    if (solo != lastSolo || heat != lastHeat)
    {
        lastSolo = solo;
        lastHeat = heat;
        repaint();
    }
}

RouteChipBounds RouteBar::getChipBounds() const
{
    return layoutRouteChips (order, (float) getHeight());
}

int RouteBar::chipIndexAt (float x) const
{
    return nearestRouteChip (getChipBounds(), (float) getWidth(), x);
}

void RouteBar::mouseDown (const juce::MouseEvent& event)
{
    const auto pos = event.position;
    const auto p = chipIndexAt (pos.x);
    dragX = pos.x;

    // A negative index means that no chip was hit, which also leaves no drag running.
    if (p < 0)
    {
        dragIndex = p;
        return;
    }

    const auto parts = routeChipParts (getChipBounds()[(size_t) p]);
    const auto module = order[(size_t) p];

    // The power dot wins over alt, so that an alt-click there still switches the module.
    if (parts.powerHitArea.contains (pos))
    {
        if (onToggleModule)
            onToggleModule (module);

        // A press on the dot or the solo box never starts a drag, so moving the mouse afterwards
        // leaves the order alone.
        dragIndex = -1;
        repaint();
        return;
    }

    if (event.mods.isAltDown() || parts.soloBox.contains (pos))
    {
        if (onSoloModule)
            onSoloModule (module);

        dragIndex = -1;
        repaint();
        return;
    }

    dragIndex = p;
}

void RouteBar::mouseDrag (const juce::MouseEvent& event)
{
    dragX = event.position.x;

    if (dragIndex >= 0)
    {
        // Chip widths follow the names, so the targets come from the order as it is now.
        const auto q = chipIndexAt (dragX);

        if (q >= 0 && q != dragIndex)
        {
            // The module moves as soon as another chip is nearest, and the owner is told at each
            // step. dragIndex must follow to the new place, or the next move would pick up a
            // different module.
            moveModule (order, dragIndex, q);
            dragIndex = q;

            if (onOrderChanged)
                onOrderChanged (order);
        }
    }

    // Needed even when the order stays the same, because the dragged chip follows the mouse.
    repaint();
}

void RouteBar::mouseUp (const juce::MouseEvent&)
{
    // There is nothing to commit, as each step was already reported. Clearing the index puts the
    // chip back in its laid-out place.
    dragIndex = -1;
    repaint();
}

bool RouteBar::moduleShownOn (int module) const
{
    return isModuleOn ? isModuleOn (module) : true;
}

juce::Rectangle<float> RouteBar::draggedChipBounds (juce::Rectangle<float> chip) const
{
    // Kept inside the bar; on a bar narrower than the chip its left edge stays at 0.
    const auto half = chip.getWidth() / 2.0f;
    // On a bar 600 wide, a chip of 80 dragged to x 590 has its centre held at 560, so its left
    // edge is at 520.
    const auto centre = std::max (half, std::min (dragX, (float) getWidth() - half));
    return chip.withX (centre - half);
}

void RouteBar::paintCaptionAndHint (juce::Graphics& g, const RouteChipBounds& chips)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::textDim);
    g.setFont (getFont (TextStyles::caption));
    g.drawText ("CHAIN", juce::Rectangle<float> (12.0f, 0.0f, 54.0f, h), juce::Justification::centredLeft, false);

    // Drawn whole or not at all, never cut.
    const auto hintFont = getFont (TextStyles::hint);
    const auto boxWidth = hintFont.getStringWidthFloat (hintText()) + kHintPadding;

    // With the last chip ending at 500 and a box 200 wide, the hint appears from a bar width of
    // 734.
    if (w - 10.0f >= chips.back().getRight() + kHintClearance + boxWidth)
    {
        g.setFont (hintFont);
        g.drawText (hintText(), juce::Rectangle<float> (w - kHintRightMargin - boxWidth, 0.0f, boxWidth, h),
                    juce::Justification::centredRight, false);
    }
}

void RouteBar::paint (juce::Graphics& g)
{
    const auto chips = getChipBounds();
    paintCaptionAndHint (g, chips);

    for (int i = 0; i < kNumModules; ++i)
    {
        const auto m = order[(size_t) i];
        const auto dragged = i == dragIndex;
        const auto soloed = m == lastSolo;
        // While a module is soloed the names of all others are dimmed; with no solo, lastSolo is
        // negative and none is.
        const auto dimmed = lastSolo >= 0 && ! soloed;
        const auto chip = dragged ? draggedChipBounds (chips[(size_t) i]) : chips[(size_t) i];

        RouteChipLook look;
        look.raised = dragged || soloed;
        look.on = moduleShownOn (m);
        look.soloed = soloed;
        look.nameColour = dimmed ? Palette::textDim : (look.raised ? Palette::bright : Palette::text);
        look.heat = (int) heatOf (lastHeat, m);
        drawRouteChip (g, chip, moduleShortName (m), look);

        if (i < kNumModules - 1 && ! dragged)
        {
            // The arrow sits midway between the laid-out places of two neighbours. It is left out
            // after the last chip and after the dragged one, which is drawn away from its place.
            const auto mid = (chips[(size_t) i].getRight() + chips[(size_t) i + 1].getX()) / 2.0f;
            drawRouteArrow (g, mid, chips[(size_t) i].getCentreY());
        }
    }
}
