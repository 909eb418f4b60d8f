#pragma once

#include "editor/RouteChipGeometry.h"
#include "engine/ModuleIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// How hot a module's output runs, 0..15, from its peak (linear, 1 = 0 dBFS): 0 below
// 0.708 (about -3 dBFS), rising 5 steps a dB to 15 at 0 dBFS and above.
int moduleHeatLevel (float peak) noexcept;

// The chain bar: the six modules as chips in processing order. Dragging a chip reorders the
// chain, its power dot switches the module, its "S" box (or an alt-click) solos it, and a red
// dot shows how hot its output runs. It knows nothing of the processor: its owner fills in
// the callbacks, and an empty one is skipped (or reads as no solo, no heat, switched on).
class RouteBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    RouteBar() = default;
    ~RouteBar() override;

    // Called after every step of a drag with the new order.
    std::function<void (const ModuleOrder&)> onOrderChanged;
    std::function<void (int module)> onSoloModule;
    std::function<int()> getSoloedModule;             // -1 for none
    std::function<float (int module)> getModuleLevel; // output peak, linear
    std::function<void (int module)> onToggleModule;
    std::function<bool (int module)> isModuleOn;

    // Stores the order and repaints when any entry differs.
    void setOrder (const ModuleOrder& newOrder);
    const ModuleOrder& getOrder() const noexcept { return order; }

    // The position of the chip being dragged, -1 when none; an owner pushes no new order
    // while it is 0 or more.
    int getDragIndex() const noexcept { return dragIndex; }

    // Polls solo, switches and levels; repaints only when what is shown changed.
    void refresh();

    RouteChipBounds getChipBounds() const;
    int chipIndexAt (float x) const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    bool moduleShownOn (int module) const;
    juce::Rectangle<float> draggedChipBounds (juce::Rectangle<float> chip) const;
    void paintCaptionAndHint (juce::Graphics& g, const RouteChipBounds& chips);

    ModuleOrder order { 5, 4, 1, 2, 0, 3 };
    int dragIndex = -1;
    float dragX = 0.0f;
    int lastSolo = -1;
    juce::uint32 lastHeat = 0;   // heat of module m in bits 4m..4m+3
    juce::uint32 lastOnMask = 0; // bit m set while module m is on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RouteBar)
};
