#pragma once

#include <juce_graphics/juce_graphics.h>

// Cell `index` of `count` cells laid out row by row in at most maxColumns columns, 2 px apart
// inside a 2 px margin, an incomplete last row centred. Empty when there are no cells.
juce::Rectangle<float> segmentCellBounds (juce::Rectangle<float> area, int count, int maxColumns, int index);

// The cell whose area grown by 1 px holds p, or -1.
int segmentIndexAt (juce::Rectangle<float> area, int count, int maxColumns, juce::Point<float> p);

// The most columns (up to maxColumns) whose cells still hold 80 % of the widest label.
int segmentColumnsToFit (const juce::StringArray& labels, float width, int maxColumns);

// A dark well of cells; `selected` lifted as a chip with an underline, `marked` (-1 for none) outlined.
void drawSegments (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels, int selected,
                   int maxColumns, int marked, bool active);
