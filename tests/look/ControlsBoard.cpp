/*
 * Builds the list of cells that shows each control in its various states. A cell holds a caption
 * and a closure. When the cell is drawn, the closure calls a maker, which puts the processor's
 * parameters where the state needs them and builds a new control; the closure then sizes it,
 * applies the pointer state and paints it centred in the cell. The cells share one processor, so
 * parameter values and macro mappings left by one cell are still there for the next. For that
 * reason a maker sets the parameters its control depends on before building it.
 */
#include "BoardItem.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/EdgeMeter.h"
#include "look/FineDragSlider.h"
#include "look/Knob.h"
#include "look/LitButton.h"
#include "look/LitSwitch.h"
#include "look/Palette.h"
#include "look/PillSelector.h"
#include "look/SegmentControl.h"
#include "look/SweepModePills.h"

#include "support/HeadlessWindow.h"

#include <cmath>
#include <memory>

namespace
{
    // What the pointer does while the control is painted. The first value needs no window; the
    // other two put the control in one, so that the hover or press reaches it as a mouse event.
    enum class Pointer
    {
        away,
        over,
        down
    };

    using MakeControl = std::function<std::unique_ptr<juce::Component> (QuorvAudioProcessor&)>;

    // Takes the value in the parameter's own units, such as -6 for "dyn.threshold", and converts
    // it, because the host call expects 0 to 1. The id must be one the processor has, since the
    // pointer is used at once.
    void setParameter (QuorvAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A control of the given size centred in the cell. A hovered or pressed control sits in a
    // window while the pointer rests on `spot` (its centre when not given), as in the editor.
    BoardItem control (QuorvAudioProcessor& processor, const juce::String& label, juce::Point<int> size, MakeControl make,
                       Pointer pointer = Pointer::away, juce::Point<float> spot = { -1.0f, -1.0f })
    {
        // The processor is captured by reference and must outlive the item; the rest is copied,
        // because the closure runs after this function has returned. The control is built anew on
        // each draw, so no hover or press carries over from an earlier one.
        return { label, [&processor, size, make, pointer, spot] (juce::Graphics& g, juce::Rectangle<float> cell)
                 {
                     // Declared before the window, so it is destroyed after it: the window never
                     // holds a control that is already gone.
                     auto component = make (processor);
                     std::unique_ptr<HeadlessWindow> window;

                     if (pointer == Pointer::away)
                     {
                         component->setSize (size.x, size.y);
                     }
                     else
                     {
                         // A negative x stands for "no spot given". A 110 x 30 button then gets
                         // the pointer at (55, 15).
                         const auto at = spot.x < 0.0f ? juce::Point<float> ((float) size.x, (float) size.y) * 0.5f : spot;
                         window = std::make_unique<HeadlessWindow> (size.x, size.y);
                         window->show (*component, { 0, 0, size.x, size.y });
                         // No release follows a press, so the control is painted while it is still
                         // held down.
                         pointer == Pointer::down ? window->press (at) : window->moveTo (at);
                     }

                     // Restores the origin when the closure ends, so the shift below does not move
                     // whatever is drawn next on the same context.
                     juce::Graphics::ScopedSaveState saved (g);
                     // The centre is cut to whole pixels, which keeps the control's edges on the
                     // pixel grid. In a 120 x 120 cell at the origin, a 90 x 100 knob starts at
                     // (15, 10).
                     g.setOrigin (juce::Rectangle<int> (size.x, size.y).withCentre (cell.getCentre().toInt()).getTopLeft());
                     // Paints the children too, which the edge meter needs because it sits inside
                     // a wrapper. The false keeps the component's own alpha in effect.
                     component->paintEntireComponent (g, false);
                 } };
    }

    // A knob on a parameter at `value`, with macro 1 at `macro`; the default ENERGY macro
    // moves "sat.drive", "sat.color", "dyn.threshold" and a few more.
    MakeControl knob (const juce::String& id, const juce::String& label, float value, float macro, int layout,
                      bool bipolar = false, std::function<void (Knob&)> adjust = {})
    {
        // Captures by value, since the maker is called long after the arguments of knob() have
        // gone.
        return [=] (QuorvAudioProcessor& processor)
        {
            // Both parameters are written on each draw, even when macro is 0. The "knob modulated"
            // cell leaves macro 1 at 0.6, and without the reset a cell drawn after it would look
            // modulated too.
            setParameter (processor, id, value);
            setParameter (processor, "macro.1", macro);

            auto k = std::make_unique<Knob> (processor.parameters, id, label, Palette::accent, bipolar, layout, label);

            // An empty std::function compares equal to nullptr, and calling one would throw.
            if (adjust != nullptr)
                adjust (*k);

            // Called by hand because the knob is painted right after it is built, with no wait for
            // a timer tick. It comes last, so that it sees the parameters and whatever adjust
            // changed.
            k->timerCallback();
            return std::unique_ptr<juce::Component> (std::move (k));
        };
    }

    // Needs nothing from the processor: the state is given directly by `on`, and adjust can then
    // disable the button or change its look.
    MakeControl litButton (const juce::String& caption, int style, bool on, std::function<void (LitButton&)> adjust = {})
    {
        return [=] (QuorvAudioProcessor&)
        {
            auto b = std::make_unique<LitButton> (caption, style);
            // Set without a notification, so that no click handler or listener runs for a button
            // that is just being drawn.
            b->setToggleState (on, juce::dontSendNotification);

            if (adjust != nullptr)
                adjust (*b);

            return std::unique_ptr<juce::Component> (std::move (b));
        };
    }

    // The switch gets no state of its own here. The parameter is turned on first, and the switch
    // is then built on that parameter.
    MakeControl autoGainSwitch()
    {
        return [] (QuorvAudioProcessor& processor)
        {
            setParameter (processor, "dyn.autoGain", 1.0f);
            return std::unique_ptr<juce::Component> (std::make_unique<LitSwitch> (processor.parameters, "dyn.autoGain", "Auto gain", ""));
        };
    }

    MakeControl linearSlider()
    {
        return [] (QuorvAudioProcessor&)
        {
            auto s = std::make_unique<FineDragSlider>();
            s->setSliderStyle (juce::Slider::LinearHorizontal);
            s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // The range goes in before the value, because a slider clamps its value to the range
            // it has at that moment. Here 4 lies at (4 + 12) / 24, two thirds of the way along.
            s->setRange (-12.0, 12.0);
            s->setValue (4.0, juce::dontSendNotification);
            return std::unique_ptr<juce::Component> (std::move (s));
        };
    }

    // `selected` is an index into the two labels: 0 is "Pre" and 1 is "Post".
    MakeControl segments (int selected, bool enabled)
    {
        return [=] (QuorvAudioProcessor&)
        {
            auto s = std::make_unique<SegmentControl>();
            s->labels = { "Pre", "Post" };
            s->selected = selected;
            s->setEnabled (enabled);
            return std::unique_ptr<juce::Component> (std::move (s));
        };
    }

    // "dyn.mode" at Drum, moved by macro 2 (when above 0) toward Vocal.
    MakeControl modePills (float macro, bool enabled)
    {
        return [=] (QuorvAudioProcessor& processor)
        {
            setParameter (processor, "dyn.mode", 0.0f);
            setParameter (processor, "macro.2", macro);

            // The macro index counts from 0, so 1 goes with "macro.2". The mapping stays on the
            // shared processor after the cell is drawn; without the check, each further draw of a
            // pill selector would add it again.
            if (processor.getNumMacroMappings (1) == 0)
                processor.addMacroMapping (1, "dyn.mode");

            auto p = std::make_unique<PillSelector> (processor.parameters, "dyn.mode",
                                                     juce::StringArray { "Drum", "Glue", "Vocal", "Multi" }, "Mode");
            p->setEnabled (enabled);
            // Brings the pills up to date by hand after the parameters, the mapping and the
            // enabled state are set, since painting follows at once.
            p->refresh();
            return std::unique_ptr<juce::Component> (std::move (p));
        };
    }

    // `mode` is the position in the list of names, counted from 0: 5 stands for "SEM" and 2 for
    // "Ladder".
    MakeControl filterModes (float mode, bool enabled)
    {
        return [=] (QuorvAudioProcessor& processor)
        {
            setParameter (processor, "flt.mode", mode);
            auto p = std::make_unique<SweepModePills> (processor.parameters, "flt.mode",
                                                       juce::StringArray { "Clean", "DJ", "Ladder", "SVF", "MS-20", "SEM", "Comb" },
                                                       "Filter mode");
            p->setEnabled (enabled);
            return std::unique_ptr<juce::Component> (std::move (p));
        };
    }

    // A meter on its own analyser, fed with a block of a sine at `amplitude` and a single
    // sample at `peak`. The analyser lives as long as the meter.
    MakeControl edgeMeter (float amplitude, float peak)
    {
        // Lets the meter and its source travel as one component, so control() can own, size and
        // paint them like any other control.
        struct MeterWithSource : juce::Component
        {
            MeterWithSource() { addAndMakeVisible (meter); }
            void resized() override { meter.setBounds (getLocalBounds()); }

            // Must stay above the meter, which is built with a reference to it: members are built
            // in this order and destroyed in reverse.
            LevelAnalyser analyser;
            EdgeMeter meter { analyser, "OUT" };
        };

        return [=] (QuorvAudioProcessor&)
        {
            auto m = std::make_unique<MeterWithSource>();
            m->analyser.prepare (48000.0);

            // Half a second at 48 kHz, which gives the level reading time to build up before it is
            // taken.
            std::vector<float> left (24000), right (24000);

            for (size_t i = 0; i < left.size(); ++i)
            {
                // A step of 0.05 radians a sample is about 382 Hz at 48 kHz. The right channel is
                // quieter, so the two bars differ in height.
                left[i] = amplitude * std::sin (0.05f * (float) i);
                right[i] = 0.7f * left[i];
            }

            // Placed last, so the peak has no time to decay before the meter reads it, and in the
            // left channel alone, as the right one is already filled. A peak of 1.3 is above full
            // scale and lights the over indicator.
            left.back() = peak;
            m->analyser.process (left.data(), right.data(), (int) left.size());
            // Must follow process(), as this is where the meter takes its readings from the
            // analyser.
            m->meter.refresh();
            return std::unique_ptr<juce::Component> (std::move (m));
        };
    }
}

// No control is built and no parameter is touched here; that waits until a cell's draw is called.
// The processor must therefore live as long as the returned items.
std::vector<BoardItem> controlItems (QuorvAudioProcessor& proc)
{
    const juce::Point<int> knobSize { 90, 100 };
    const juce::Point<float> dial { 45.0f, 43.5f }; // the dial's centre in a 90 x 100 knob, readout inside
    const auto greyed = [] (Knob& k) { k.setGreyedOut (true); };
    // Takes the base component, so the same lambda serves knobs and buttons. Greying is a separate
    // state that belongs to the knob and leaves it enabled.
    const auto disabled = [] (juce::Component& c) { c.setEnabled (false); };
    const auto silver = [] (LitButton& b) { b.setSilver (true); };

    return {
        control (proc, "knob, readout inside", knobSize, knob ("sat.drive", "Drive", 0.35f, 0.0f, 0)),
        control (proc, "knob hovered", knobSize, knob ("sat.drive", "Drive", 0.35f, 0.0f, 0), Pointer::over, dial),
        control (proc, "knob dragged", knobSize, knob ("sat.drive", "Drive", 0.35f, 0.0f, 0), Pointer::down, dial),
        control (proc, "knob, module off", knobSize, knob ("sat.drive", "Drive", 0.35f, 0.0f, 0, false, greyed)),
        control (proc, "knob disabled", knobSize, knob ("sat.drive", "Drive", 0.35f, 0.0f, 0, false, disabled)),
        control (proc, "knob modulated", knobSize, knob ("sat.drive", "Drive", 0.2f, 0.6f, 0)),
        control (proc, "readout below: Fdbk", { 80, 100 }, knob ("dly.feedback", "Fdbk", 0.45f, 0.0f, 1)),
        control (proc, "readout below, modulated", { 80, 100 }, knob ("dyn.threshold", "Thr", -6.0f, 0.6f, 1)),
        control (proc, "modulated, module off", { 80, 100 }, knob ("dyn.threshold", "Thr", -6.0f, 0.6f, 1, false, greyed)),
        control (proc, "bipolar, modulated", knobSize, knob ("sat.color", "Color", -0.3f, 0.6f, 0, true)),
        control (proc, "bipolar at neutral", knobSize, knob ("sat.color", "Color", 0.0f, 0.0f, 0, true)),
        control (proc, "small, no caption", { 44, 50 }, knob ("main.outGain", "Out", 3.0f, 0.0f, 1, false, [] (Knob& k) { k.setShowLabel (false); })),
        control (proc, "fine-drag slider", { 160, 30 }, linearSlider()),
        control (proc, "fine-drag slider hovered", { 160, 30 }, linearSlider(), Pointer::over, { 100.0f, 15.0f }),
        control (proc, "lit button off", { 110, 30 }, litButton ("Delta", LitButton::captionStyle, false)),
        control (proc, "lit button on", { 110, 30 }, litButton ("Delta", LitButton::captionStyle, true)),
        control (proc, "lit button hovered", { 110, 30 }, litButton ("Delta", LitButton::captionStyle, false), Pointer::over),
        control (proc, "lit button pressed", { 110, 30 }, litButton ("Delta", LitButton::captionStyle, true), Pointer::down),
        control (proc, "lit button disabled, on", { 110, 30 }, litButton ("Delta", LitButton::captionStyle, true, disabled)),
        control (proc, "lit button silver, on", { 110, 30 }, litButton ("Bypass", LitButton::captionStyle, true, silver)),
        control (proc, "power dot off", { 30, 20 }, litButton ("", LitButton::powerDotStyle, false)),
        control (proc, "power dot on", { 30, 20 }, litButton ("", LitButton::powerDotStyle, true)),
        control (proc, "power dot hovered", { 30, 20 }, litButton ("", LitButton::powerDotStyle, false), Pointer::over),
        control (proc, "power dot disabled, on", { 30, 20 }, litButton ("", LitButton::powerDotStyle, true, disabled)),
        control (proc, "lit switch: dyn.autoGain on", { 120, 30 }, autoGainSwitch()),
        control (proc, "segment control", { 120, 28 }, segments (1, true)),
        control (proc, "segment control disabled", { 120, 28 }, segments (0, false)),
        control (proc, "pill selector", { 200, 28 }, modePills (0.0f, true)),
        control (proc, "pill selector, macro mark", { 200, 28 }, modePills (0.6f, true)),
        control (proc, "pill selector disabled", { 200, 28 }, modePills (0.6f, false)),
        control (proc, "sweep mode pills", { 200, 60 }, filterModes (5.0f, true)),
        control (proc, "sweep mode pills disabled", { 200, 60 }, filterModes (2.0f, false)),
        control (proc, "edge meter, silence", { 40, 100 }, edgeMeter (0.0f, 0.0f)),
        control (proc, "edge meter with signal", { 40, 100 }, edgeMeter (0.25f, 0.3f)),
        control (proc, "edge meter, over", { 40, 100 }, edgeMeter (0.8f, 1.3f)),
    };
}
