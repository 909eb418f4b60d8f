/*
 * Runs a multichannel delay line over noise and compares the output with the same input shifted by
 * the delay. The tests call prepare first to set the longest delay; process then overwrites a
 * block with its delayed samples, push takes a block in without output, and copyRecent reads the
 * latest inputs back. The line's contents carry over from block to block, so block lengths are
 * chosen both below and above the line's length.
 */
#include "dsp/SampleDelay.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

TEST (SampleDelay, DelaysEachChannelByWholeSamplesAcrossBlocks)
{
    SampleDelay delay;
    delay.prepare (95, 2);

    const auto input = signals::noise (1000, 1.0f, 3);
    std::vector<float> out;

    for (int start = 0; start < 1000; start += 100)
    {
        auto block = signals::makeBuffer ({ input.begin() + start, input.begin() + start + 100 }, 2);
        delay.process (block, 2, 95);
        signals::append (out, block, 1);
    }

    // The line starts silent, so the first 95 outputs are zero; output 100, the first of the
    // second block, is input 5 from the block before.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (out[(size_t) i], i < 95 ? 0.0f : input[(size_t) (i - 95)]) << i;
}

TEST (SampleDelay, ZeroDelayIsTheInputAndLongerDelaysAreClamped)
{
    SampleDelay delay;
    delay.prepare (10, 1);
    const auto input = signals::noise (64, 1.0f, 5);

    auto block = signals::makeBuffer (input, 1);
    delay.process (block, 1, 0);
    EXPECT_EQ (signals::firstDifference (signals::channel (block, 0), input), -1);

    // Clears what the first block left in the line; without it sample 9 below would be that
    // block's sample 63 instead of 0.
    delay.reset();
    block = signals::makeBuffer (input, 1);
    delay.process (block, 1, 500);
    EXPECT_EQ (block.getSample (0, 9), 0.0f);
    EXPECT_EQ (block.getSample (0, 10), input[0]);
}

TEST (SampleDelay, HandsBackTheLatestInputsOldestFirst)
{
    SampleDelay delay;
    delay.prepare (95, 2);
    const auto input = signals::noise (300, 1.0f, 9);

    // Blocks that wrap the line at different places.
    int start = 0;
    for (const auto length : { 40, 130, 7, 123 })
    {
        auto block = signals::makeBuffer ({ input.begin() + start, input.begin() + start + length }, 2);
        delay.process (block, 2, 95);
        start += length;

        for (const auto count : { 1, 50, 95 })
        {
            std::vector<float> recent ((size_t) count, -1.0f);
            delay.copyRecent (1, count, recent.data());

            for (int i = 0; i < count; ++i)
            {
                // start already includes this block: after the first 40 samples, a count of 50
                // gives -10 at i = 0, which expects silence, and reaches input[0] at i = 10.
                const auto source = start - count + i;
                ASSERT_EQ (recent[(size_t) i], source < 0 ? 0.0f : input[(size_t) source]) << start << " " << count << " " << i;
            }
        }
    }
}

// Taking blocks in without their output leaves the line as processing them does: blocks
// shorter and longer than the line, the same later output and the same latest inputs.
TEST (SampleDelay, TakingBlocksInLeavesTheLineAsProcessingThemDoes)
{
    const auto input = signals::noise (3000, 1.0f, 7);

    for (const auto blockSize : { 1, 7, 95, 96, 97, 512 })
    {
        SampleDelay processed, pushed;
        processed.prepare (95, 2);
        pushed.prepare (95, 2);

        for (int start = 0; start + blockSize <= 2000; start += blockSize)
        {
            // push has to see the block first, because process replaces its contents with the
            // delayed output.
            auto block = signals::makeBuffer ({ input.begin() + start, input.begin() + start + blockSize }, 2);
            pushed.push (block, 2);
            processed.process (block, 2, 95);
        }

        std::vector<float> recentProcessed (95), recentPushed (95);
        processed.copyRecent (1, 95, recentProcessed.data());
        pushed.copyRecent (1, 95, recentPushed.data());
        EXPECT_EQ (signals::firstDifference (recentPushed, recentProcessed), -1) << blockSize;

        // The last 1000 samples are new to both lines; the first 95 outputs come from what the
        // lines already hold, so any difference in state shows there.
        auto a = signals::makeBuffer ({ input.begin() + 2000, input.end() }, 2);
        auto b = a;
        processed.process (a, 2, 95);
        pushed.process (b, 2, 95);
        EXPECT_EQ (signals::firstDifference (signals::channel (b, 0), signals::channel (a, 0)), -1) << blockSize;
    }
}
