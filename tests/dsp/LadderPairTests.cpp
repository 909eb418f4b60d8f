/*
 * Feeds the same noise through LadderPair and through a JUCE low-pass ladder followed by a
 * high-pass one, then compares the two results sample by sample. Both sides work in place on their
 * own copy of the input and get their prepare, reset and settings calls at the same block
 * boundaries, since a step out of line would show up as a difference. The filter objects live
 * through both sample rates of a channel and block combination, so the second prepare meets state
 * left by the first rate.
 */
#include "dsp/LadderPair.h"

#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <utility>

#include <gtest/gtest.h>

TEST (LadderPair, StaysWithinItsBoundOfTwoFrameworkLaddersInSeries)
{
    // Within 1e-5 of the framework's ladders on loud noise, at full resonance and drive too.
    // Settings change every block, as the filter module's do, with the smoothers mid-ramp;
    // then a reset and a second prepare at another rate. Blocks of 1 and 7 samples start and
    // end the high-pass two samples behind the low-pass in every block.
    const auto left = signals::noise (24576, 0.9f, 41);
    const auto right = signals::noise (24576, 0.6f, 42);

    struct Setting
    {
        float low, high, resonance, drive;
    };

    // The block index modulo six picks the row, so with blocks of 256 a row holds for 256 samples
    // and comes back after 1536.
    const Setting settings[] = { { 800.0f, 40.0f, 0.0f, 1.0f },    { 3000.0f, 12.0f, 0.5f, 2.5f },
                                 { 200.0f, 150.0f, 0.94f, 6.0f },  { 20000.0f, 5000.0f, 0.3f, 1.0f },
                                 { 20.0f, 20.0f, 0.94f, 3.0f },    { 12000.0f, 600.0f, 0.7f, 4.5f } };

    for (const auto& [channels, block] : { std::pair { 1, 256 }, std::pair { 2, 256 }, std::pair { 2, 1 },
                                          std::pair { 1, 7 }, std::pair { 2, 7 } })
    {
        LadderPair pair;
        juce::dsp::LadderFilter<float> low, high;

        for (const auto rate : { 44100.0, 96000.0 })
        {
            pair.prepare (rate);

            for (auto* ladder : { &low, &high })
                ladder->prepare ({ rate, (juce::uint32) block, 2 });

            low.setMode (juce::dsp::LadderFilterMode::LPF24);
            high.setMode (juce::dsp::LadderFilterMode::HPF24);

            auto ours = signals::makeStereo (left, right);
            auto theirs = signals::makeStereo (left, right);

            for (int start = 0, index = 0; start < ours.getNumSamples(); start += block, ++index)
            {
                // Integer division puts the reset near the middle of the signal: block 48 of 96 at
                // 256 samples, block 1755 of 3511 at 7. By then there is filter history to clear.
                if (index == 24576 / block / 2)
                {
                    pair.reset();
                    low.reset();
                    high.reset();
                }

                const auto& s = settings[(size_t) index % std::size (settings)];
                pair.setCutoffs (s.low, s.high);
                pair.setResonance (s.resonance);
                pair.setDrive (s.drive);
                low.setCutoffFrequencyHz (s.low);
                high.setCutoffFrequencyHz (s.high);

                for (auto* ladder : { &low, &high })
                {
                    ladder->setResonance (s.resonance);
                    ladder->setDrive (s.drive);
                }

                const auto count = std::min (block, ours.getNumSamples() - start);
                // Both pointers are passed even in mono, where the channel count alone limits the
                // work; a stray write to the second channel is caught below.
                float* ourChannels[] = { ours.getWritePointer (0, start), ours.getWritePointer (1, start) };
                pair.process (ourChannels, channels, count);

                // This is a view into theirs, not a copy, so the high-pass reads what the low-pass
                // has just written there.
                juce::dsp::AudioBlock<float> theirBlock (theirs.getArrayOfWritePointers(), (size_t) channels,
                                                         (size_t) start, (size_t) count);
                const juce::dsp::ProcessContextReplacing<float> context (theirBlock);
                low.process (context);
                high.process (context);
            }

            // The fourth stage's state is rounded in another order than the framework's.
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto a = signals::channel (ours, ch), b = signals::channel (theirs, ch);

                if (ch < channels)
                {
                    auto worst = 0.0;

                    for (size_t i = 0; i < a.size(); ++i)
                        worst = std::max (worst, (double) std::abs (a[i] - b[i]));

                    EXPECT_LT (worst, 1.0e-5) << channels << " channels at " << rate << " in blocks of " << block << ", channel " << ch;
                }
                else
                {
                    // In the mono cases neither side processes channel 1, so both buffers must
                    // still hold the same input bits; -1 means no difference.
                    EXPECT_EQ (signals::firstDifference (a, b), -1) << "the channel left out";
                }
            }

            // Two silent outputs would agree perfectly, so some signal has to come through.
            EXPECT_GT (signals::rms (signals::channel (ours, 0)), 0.01);
        }
    }
}
