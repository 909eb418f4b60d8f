/*
 * Times the drawing helpers directly, without a component or a processor: a knob face, a meter bar
 * and a font lookup. The two drawing cases paint over the same image again and again, as only the
 * cost matters and not the picture.
 */
#include "look/GlassDrawing.h"
#include "look/KnobFacePainter.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Paint costs of the glass look, per call (no audio: there is no real-time factor here).
namespace
{
    void knobFace (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto size = (float) state.range (0);
        juce::Image image (juce::Image::ARGB, 128, 128, true);
        juce::Graphics g (image);
        // Lives outside the loop, so whatever one call stores is there for the next, as with a
        // knob that is repainted.
        KnobPaintCache cache;
        const auto readout = splitValueAndUnit ("-6.5 dB");
        const std::vector<ModulationArc> arcs { { Palette::amber, 0.3f, 0.7f, 0.55f } };
        auto value = 0.0f;

        for (auto _ : state)
        {
            // Moves the value on every call and wraps to 0 once it has reached 1, about a hundred
            // calls per sweep. The readout text stays the same throughout.
            value = value >= 1.0f ? 0.0f : value + 0.01f;
            drawKnobFace (cache, g, juce::Rectangle<float> (size, size).withCentre ({ 64, 64 }), value, ColourRamps::teal,
                          { false, false, 0.0f }, readout, arcs);
        }

        state.counters["faces/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void meterBar (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::Image image (juce::Image::ARGB, 30, 300, true);
        juce::Graphics g (image);
        const float levels[2] = { 0.7f, 0.6f }, peaks[2] = { 0.8f, 0.75f };

        for (auto _ : state)
            drawMeterBar (g, { 0, 0, 30, 300 }, levels, peaks, false);

        state.counters["bars/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void fontFromStyle (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;

        for (auto _ : state)
            benchmark::DoNotOptimize (getFont (TextStyles::value).getHeight());
    }
}

// Both sizes fit the 128-pixel image: centred on 64, the 96-pixel face spans 16 to 112.
BENCHMARK (knobFace)->ArgName ("size")->Arg (40)->Arg (96);
BENCHMARK (meterBar);
BENCHMARK (fontFromStyle);
