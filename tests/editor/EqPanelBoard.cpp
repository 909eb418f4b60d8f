/*
 * Paints the EQ panel in seven states onto one image. Each state pairs a board entry, whose setUp
 * changes parameters on a fresh processor, with the band to select and the amount of side signal.
 * For each state the painter builds a panel on that processor, selects the band, alternates signal
 * and refreshes, and then paints the panel.
 */
#include "EqFilterPanelBoards.h"

#include "editor/panels/EqPanel.h"
#include "engine/ParameterIds.h"
#include "engine/QuorvAudioProcessor.h"

namespace
{
    using panelboard::setParameter;

    void shapeBands (QuorvAudioProcessor& p)
    {
        // Values are in the parameters' own units; setParameter converts them to the 0 to 1 range.
        setParameter (p, eqBandFreqParamId (0), 45.0f);
        setParameter (p, eqBandSlopeParamId (0), 2.0f);
        setParameter (p, eqBandGainParamId (1), 3.0f);
        setParameter (p, eqBandFreqParamId (1), 120.0f);
        setParameter (p, eqBandGainParamId (2), -5.0f);
        setParameter (p, eqBandFreqParamId (2), 320.0f);
        setParameter (p, eqBandQParamId (2), 1.4f);
        setParameter (p, eqBandGainParamId (4), 6.0f);
        setParameter (p, eqBandQParamId (4), 4.0f);
        setParameter (p, eqBandGainParamId (6), -2.5f);
        setParameter (p, eqBandFreqParamId (7), 15000.0f);
    }
}

juce::Image paintEqPanelBoard()
{
    using Processor = QuorvAudioProcessor;

    struct EqState
    {
        PanelBoardState board;
        int selectedBand;
        float sideAmount;
    };

    const std::vector<EqState> states {
        { { "all bands neutral, band 1 selected", 320, 600, [] (Processor&) {} }, 2, 0.0f },
        { { "shaped, band 3 selected, spectrum", 320, 600, [] (Processor& p) { shapeBands (p); } }, 4, 0.0f },
        { { "the same with the module off", 320, 600, [] (Processor& p) { shapeBands (p); setParameter (p, "eq.on", 0.0f); } }, 4, 0.0f },
        { { "bell 2 on side: mid and side curves", 320, 600, [] (Processor& p) {
              setParameter (p, eqBandGainParamId (3), 5.0f);
              setParameter (p, eqBandFreqParamId (3), 2500.0f);
              // As the captions show, channel 2 is side, 3 is left and 4 is right.
              setParameter (p, eqBandChannelParamId (3), 2.0f);
              setParameter (p, eqBandGainParamId (1), -3.0f); } }, 3, 1.0f },
        { { "high shelf on right, low cut on left", 320, 600, [] (Processor& p) {
              setParameter (p, eqBandGainParamId (6), 6.0f);
              setParameter (p, eqBandChannelParamId (6), 4.0f);
              setParameter (p, eqBandFreqParamId (0), 80.0f);
              setParameter (p, eqBandChannelParamId (0), 3.0f); } }, 6, 1.0f },
        { { "dynamic bell 4 moving -4 dB", 320, 600, [] (Processor& p) {
              setParameter (p, eqBandDynRangeParamId (5), -8.0f);
              setParameter (p, eqBandQParamId (5), 2.0f);
              // Stored by hand, because no audio is run through the EQ here. Bell 4 is band 5 in
              // the parameter ids but entry 3 in the offsets, which count the bells from 0.
              p.eq.dynamicOffsets[3].store (-4.0f); } }, 5, 0.0f },
        { { "compact, low cut selected", 320, 330, [] (Processor& p) { shapeBands (p); } }, 0, 0.0f },
    };

    std::vector<PanelBoardState> boardStates;

    // Keeps the order of states, so the index from paintStates also finds the matching EqState.
    for (const auto& state : states)
        boardStates.push_back (state.board);

    return panelboard::paintStates (boardStates, [&states] (Processor& processor, size_t index, juce::Graphics& g)
    {
        const auto& state = states[index];
        EqPanel panel (processor, processor.parameters);
        panel.setSize (state.board.width, state.board.height);
        panel.selectBand (state.selectedBand);

        // Enough ticks for the curve to settle and the spectrum to rise.
        for (int tick = 0; tick < 24; ++tick)
        {
            // Each block goes in before the refresh of the same tick, and the tick as block index
            // keeps the tones continuous. 24 blocks of 2048 frames are 49152 samples, about one
            // second at 48 kHz.
            panelboard::feedTap (processor, eqModule, tick, state.sideAmount);
            panel.refresh();
        }

        panel.paintEntireComponent (g, false);
    });
}
