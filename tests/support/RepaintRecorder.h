#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The areas a component (and, through it, its children) asked to repaint, in the
// component's coordinates; works without a window.
struct RepaintLog
{
    void clear() { areas.clear(); }
    bool any() const { return ! areas.empty(); }

    // Every area asked for lies within r.
    bool onlyWithin (juce::Rectangle<int> r) const
    {
        for (const auto& a : areas)
            if (! r.contains (a))
                return false;

        return true;
    }

    bool includes (juce::Rectangle<int> r) const
    {
        for (const auto& a : areas)
            if (a.contains (r))
                return true;

        return false;
    }

    std::vector<juce::Rectangle<int>> areas;
};

// Makes the component visible and logs its repaints into log, which must outlive it.
inline void recordRepaints (juce::Component& component, RepaintLog& log)
{
    struct Recorder : juce::CachedComponentImage
    {
        Recorder (juce::Component& c, RepaintLog& l) : component (c), target (l) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { target.areas.push_back (component.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { target.areas.push_back (area); return true; }
        void releaseResources() override {}

        juce::Component& component;
        RepaintLog& target;
    };

    component.setVisible (true);
    component.setCachedComponentImage (new Recorder (component, log)); // owned by the component
    log.clear();
}
