#pragma once

#include "engine/ModuleIndex.h"

#include <array>

// The window's large size class: at least 1300 wide and 880 high.
bool isLargeLayout (int width, int height) noexcept;

// The narrowest column a module's panel gets: 168 px for dynamics and delay, 120 for the rest.
int minimumModuleColumnWidth (int module) noexcept;

// Six column widths by module index that add up to total, each at least its module's minimum;
// when total is too small for that, every column is at its minimum and the sum exceeds total.
std::array<int, kNumModules> moduleColumnWidths (int total) noexcept;

// Lays elements along a run of pixels: each takes what it asks for while room lasts, so
// when room runs out the elements shrink from the last one back.
class LayoutRun
{
public:
    explicit LayoutRun (int room) noexcept : left (room) {}

    int take (int n) noexcept
    {
        const auto taken = n < left ? n : left;
        left -= taken;
        return taken;
    }

    int remaining() const noexcept { return left; }

private:
    int left;
};
