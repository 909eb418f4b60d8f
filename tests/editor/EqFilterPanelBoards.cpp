/*
 * Gives the panel boards their shared parts: it sets parameters by plain value, makes a repeatable
 * test signal, feeds it to a module's tap, and lays panel states out in a row. paintStates sets up
 * a fresh processor for each state and then calls the given painter, with the origin and clip set
 * to that state's place on the board.
 */
#include "EqFilterPanelBoards.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <cmath>
#include <memory>

namespace panelboard
{
    void setParameter (QuorvAudioProcessor& processor, const juce::String& id, float value)
    {
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void fillBlock (juce::AudioBuffer<float>& block, int blockIndex, float sideAmount)
    {
        const auto length = block.getNumSamples();
        // Seeded by the block's index, so a given block has the same noise on each run.
        juce::Random random (blockIndex + 1);
        const auto tone = [] (double hz, int sample)
        { return (float) std::sin (juce::MathConstants<double>::twoPi * hz * sample / 48000.0); };

        for (int n = 0; n < length; ++n)
        {
            // Counts on across blocks of equal length, so the tones join without a jump: with 2048
            // frames, block 2 starts at sample 4096.
            const auto sample = blockIndex * length + n;
            const auto mid = 0.05f * (random.nextFloat() * 2.0f - 1.0f) + 0.3f * tone (110.0, sample) + 0.1f * tone (2500.0, sample);
            const auto side = sideAmount * 0.2f * tone (6000.0, sample);
            // The side part is added on the left and subtracted on the right, so it cancels when
            // the channels are summed.
            block.setSample (0, n, mid + side);
            block.setSample (1, n, mid - side);
        }
    }

    void feedTap (QuorvAudioProcessor& processor, int module, int blockIndex, float sideAmount)
    {
        auto& tap = processor.moduleTaps[module];

        if (! tap.isPrepared())
            tap.prepare();

        juce::AudioBuffer<float> block (2, ModuleTap::kCopyLength);
        fillBlock (block, blockIndex, sideAmount);
        tap.write (block);
    }

    juce::Image paintStates (const std::vector<PanelBoardState>& states, const PanelPainter& paintPanel)
    {
        constexpr int margin = 14, labelHeight = 20;
        auto width = margin, height = 0;

        for (const auto& state : states)
        {
            width += state.width + margin;
            height = std::max (height, state.height);
        }

        juce::Image board (juce::Image::ARGB, width, margin + labelHeight + height + margin, true);
        juce::Graphics g (board);
        g.fillAll (Palette::deep);
        auto x = margin;

        for (size_t i = 0; i < states.size(); ++i)
        {
            const auto& state = states[i];
            g.setColour (Palette::textDim);
            g.setFont (getFont (TextStyles::hint));
            g.drawText (state.label, x, margin, state.width, labelHeight, juce::Justification::centredLeft, true);

            auto processor = std::make_unique<QuorvAudioProcessor>();
            state.setUp (*processor);

            {
                // Restores the origin and clip at the end of this scope, so the next caption is
                // placed in board coordinates again.
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin ({ x, margin + labelHeight });
                g.reduceClipRegion (0, 0, state.width, state.height);
                paintPanel (*processor, i, g);
            }

            x += state.width + margin;
        }

        return board;
    }
}
