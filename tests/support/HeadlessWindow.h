#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A top-level component on a window peer that needs no display. The framework routes mouse
// events from it to the component under the pointer as in a real window (hover, drags,
// double-clicks), and every repaint that reaches the window is counted.
class HeadlessWindow : public juce::Component
{
public:
    HeadlessWindow (int width, int height);
    ~HeadlessWindow() override;

    // Puts content into the window at bounds (window coordinates).
    void show (juce::Component& content, juce::Rectangle<int> bounds);

    // Pointer actions at window coordinates; keys are keyboard modifiers held meanwhile.
    void moveTo (juce::Point<float> p);
    void press (juce::Point<float> p, juce::ModifierKeys keys = {});
    void dragTo (juce::Point<float> p, juce::ModifierKeys keys = {});
    void release (juce::Point<float> p);

    // A press and release far enough in time from any other to count as a single click.
    void click (juce::Point<float> p, juce::ModifierKeys keys = {});
    void doubleClick (juce::Point<float> p);

    // Repaint requests that reached the window since the last reset.
    int repaints() const noexcept;
    void resetRepaints() noexcept;

    juce::ComponentPeer* createNewPeer (int styles, void* nativeWindow) override;

private:
    void send (juce::Point<float> p, juce::ModifierKeys mods, juce::int64 stepMs);

    class Peer;
    Peer* peer = nullptr;
};
