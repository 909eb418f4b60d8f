/*
 * Drives a component tree with synthetic mouse input through a peer that keeps bounds and a
 * repaint count instead of a native window. Constructing the window puts it on the desktop, which
 * makes the framework call createNewPeer and so fills the peer pointer the other methods use. The
 * pointer actions all end in send, which passes position, modifiers and a time from one shared
 * artificial clock to the peer. The framework works out presses, drags and releases from how the
 * modifiers change between events.
 */
#include "support/HeadlessWindow.h"

namespace
{
    // One clock for every window of the process, so that clicks of two tests never make a double-click.
    juce::int64 nextEventTime (juce::int64 stepMs)
    {
        // Read from the system once, then advanced by the steps alone, so the spacing of events
        // doesn't depend on how fast a test runs.
        static juce::int64 clock = juce::Time::currentTimeMillis();
        clock += stepMs;
        return clock;
    }

    // Short enough for a double-click: doubleClick's two button-downs are three steps, 60 ms,
    // apart.
    constexpr juce::int64 kEventStepMs = 20;
    constexpr juce::int64 kApartMs = 2000; // beyond the double-click interval
}

class HeadlessWindow::Peer : public juce::ComponentPeer
{
public:
    Peer (juce::Component& owner, int styles) : ComponentPeer (owner, styles) {}

    using ComponentPeer::globalToLocal;
    using ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Adds the window's position, and globalToLocal subtracts it, so the two stay inverse wherever
    // the window is placed.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    // The point is relative to the window, so the position is dropped first: a 100 x 50 window at
    // (30, 40) contains (0, 0) to (99, 49).
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    // Counts requests, not areas: two requests for the same rectangle add 2. Nothing is painted in
    // response.
    void repaint (const juce::Rectangle<int>&) override { ++repaintRequests; }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    juce::Rectangle<int> bounds;
    int repaintRequests = 0;
};

HeadlessWindow::HeadlessWindow (int width, int height)
{
    setSize (width, height);
    setVisible (true);
    // Creates the peer through createNewPeer. Until this returns, peer may be null, and send and
    // repaints dereference it without a check.
    addToDesktop (0);
}

HeadlessWindow::~HeadlessWindow()
{
    // The pointer leaves, so that nothing stays hovered for the next window.
    send ({ -10.0f, -10.0f }, {}, kEventStepMs);
    // Deletes the peer, so the leaving event above has to be sent first.
    removeFromDesktop();
}

juce::ComponentPeer* HeadlessWindow::createNewPeer (int styles, void*)
{
    // A non-owning pointer is kept for send and the repaint count; the framework owns the peer it
    // is handed.
    peer = new Peer (*this, styles);
    return peer;
}

void HeadlessWindow::show (juce::Component& content, juce::Rectangle<int> bounds)
{
    content.setBounds (bounds);
    // The window doesn't take ownership of content; the caller keeps it alive for as long as it is
    // used here.
    addAndMakeVisible (content);
}

void HeadlessWindow::send (juce::Point<float> p, juce::ModifierKeys mods, juce::int64 stepMs)
{
    // As a platform layer does: events take their keyboard modifiers from here.
    juce::ModifierKeys::currentModifiers = mods;
    // The left button travels in mods as well: a flag that appears is a press, one that stays is a
    // drag, and one that disappears is a release.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            nextEventTime (stepMs));
}

void HeadlessWindow::moveTo (juce::Point<float> p)
{
    send (p, {}, kEventStepMs);
}

void HeadlessWindow::press (juce::Point<float> p, juce::ModifierKeys keys)
{
    // Moves there with no button first, so the component under p is hovered before the button goes
    // down.
    send (p, {}, kEventStepMs);
    send (p, keys.withFlags (juce::ModifierKeys::leftButtonModifier), kEventStepMs);
}

void HeadlessWindow::dragTo (juce::Point<float> p, juce::ModifierKeys keys)
{
    // The button flag is repeated because an event without it would count as a release. Keys held
    // since press must be passed again too, as each event replaces the modifiers.
    send (p, keys.withFlags (juce::ModifierKeys::leftButtonModifier), kEventStepMs);
}

void HeadlessWindow::release (juce::Point<float> p)
{
    // Empty modifiers lift the button and any keyboard keys in the same event.
    send (p, {}, kEventStepMs);
}

void HeadlessWindow::click (juce::Point<float> p, juce::ModifierKeys keys)
{
    // The gap before separates this press from earlier ones, and the gap after does the same for
    // whatever press comes next, even one made without click.
    send (p, {}, kApartMs);
    press (p, keys);
    release (p);
    send (p, {}, kApartMs);
}

void HeadlessWindow::doubleClick (juce::Point<float> p)
{
    send (p, {}, kApartMs);

    for (int i = 0; i < 2; ++i)
    {
        press (p);
        release (p);
    }

    send (p, {}, kApartMs);
}

int HeadlessWindow::repaints() const noexcept
{
    return peer->repaintRequests;
}

void HeadlessWindow::resetRepaints() noexcept
{
    peer->repaintRequests = 0;
}
