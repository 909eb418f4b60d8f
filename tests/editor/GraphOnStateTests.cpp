// The EQ and filter graphs draw their curve grey while the module is off. These tests look at
// the window as it is on screen: only the areas a poll asks to repaint are drawn anew.

#include "editor/panels/EqPanel.h"
#include "editor/panels/FilterPanel.h"
#include "engine/ModuleIndex.h"
#include "engine/ParameterIds.h"

#include "editor/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;

    const juce::Colour litCurve (0xff9af3e8);
    const juce::Colour greyCurve (0xff2e323b);

    // The picture a window holds: the first poll paints all of it, later polls only the areas
    // they asked to repaint.
    class Screen
    {
    public:
        Screen (juce::Component& c, std::function<void()> pollToUse)
            : component (c), poll (std::move (pollToUse)), recorder (paneltest::recordRepaints (c))
        {
            poll();
            shown = paneltest::renderComponent (component);
        }

        // One editor tick; returns the areas it asked to repaint.
        std::vector<Rect> tick()
        {
            recorder.areas.clear();
            poll();
            const auto fresh = paneltest::renderComponent (component);
            juce::Graphics g (shown);

            for (auto area : recorder.areas)
            {
                if (area == Rect (-1, -1, -1, -1))
                    area = component.getLocalBounds();

                juce::Graphics::ScopedSaveState save (g);
                g.reduceClipRegion (area);
                g.drawImageAt (fresh, 0, 0);
            }

            return recorder.areas;
        }

        juce::Colour at (juce::Point<int> p) const { return probe::at (shown, p.x, p.y); }

    private:
        juce::Component& component;
        std::function<void()> poll;
        paneltest::RepaintRecorder& recorder;
        juce::Image shown;
    };

    bool covers (const std::vector<Rect>& areas, Rect graph)
    {
        return std::any_of (areas.begin(), areas.end(),
                            [graph] (Rect a) { return a == Rect (-1, -1, -1, -1) || a.contains (graph); });
    }

    struct GraphOnStateTest : PanelTest
    {
        GraphOnStateTest()
        {
            eq.setSize (320, 600);
            filter.setSize (320, 560);

            // A raised high shelf lifts its node clear of the curve.
            set (eqBandGainParamId (6), 9.0f);

            for (int i = 0; i < 20; ++i)
                eq.refresh();
        }

        EqPanel eq { processor, processor.parameters };
        FilterPanel filter { processor, processor.filter, processor.parameters };
    };

    struct Graph
    {
        const char* what;
        ModuleTile& panel;
        std::function<void()> refresh;
        Rect curveArea;
        const char* onId;
        juce::Point<int> curvePixel;   // covered by the flat curve's 2 px stroke, clear of nodes and labels
    };

    std::vector<Graph> graphs (GraphOnStateTest& t)
    {
        const auto filterArea = t.filter.getCurveArea();
        const auto x = filterArea.getX() + 40;
        const auto hz = 20.0f * std::pow (1000.0f, 40.0f / (float) filterArea.getWidth());
        const auto y = (int) t.filter.dbToY (FilterPanel::responseAt (t.filter.getShownSnapshot(), hz));

        return {
            { "SCULPT", t.eq, [&t] { t.eq.refresh(); }, t.eq.getCurveArea(), "eq.on", { 70, 173 } },
            { "SWEEP", t.filter, [&t] { t.filter.refresh(); }, filterArea, "flt.on", { x, y } },
        };
    }
}

TEST_F (GraphOnStateTest, TheCurveTurnsGreyOnScreenWhenTheModuleIsSwitchedOffAndLitWhenOn)
{
    filter.refresh();

    for (const auto& graph : graphs (*this))
    {
        ASSERT_FALSE (graph.curveArea.isEmpty()) << graph.what;
        Screen screen (graph.panel, graph.refresh);
        ASSERT_TRUE (probe::near (screen.at (graph.curvePixel), litCurve, 2)) << graph.what;

        const struct { const char* what; float on; } steps[] = { { "off", 0.0f }, { "on", 1.0f }, { "off again", 0.0f } };

        for (const auto& step : steps)
        {
            set (graph.onId, step.on);
            const auto areas = screen.tick();
            EXPECT_TRUE (covers (areas, graph.curveArea)) << graph.what << ", " << step.what;
            EXPECT_TRUE (probe::near (screen.at (graph.curvePixel), step.on > 0.5f ? litCurve : greyCurve, 2))
                << graph.what << ", " << step.what;

            // Nothing changed since: nothing more is drawn.
            EXPECT_FALSE (paneltest::touched (screen.tick(), graph.curveArea)) << graph.what << ", " << step.what;
        }

        set (graph.onId, 1.0f);
    }
}

TEST_F (GraphOnStateTest, TheCurveFollowsTheOnStateOfTheSlotSwitchedTo)
{
    filter.refresh();

    for (const auto& graph : graphs (*this))
    {
        // Slot B holds the same sound with this module off; A has it on.
        set (graph.onId, 0.0f);
        processor.copyStateToOtherSlot();
        set (graph.onId, 1.0f);
        Screen screen (graph.panel, graph.refresh);
        ASSERT_TRUE (probe::near (screen.at (graph.curvePixel), litCurve, 2)) << graph.what;

        const struct { const char* what; int slot; bool on; } steps[] = { { "slot B", 1, false }, { "slot A", 0, true } };

        for (const auto& step : steps)
        {
            processor.selectSlot (step.slot);
            ASSERT_EQ (processor.parameters.getParameter (graph.onId)->getValue() > 0.5f, step.on) << graph.what;

            const auto areas = screen.tick();
            EXPECT_TRUE (covers (areas, graph.curveArea)) << graph.what << ", " << step.what;
            EXPECT_TRUE (probe::near (screen.at (graph.curvePixel), step.on ? litCurve : greyCurve, 2))
                << graph.what << ", " << step.what;
        }
    }
}
