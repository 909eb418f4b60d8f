/*
 * Drives a ring of stereo frames through write and reads the newest kCopyLength frames back
 * through copyLatest, oldest first. The inputs are ramps, so a sample's value tells which frame it
 * came from, and a lost, doubled or misplaced frame shows as a wrong number. The tests start with
 * a tap that was never prepared, then go on to blocks that cross the ring's end and one longer
 * than the ring.
 */
#include "engine/ModuleTap.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
    struct Copy
    {
        // right is copied from left, and members are built in the order declared, so left has to
        // stay first.
        std::vector<float> left = std::vector<float> (ModuleTap::kCopyLength), right = left;
    };

    Copy copyOf (const ModuleTap& tap)
    {
        Copy copy;
        tap.copyLatest (copy.left.data(), copy.right.data());
        return copy;
    }

    // A float holds whole numbers exactly up to 2^24, far above the frame counts used here, so
    // ramps can be compared for equality.
    std::vector<float> ramp (int n, float start)
    {
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = start + (float) i;
        return out;
    }
}

TEST (ModuleTap, CopiesZerosBeforeAnyPrepare)
{
    ModuleTap tap;
    Copy copy;
    // Filled with ones first, so a copyLatest that returned without writing would fail the zero
    // checks.
    std::fill (copy.left.begin(), copy.left.end(), 1.0f);
    std::fill (copy.right.begin(), copy.right.end(), 1.0f);
    tap.copyLatest (copy.left.data(), copy.right.data());

    EXPECT_EQ (signals::peak (copy.left), 0.0);
    EXPECT_EQ (signals::peak (copy.right), 0.0);
    EXPECT_FALSE (tap.isPrepared());
}

TEST (ModuleTap, TheNewestBlockEndsTheCopyAfterTheZerosOfThePrepare)
{
    ModuleTap tap;
    tap.prepare();
    const auto left = ramp (512, 1.0f), right = ramp (512, -1000.0f);
    tap.write (signals::makeStereo (left, right));

    const auto copy = copyOf (tap);
    // The copy is 2048 frames long and 512 were written, so the first 1536 are still the zeros of
    // the prepare.
    EXPECT_EQ (signals::peak (copy.left, 0, 1536), 0.0);
    EXPECT_EQ (signals::firstDifference ({ copy.left.begin() + 1536, copy.left.end() }, left), -1);
    EXPECT_EQ (signals::firstDifference ({ copy.right.begin() + 1536, copy.right.end() }, right), -1);
    EXPECT_EQ (tap.getWritePosition(), 512u);
}

TEST (ModuleTap, MonoWritesBothRingsAndEmptyBuffersWriteNothing)
{
    ModuleTap tap;
    tap.prepare();
    tap.write (signals::makeBuffer (ramp (100, 1.0f), 1));
    // 64 frames but no channel: the position has to stay at 100, so these frames are not counted
    // either.
    juce::AudioBuffer<float> noChannels (0, 64);
    tap.write (noChannels);

    const auto copy = copyOf (tap);
    EXPECT_EQ (tap.getWritePosition(), 100u);
    EXPECT_EQ (signals::firstDifference (copy.left, copy.right), -1);
    EXPECT_EQ (copy.left.back(), 100.0f);
}

TEST (ModuleTap, PositionCountsOnAcrossTheRingsEnd)
{
    ModuleTap tap;
    tap.prepare();

    // Forty blocks of 1000 with values running on: the newest frame holds 39999 and the oldest in
    // the copy 37952.
    for (int written = 0; written < 40000; written += 1000)
        tap.write (signals::makeBuffer (ramp (1000, (float) written), 2));

    EXPECT_EQ (tap.getWritePosition(), 40000u);
    EXPECT_EQ (signals::firstDifference (copyOf (tap).left, ramp (2048, 40000.0f - 2048.0f)), -1);

    // A later prepare zeroes the rings and restarts the count.
    tap.prepare();
    EXPECT_EQ (tap.getWritePosition(), 0u);
    EXPECT_EQ (signals::peak (copyOf (tap).left), 0.0);
}

TEST (ModuleTap, ABlockStraddlingTheRingsEndLandsInOrder)
{
    ModuleTap tap;
    tap.prepare();

    // 33 blocks of 1000: the last one wraps from the ring's end to its start.
    for (int written = 0; written < 33000; written += 1000)
        tap.write (signals::makeStereo (ramp (1000, (float) written), ramp (1000, -(float) written)));

    const auto copy = copyOf (tap);
    const auto oldest = 33000.0f - (float) ModuleTap::kCopyLength;
    EXPECT_EQ (signals::firstDifference (copy.left, ramp (ModuleTap::kCopyLength, oldest)), -1);

    for (int i = 0; i < ModuleTap::kCopyLength; ++i)
    {
        const auto frame = (int) oldest + i;
        // The right ramp starts at minus the block's first frame and still rises. Frame 30952, the
        // oldest here, is 952 into the block at 30000, so it holds 952 - 30000 = -29048.
        ASSERT_EQ (copy.right[(size_t) i], (float) (frame % 1000 - frame / 1000 * 1000)) << i;
    }
}

// Blocks of odd lengths start and end in the middle of whatever the ring stores together; every
// frame lands in order, the frames next to a block's ends keep their values, across the ring's
// end too, and a block longer than the ring leaves its own newest frames.
TEST (ModuleTap, BlocksOfOddLengthsKeepEveryFrameAcrossTheRingsEnd)
{
    ModuleTap tap;
    tap.prepare();
    const int lengths[] = { 1, 7, 333, 2, 1, 64, 511, 3 };
    int written = 0;

    for (int k = 0; written < 36000; ++k)
    {
        const auto n = lengths[k % 8];
        // The half added on the right tells the channels apart, so swapped samples cannot pass.
        tap.write (signals::makeStereo (ramp (n, (float) written), ramp (n, (float) written + 0.5f)));
        written += n;

        // The copy reaches back over the last few blocks of every length.
        if (k % 5 == 0 || written >= 36000)
        {
            // Five and eight share no factor, so over the run copies are taken after blocks of
            // each of the eight lengths.
            const auto copy = copyOf (tap);
            const auto oldest = (float) (written - ModuleTap::kCopyLength);

            for (int i = 0; i < ModuleTap::kCopyLength; ++i)
            {
                const auto frame = oldest + (float) i;
                // Negative frames lie before the first write. After the first block of one frame,
                // oldest is -2047, so 2047 zeros come before frame 0.
                ASSERT_EQ (copy.left[(size_t) i], frame < 0.0f ? 0.0f : frame) << written << " " << i;
                ASSERT_EQ (copy.right[(size_t) i], frame < 0.0f ? 0.0f : frame + 0.5f) << written << " " << i;
            }
        }
    }

    const auto longer = ModuleTap::kCapacity + 4097;
    tap.write (signals::makeStereo (ramp (longer, 0.0f), ramp (longer, 1.0f)));
    EXPECT_EQ (signals::firstDifference (copyOf (tap).left, ramp (ModuleTap::kCopyLength, (float) (longer - ModuleTap::kCopyLength))), -1);
    EXPECT_EQ (signals::firstDifference (copyOf (tap).right, ramp (ModuleTap::kCopyLength, (float) (longer - ModuleTap::kCopyLength) + 1.0f)), -1);
}
