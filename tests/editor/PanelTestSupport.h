#pragma once

#include "engine/QuorvAudioProcessor.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"
#include "support/TemporaryConfigHome.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace paneltest
{
    // HOME as well as XDG_CONFIG_HOME in a temporary folder while a test runs.
    class TemporaryHome
    {
    public:
        TemporaryHome()
        {
            if (const auto* old = std::getenv ("HOME"))
            {
                previous = old;
                hadPrevious = true;
            }

            ::setenv ("HOME", config.folder.getFullPathName().toRawUTF8(), 1);
        }

        ~TemporaryHome()
        {
            if (hadPrevious)
                ::setenv ("HOME", previous.c_str(), 1);
            else
                ::unsetenv ("HOME");
        }

    private:
        TemporaryConfigHome config;
        std::string previous;
        bool hadPrevious = false;
    };

    // The areas a component asks to repaint, in its own coordinates, caught by its cached image.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.push_back ({ -1, -1, -1, -1 });
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}

        std::vector<juce::Rectangle<int>> areas;
    };

    // Installs a recorder on a component (made visible, as repaints need) and returns it empty.
    inline RepaintRecorder& recordRepaints (juce::Component& component)
    {
        component.setVisible (true);
        auto* recorder = new RepaintRecorder();
        component.setCachedComponentImage (recorder);
        recorder->areas.clear();
        return *recorder;
    }

    // Whether one of the areas is exactly `area`, and whether any overlaps it.
    inline bool repainted (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> area)
    {
        return std::find (areas.begin(), areas.end(), area) != areas.end();
    }

    inline bool touched (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> area)
    {
        return std::any_of (areas.begin(), areas.end(), [area] (auto r) { return r.intersects (area); });
    }

    // The areas one poll of a panel repaints.
    template <typename Panel>
    std::vector<juce::Rectangle<int>> repaintsOfPoll (Panel& panel, RepaintRecorder& recorder)
    {
        recorder.areas.clear();
        panel.refresh();
        return recorder.areas;
    }

    // One step of a repaint table: a parameter set to a value (its own units), and whether
    // the next poll should repaint the view it shows in.
    struct RepaintStep
    {
        const char* what;
        const char* id;
        float value;
        bool redraw;
    };

    inline void setParameter (QuorvAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline float parameterValue (QuorvAudioProcessor& processor, const juce::String& id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // The component with its children, painted as the editor would with the glass look.
    inline juce::Image renderComponent (juce::Component& component, juce::Colour canvas = juce::Colour (0xff000000))
    {
        return probe::render (component.getWidth(), component.getHeight(),
                              [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); }, canvas);
    }

    // Whether the image shows `text` in the axis-label font in `box` and nothing else there: no
    // pixel's ink (its coverage by the text's colour over the dark scope) is off by half from the
    // text drawn alone.
    inline ::testing::AssertionResult showsText (const juce::Image& image, juce::Rectangle<float> box, const juce::String& text,
                                                 juce::Colour colour, juce::Justification justification)
    {
        const auto reference = probe::render (image.getWidth(), image.getHeight(), [&] (juce::Graphics& g)
        {
            g.setFont (getFont (TextStyles::axisLabel, 11.0f));
            g.setColour (colour);
            g.drawText (text, box, justification, true);
        });

        const auto full = probe::over (colour, juce::Colours::black).getBrightness();
        const auto dark = Palette::well.getBrightness();
        const auto area = box.getSmallestIntegerContainer().getIntersection (image.getBounds());
        int inked = 0, differences = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto wanted = reference.getPixelAt (x, y).getBrightness() / full;
                const auto seen = (image.getPixelAt (x, y).getBrightness() - dark) / (full - dark);
                inked += wanted > 0.5f ? 1 : 0;
                differences += std::abs (wanted - seen) > 0.5f ? 1 : 0;
            }

        if (inked > 0 && differences == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "\"" << text << "\" at " << box.toString() << ": " << differences
                                             << " pixels differ of " << inked << " inked";
    }

    // The points a path passes through, in order.
    inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;

        for (juce::Path::Iterator i (path); i.next();)
            if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
                points.push_back ({ i.x1, i.y1 });

        return points;
    }

    // The highest point of a spectrum outline.
    inline juce::Point<float> outlinePeak (const juce::Path& outline)
    {
        const auto points = pathPoints (outline);
        return *std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
    }

    // A fresh processor, the glass look and a private home folder for every panel test.
    struct PanelTest : ::testing::Test
    {
        TemporaryHome home;
        QuorvAudioProcessor processor;
        QuorvLookAndFeel lookAndFeel;

        PanelTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
        ~PanelTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        void set (const juce::String& id, float value) { setParameter (processor, id, value); }
        float get (const juce::String& id) { return parameterValue (processor, id); }
    };
}
