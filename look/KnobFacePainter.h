#pragma once

#include "look/ValueAndUnit.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

// Knob angles are radians, 0 pointing up and growing clockwise; proportion 0..1 spans
// -135 to +135 degrees.
float knobAngleFor (float proportion) noexcept;

struct KnobMetrics
{
    float size = 0.0f;       // the smaller side of the face's bounds
    float trackWidth = 0.0f;
    float radius = 0.0f;     // of the track's centre line
    float capRadius = 0.0f;
    bool large = false;      // size of at least 60 px
};

KnobMetrics knobMetricsFor (float size) noexcept;

struct KnobFaceState
{
    bool off = false;     // owning module off or control disabled: drawn grey
    bool hovered = false; // mouse over or dragging
    float neutral = 0.0f; // proportion at which the value arc starts
};

// One macro's range on a knob, as proportions of the parameter's range (either order).
struct ModulationArc
{
    juce::Colour colour;
    float from = 0.0f;
    float to = 0.0f;
    float current = -1.0f; // the modulated value's proportion; negative for no dot
};

// Fonts for the dial's interior and the soft cap shadows, one image per size key; owned by
// the look-and-feel and never evicted.
struct KnobPaintCache
{
    KnobPaintCache();

    juce::Font valueFont; // value inside large knobs
    juce::Font unitFont;  // unit inside large knobs
    juce::Font badgeFont; // the +N macro badge
    std::map<int, juce::Image> shadows;
};

// Draws text as one line on baselineY, its bounding box centred on centreX, in the current colour.
void drawCentredGlyphs (juce::Graphics& g, const juce::Font& font, const juce::String& text, float centreX,
                        float baselineY);

// Maps p onto start..end so that neutral lands in the middle.
float proportionToArc (float p, float neutral, float start, float end) noexcept;

void drawKnobFace (KnobPaintCache& cache, juce::Graphics& g, juce::Rectangle<float> bounds, float value,
                   const juce::Colour ramp[3], KnobFaceState state, const ValueAndUnit& readout,
                   const std::vector<ModulationArc>& arcs);

int knobShadowKey (const KnobMetrics& metrics) noexcept;
const juce::Image& getKnobShadowImage (KnobPaintCache& cache, const KnobMetrics& metrics);

void drawValueArc (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, float fromAngle,
                   float toAngle, const juce::Colour ramp[3], KnobFaceState state);

// Only the first two arcs are drawn; drawMacroOverflowBadge counts the rest.
void drawModulationArcs (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics,
                         const std::vector<ModulationArc>& arcs, bool off);

void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, KnobFaceState state);

void drawKnobPointer (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, float angle,
                      KnobFaceState state);

void drawKnobInnerReadout (KnobPaintCache& cache, juce::Graphics& g, juce::Point<float> centre,
                           const KnobMetrics& metrics, const ValueAndUnit& readout, KnobFaceState state);

void drawMacroOverflowBadge (juce::Graphics& g, juce::Point<float> centre, const KnobMetrics& metrics, int arcCount,
                             bool off, const juce::Font& font);
