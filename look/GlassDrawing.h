#pragma once

// The whole glass drawing kit: stateless paint helpers taking the graphics context first.
#include "look/GlassChips.h"
#include "look/GlassGlow.h"
#include "look/GlassPanels.h"
#include "look/GlassSegments.h"
#include "look/GlassSliderMeter.h"
#include "look/GlassText.h"
