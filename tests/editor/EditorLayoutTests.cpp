/*
 * Checks the editor's layout at fixed sizes: module columns, header, bars, master section and
 * panels. The fixture opens a real editor, a test sets its size, and the bounds are compared with
 * worked numbers or with the same formulas written out again. Widths that hang on text are
 * measured from real captions, so the expectations follow the font in use. A column's width
 * belongs to its module and not to its place in the chain, which the reordering test depends on.
 */
#include "EditorFixture.h"

#include "editor/EditorLayout.h"
#include "look/ComponentKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{
    using Rect = juce::Rectangle<int>;

    int captionWidth (const char* caption)
    {
        return (int) LitButton (caption, LitButton::captionStyle).getCaptionWidth();
    }

    // The master section's button column: the wider of "Bypass" and "DELTA".
    int masterButtonWidth() { return std::max (captionWidth ("Bypass"), captionWidth ("DELTA")); }

    // The utility bar's preferred width: the widest toggle caption of each of its columns,
    // then the form's fixed part and four knobs.
    int utilityWidth (bool wide, int knob)
    {
        // A knob of 0 gives the part that does not scale, from which the tests then work out the
        // knob size. With 56 px knobs the wide form adds 200 + 224 = 424 px to its two captions.
        const auto first = std::max ({ captionWidth ("Bass mono"), captionWidth ("Invert L"), captionWidth ("Mute") });
        const auto second = std::max (captionWidth ("DC block"), captionWidth ("Invert R"));
        return first + second + (wide ? 200 : 38) + 4 * knob;
    }

    struct EditorLayoutTest : ::testing::Test, EditorFixture
    {
        void resize (int w, int h) { editor->setSize (w, h); }

        // Indexed by module number, not by place in the chain, so the result can be compared
        // before and after a reorder.
        std::array<int, kNumModules> panelWidths() const
        {
            std::array<int, kNumModules> widths {};

            for (int m = 0; m < kNumModules; ++m)
                widths[(size_t) m] = editor->getPanelArea (m).getWidth();

            return widths;
        }
    };
}

TEST (ModuleColumnWidths, ShareTheTotalWithEveryColumnAtLeastItsMinimum)
{
    using Widths = std::array<int, kNumModules>;
    // The minimums add up to 816, and a smaller total still gets them. 1292 / 6 is 215.33; the
    // running sums 215, 430, 646, 861, 1076 and 1292 are the exact sixths rounded down, so no
    // pixel is lost. For 884 an even share of 147 is below 168, so modules 3 and 4 take 168 and
    // the remaining 548 makes four times 137.
    const struct { int total; Widths widths; } cases[] = {
        { 1292, { 215, 215, 216, 215, 215, 216 } },
        { 884, { 137, 137, 137, 168, 168, 137 } },
        { 700, { 120, 120, 120, 168, 168, 120 } },
        { 816, { 120, 120, 120, 168, 168, 120 } },
        { 0, { 120, 120, 120, 168, 168, 120 } },
        { -50, { 120, 120, 120, 168, 168, 120 } },
        { 1008, { 168, 168, 168, 168, 168, 168 } },
        { 1009, { 168, 168, 168, 168, 168, 169 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (moduleColumnWidths (c.total), c.widths) << c.total;

    // Starts at the sum of the minimums, below which the columns cannot add up to the total. Steps
    // of 7 pass through each remainder of a division by six, so leftover pixels are tested too.
    for (int total = 816; total <= 4000; total += 7)
    {
        const auto widths = moduleColumnWidths (total);
        EXPECT_EQ (std::accumulate (widths.begin(), widths.end(), 0), total);

        for (int m = 0; m < kNumModules; ++m)
            EXPECT_GE (widths[(size_t) m], minimumModuleColumnWidth (m)) << total << " module " << m;
    }
}

TEST (ModuleColumnWidths, SizeClassesAndMinimums)
{
    // Large needs both 1300 px of width and 880 px of height; two rows miss one of them by a
    // single pixel.
    const struct { int w, h; bool large; } sizes[] = {
        { 1440, 940, true }, { 1300, 880, true }, { 1299, 880, false }, { 1300, 879, false }, { 1000, 744, false }, { 3200, 2000, true },
    };

    for (const auto& s : sizes)
        EXPECT_EQ (isLargeLayout (s.w, s.h), s.large) << s.w << " x " << s.h;

    const int minimums[] = { 120, 120, 120, 168, 168, 120 };

    for (int m = 0; m < kNumModules; ++m)
        EXPECT_EQ (minimumModuleColumnWidth (m), minimums[m]);
}

TEST_F (EditorLayoutTest, DefaultSizeIsLargeAndWide)
{
    resize (1440, 940);

    EXPECT_TRUE (editor->isWideLayout());
    EXPECT_EQ (editor->getLayoutKnobSize(), 56);
    EXPECT_EQ (editor->chainArea, Rect (44, 890, 1352, 40));
    EXPECT_EQ (editor->routeBar.getBounds(), editor->chainArea);
    EXPECT_EQ (editor->inputMeter.getBounds(), Rect (5, 64, 34, 856));
    EXPECT_EQ (editor->outputMeter.getBounds(), Rect (1401, 64, 34, 856));

    const auto u = utilityWidth (true, 56);
    EXPECT_EQ (editor->utilityBar.getBounds(), Rect (44, 64, u, 114));

    const auto masterWidth = masterButtonWidth() + 60 + 3 * 56;
    EXPECT_EQ (editor->masterArea, Rect (44 + 1352 - masterWidth, 64, masterWidth, 114));
    EXPECT_EQ (editor->macroBar.getBounds(), Rect (44 + u + 12, 64, 1352 - u - 12 - masterWidth - 12, 114));

    for (int m = 0; m < kNumModules; ++m)
    {
        EXPECT_EQ (editor->getPanelArea (m).getY(), 190);
        EXPECT_EQ (editor->getPanelArea (m).getHeight(), 688);
    }

    // Five margins of 12 px leave 1352 - 60 = 1292 px for the columns, the first case of the table
    // above.
    EXPECT_EQ (panelWidths(), (std::array<int, kNumModules> { 215, 215, 216, 215, 215, 216 }));

    // The default chain runs reverb, delay, EQ, filter, saturation, dynamics from the left.
    EXPECT_EQ (editor->getPanelArea (reverbModule).getX(), 44);
    EXPECT_EQ (editor->getPanelArea (delayModule).getX(), 44 + 216 + 12);
    EXPECT_EQ (editor->getPanelArea (dynamicsModule).getRight(), 44 + 1352);
}

TEST_F (EditorLayoutTest, MinimumSizeIsNeitherLargeNorWide)
{
    resize (1000, 744);

    const auto buttonWidth = masterButtonWidth();
    // Eleven knob widths share the row: four in the utility bar, three in the master section and
    // four left to the macro bar. The 56 is the master section's fixed 32 px plus 24 px for the
    // macro bar. The utility bar is measured with a knob of 0 because its real width depends on
    // the result.
    const auto knob = juce::jlimit (44, 56, (924 - (2 * 8 + 56) - buttonWidth - utilityWidth (false, 0)) / 11);
    EXPECT_FALSE (editor->isWideLayout());
    EXPECT_EQ (editor->getLayoutKnobSize(), knob);

    EXPECT_EQ (editor->chainArea, Rect (38, 694, 924, 40));
    EXPECT_EQ (editor->inputMeter.getBounds(), Rect (1, 62, 34, 662));
    EXPECT_EQ (editor->outputMeter.getBounds(), Rect (965, 62, 34, 662));
    EXPECT_EQ (editor->utilityBar.getBounds(), Rect (38, 62, utilityWidth (false, knob), 114));
    EXPECT_EQ (editor->masterArea.getRight(), 38 + 924);
    EXPECT_EQ (editor->masterArea.getWidth(), buttonWidth + 32 + 3 * knob);

    EXPECT_EQ (editor->getPanelArea (0).getY(), 184);
    EXPECT_EQ (editor->getPanelArea (0).getHeight(), 502);
    EXPECT_EQ (panelWidths(), (std::array<int, kNumModules> { 137, 137, 137, 168, 168, 137 }));
}

TEST_F (EditorLayoutTest, LargeButNotWideTakesTheKnobSizeFromTheNarrowRule)
{
    resize (1300, 880);

    // The window is large, so the margin is 12, but its content is 1300 - 88 = 1212 px wide, under
    // the 1300 that the wide form needs.
    const auto knob = juce::jlimit (44, 56, (1212 - (2 * 12 + 56) - masterButtonWidth() - utilityWidth (false, 0)) / 11);
    EXPECT_FALSE (editor->isWideLayout());
    EXPECT_EQ (editor->getLayoutKnobSize(), knob);
    EXPECT_EQ (editor->chainArea, Rect (44, 830, 1212, 40));
    EXPECT_EQ (editor->getPanelArea (0).getY(), 190);
    EXPECT_EQ (editor->utilityBar.getBounds().getWidth(), utilityWidth (false, knob));
    EXPECT_EQ (editor->masterArea.getWidth(), masterButtonWidth() + 32 + 3 * knob);
}

TEST_F (EditorLayoutTest, HeaderClusterSitsCentredBetweenTitleAndSampleRate)
{
    resize (1440, 940);

    EXPECT_EQ (editor->headerArea, Rect (10, 10, 1420, 44));
    EXPECT_EQ (editor->titleArea, Rect (22, 10, 150, 44));
    EXPECT_EQ (editor->sampleRateArea, Rect (1366, 10, 52, 44));

    // Room for the cluster: 1396 - 150 - 52 - 16 = 1178; the field is 280 wide, the cluster
    // 597, starting at 172 + (1178 - 597) / 2.
    EXPECT_EQ (editor->previousPresetButton.getBounds(), Rect (462, 18, 28, 28));
    // Each x follows from the left neighbour: 462 + 28 + 4 = 494, then 494 + 280 + 4 = 778. The
    // divider has 16 px on both sides, and the slot buttons are 2 px apart.
    EXPECT_EQ (editor->presetField.getBounds(), Rect (494, 18, 280, 28));
    EXPECT_EQ (editor->nextPresetButton.getBounds(), Rect (778, 18, 28, 28));
    EXPECT_EQ (editor->savePresetButton.getBounds(), Rect (810, 18, 54, 28));
    EXPECT_EQ (editor->dividerArea, Rect (880, 21, 1, 22));
    EXPECT_EQ (editor->slotAButton.getBounds(), Rect (897, 18, 36, 28));
    EXPECT_EQ (editor->slotBButton.getBounds(), Rect (935, 18, 36, 28));
    EXPECT_EQ (editor->copySlotButton.getBounds(), Rect (975, 18, 84, 28));

    // At the minimum width the field narrows: 956 - 140 - 52 - 8 = 756 of room, 439 for it.
    resize (1000, 744);
    EXPECT_EQ (editor->titleArea, Rect (22, 10, 140, 44));
    EXPECT_EQ (editor->sampleRateArea, Rect (926, 10, 52, 44));
    // The 439 px on offer exceed the field's 280 px, so it keeps that width and the cluster stays
    // 597 px wide.
    EXPECT_EQ (editor->presetField.getWidth(), 280);
    EXPECT_EQ (editor->previousPresetButton.getX(), 162 + (756 - 597) / 2);
}

TEST_F (EditorLayoutTest, ANarrowHeaderShrinksItsClusterFromTheRight)
{
    // Below the limits only a set size reaches these widths; the cluster's room is W - 244.
    const struct { int w; int copy, b, a; } cases[] = {
        { 711, 84, 36, 36 }, // 467: everything fits with the narrowest field
        { 644, 17, 36, 36 },
        { 620, 0, 33, 36 },
        { 581, 0, 0, 32 },
    };

    // With the field at 150 the cluster needs 467 px. At 644 there are 400, so the copy button
    // loses 67 and keeps 17. At 620 there are 376: the copy button and its 4 px gap give 88 of the
    // missing 91, slot B the last 3. At 581 slot B and its 2 px gap go too, and slot A loses 4.
    for (const auto& c : cases)
    {
        resize (c.w, 700);
        EXPECT_EQ (editor->presetField.getWidth(), 150) << c.w;
        EXPECT_EQ (editor->copySlotButton.getWidth(), c.copy) << c.w;
        EXPECT_EQ (editor->slotBButton.getWidth(), c.b) << c.w;
        EXPECT_EQ (editor->slotAButton.getWidth(), c.a) << c.w;
        EXPECT_EQ (editor->previousPresetButton.getX(), 162) << c.w;
    }
}

TEST_F (EditorLayoutTest, MasterSectionColumnsDialsAndButtons)
{
    resize (1440, 940);

    const auto bw = masterButtonWidth();
    const auto area = editor->masterArea;
    const auto colY = area.getY() + 30;
    juce::Slider* const sliders[] = { &editor->inputTrimSlider, &editor->outputTrimSlider, &editor->mixSlider };

    // A 56 px knob would give a 7 px offset; it stops at 5, so the dials are 52 px.
    for (int i = 0; i < 3; ++i)
    {
        const auto colX = area.getX() + 12 + 56 * i;
        EXPECT_EQ (editor->masterColumns[(size_t) i], Rect (colX, colY, 56, 78)) << i;
        // The slider reaches 5 px past its 42 px dial on each side, which makes 52. Taking the
        // same 5 px off x keeps the dial centred in the column, 28 px in.
        EXPECT_EQ (sliders[i]->getBounds(), Rect (colX + 28 - 21 - 5, colY - 2, 52, 52)) << i;
        EXPECT_EQ ((int) sliders[i]->getProperties()[ComponentKeys::glassDial], 42);
    }

    const auto bx = area.getX() + 12 + 3 * 56 + 8;
    EXPECT_EQ (editor->deltaButton.getBounds(), Rect (bx, colY + 3, bw, 24));
    EXPECT_EQ (editor->bypassButton.getBounds(), Rect (bx, colY + 33, bw, 24));

    // Narrower knobs shrink the offset, down to a bare 42 px dial.
    resize (1000, 744);
    const auto knob = editor->getLayoutKnobSize();
    const auto off = juce::jlimit (0, 5, (knob - 42) / 2);
    EXPECT_EQ (editor->inputTrimSlider.getBounds(),
               Rect (editor->masterArea.getX() + 12 + knob / 2 - 21 - off, editor->masterArea.getY() + 30 + 3 - off,
                     42 + 2 * off, 42 + 2 * off));
}

TEST_F (EditorLayoutTest, PanelsMoveWithTheChainAndKeepTheirWidths)
{
    resize (1000, 744);
    const auto before = panelWidths();
    EXPECT_EQ (editor->getPanelArea (saturationModule).getX(), 38 + 137 + 168 + 137 + 137 + 4 * 8);

    // Calls the route bar's callback directly, in place of a user's change of order. The tick then
    // runs the editor's timer callback before the new places are checked.
    editor->routeBar.onOrderChanged ({ 0, 3, 5, 4, 1, 2 });
    tick();

    EXPECT_EQ (editor->getLaidOutOrder(), (ModuleOrder { 0, 3, 5, 4, 1, 2 }));
    EXPECT_EQ (panelWidths(), before);
    EXPECT_EQ (editor->getPanelArea (saturationModule).getX(), 38);
    EXPECT_EQ (editor->getPanelArea (dynamicsModule).getX(), 38 + 137 + 8);
    EXPECT_EQ (editor->getPanelArea (filterModule).getRight(), 38 + 137 + 168 + 137 + 168 + 137 + 137 + 5 * 8);
}

TEST_F (EditorLayoutTest, TinySizesLayOutWithoutNegativeChildren)
{
    // These sizes are smaller than the fixed margins: at a width of 40 the content comes to 40 - 2
    // x 38 = -36 px, so plain subtraction would give a negative width.
    for (const auto& size : { juce::Point<int> (0, 0), { 40, 30 }, { 120, 90 }, { 300, 200 } })
    {
        resize (size.x, size.y);

        for (auto* child : editor->getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
    }
}

TEST_F (EditorLayoutTest, BarsAndPanelsAreChildrenWithTheirPlacesAtEverySize)
{
    const struct { int w, h; } sizes[] = { { 1440, 940 }, { 1000, 744 }, { 3200, 2000 } };

    for (const auto& s : sizes)
    {
        resize (s.w, s.h);

        const auto large = isLargeLayout (s.w, s.h);
        const auto edge = large ? 10 : 6, gap = large ? 10 : 8, m = large ? 12 : 8;
        const auto contentX = edge + gap + 24;
        const auto cw = s.w - 2 * contentX;
        const auto y0 = 54 + gap;
        // Wide depends on the content's width, not the window's. The knob size depends on wide,
        // and the bar widths on the knob size, so the steps have to come in this order.
        const auto wide = cw >= 1300;
        const auto bw = masterButtonWidth();
        const auto knob = wide ? 56 : juce::jlimit (44, 56, (cw - (2 * m + 56) - bw - utilityWidth (false, 0)) / 11);
        const auto u = utilityWidth (wide, knob);
        const auto masterWidth = bw + (wide ? 60 : 32) + 3 * knob;

        EXPECT_EQ (editor->utilityBar.getBounds(), Rect (contentX, y0, u, 114)) << s.w;
        EXPECT_EQ (editor->utilityBar.wide, wide) << s.w;
        EXPECT_EQ (editor->utilityBar.knobWidth, knob) << s.w;
        EXPECT_EQ (editor->macroBar.getBounds(), Rect (contentX + u + m, y0, cw - u - masterWidth - 2 * m, 114)) << s.w;
        EXPECT_EQ (editor->macroBar.knobSize, knob) << s.w;

        // The narrow form has no correlation meter: the bar was laid out with the form it got.
        EXPECT_EQ (editor->utilityBar.getCorrelationBarArea().isEmpty(), ! wide) << s.w;

        const auto rowY = y0 + 114 + m;
        const auto rowHeight = s.h - 50 - rowY - m;
        const auto widths = moduleColumnWidths (cw - 5 * m);
        auto x = contentX;

        // Walks the default chain from the left: the width is looked up by module, while x runs on
        // by place.
        for (const auto module : ModuleOrder { 5, 4, 1, 2, 0, 3 })
        {
            const Rect expected (x, rowY, widths[(size_t) module], rowHeight);
            EXPECT_EQ (editor->getPanelArea (module), expected) << s.w << " module " << module;

            auto& panel = editor->getPanel (module);
            EXPECT_EQ (panel.getBounds(), expected) << s.w << " module " << module;
            EXPECT_EQ (panel.getModuleIndex(), module);

            x += widths[(size_t) module] + m;
        }

        std::vector<juce::Component*> children { &editor->utilityBar, &editor->macroBar };

        for (int module = 0; module < kNumModules; ++module)
            children.push_back (&editor->getPanel (module));

        for (auto* child : children)
        {
            EXPECT_EQ (child->getParentComponent(), editor.get());
            EXPECT_TRUE (child->isVisible());
            EXPECT_EQ (&child->getLookAndFeel(), &editor->lookAndFeel);
        }
    }
}
