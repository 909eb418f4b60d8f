/*
 * Paints the reverb panel in a fixed list of states for one page and returns them as one image.
 * statesFor supplies the rows: caption, size and parameter values. paintReverbPanelBoard turns
 * each row into a PanelBoardState, and its paint callback finds the same row again by index,
 * builds a fresh panel, settles it and draws it. A new state therefore needs only another row.
 */
#include "ReverbPanelBoard.h"
#include "EqFilterPanelBoards.h"

#include "editor/panels/ReverbPanel.h"
#include "engine/QuorvAudioProcessor.h"

#include <vector>

namespace
{
    using Settings = std::vector<std::pair<const char*, float>>;

    struct BoardState
    {
        const char* label;
        int width, height;
        Settings parameters;
        Settings changedBeforeLastRefreshes {}; // set before the last `fadeRefreshes` refreshes
        int fadeRefreshes = 0;
    };

    // Values are in each parameter's own units, such as 40 for 40 ms of pre-delay, and are
    // converted to the 0 to 1 range the host call expects. Each id must exist, because the pointer
    // is used unchecked.
    void apply (QuorvAudioProcessor& processor, const Settings& settings)
    {
        for (const auto& [id, value] : settings)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    }

    std::vector<BoardState> statesFor (bool advanced)
    {
        const Settings hall { { "rev.type", 2.0f }, { "rev.size", 0.8f }, { "rev.decay", 0.7f }, { "rev.preDelay", 20.0f } };

        if (! advanced)
            return {
                { "PLATE, pre-delay +40 ms", 216, 688, { { "rev.type", 0.0f }, { "rev.preDelay", 40.0f }, { "rev.mix", 0.3f } } },
                { "ROOM, small and short", 216, 688, { { "rev.type", 1.0f }, { "rev.size", 0.2f }, { "rev.decay", 0.3f } } },
                { "HALL, large and long", 216, 688, hall },
                { "HALL, pre sync on: division knob", 216, 688, { { "rev.type", 2.0f }, { "rev.pdSync", 1.0f } } },
                { "module off", 216, 688, { { "rev.type", 1.0f }, { "rev.on", 0.0f } } },
                { "PLATE to HALL, 3 of 9 fade steps", 216, 688, { { "rev.type", 0.0f } }, hall, 3 },
                { "smallest window: 137 x 502", 137, 502, hall },
                { "short: Tail view under 96 px", 216, 440, { { "rev.type", 1.0f } } },
            };

        return {
            { "PLATE, defaults", 216, 688, { { "rev.type", 0.0f } } },
            { "HALL, freeze, shimmer, dark color", 216, 688,
              { { "rev.type", 2.0f }, { "rev.freeze", 1.0f }, { "rev.shimmer", 0.6f }, { "rev.color", -0.5f }, { "rev.density", 160.0f } } },
            { "ROOM, thin density, pre sync", 216, 688, { { "rev.type", 1.0f }, { "rev.density", 30.0f }, { "rev.pdSync", 1.0f } } },
            { "module off", 216, 688, { { "rev.on", 0.0f } } },
            { "smallest window: 137 x 502, switches stacked", 137, 502, { { "rev.type", 2.0f } } },
        };
    }
}

juce::Image paintReverbPanelBoard (bool advancedPage)
{
    const auto states = statesFor (advancedPage);
    std::vector<PanelBoardState> boardStates;

    // The lambda keeps a reference into states, so that vector must stay alive and unchanged until
    // painting is done.
    for (const auto& s : states)
        boardStates.push_back ({ s.label, s.width, s.height, [&s] (QuorvAudioProcessor& processor) { apply (processor, s.parameters); } });

    return panelboard::paintStates (boardStates, [&] (QuorvAudioProcessor& processor, size_t index, juce::Graphics& g)
    {
        const auto& s = states[index];
        ReverbPanel panel (processor.parameters);
        panel.setSize (s.width, s.height);

        // The opening page can depend on the environment, so the panel is switched only if it
        // opened on the other one.
        if (panel.isAdvanced() != advancedPage)
            panel.onAdvancedClicked();

        // Enough refreshes for a type change to finish fading.
        for (int i = 0; i < 10; ++i)
            panel.refresh();

        // This change comes after the settling refreshes, so the loop below stops partway through
        // the fade: 3 steps of 0.12 leave it at 0.36. Rows without a late change pass an empty
        // list and 0 refreshes.
        apply (processor, s.changedBeforeLastRefreshes);

        for (int i = 0; i < s.fadeRefreshes; ++i)
            panel.refresh();

        panel.paintEntireComponent (g, false);
    });
}
