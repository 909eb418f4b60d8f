/*
 * Tests how macros move a parameter's value and how the slot table is handed to the audio side. A
 * slot names its target by address, so a lookup adds amount times macro for the slots pointing at
 * that atomic, then clamps. The table follows a fixed sequence: begin a rebuild, fill the spare
 * table, publish, and only then does the reader get it.
 */
#include "engine/MacroSlot.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Stores the address of the target, so the atomic must outlive the slot.
    MacroSlot slotFor (std::atomic<float>& target, float amount, float lo, float hi, int macro, bool discrete = false)
    {
        MacroSlot slot;
        slot.target = &target;
        slot.amount = amount;
        slot.rangeMin = lo;
        slot.rangeMax = hi;
        slot.macroIndex = macro;
        slot.discrete = discrete;
        return slot;
    }
}

TEST (MacroModulatedValue, AddsEveryMatchingContributionThenClampsAndRoundsDiscreteTargets)
{
    std::atomic<float> threshold { 0.0f }, mode { 3.0f }, drive { 0.2f }, untouched { 123.456f };
    MacroSlotArray table {};
    table[0] = slotFor (threshold, -18.0f, -60.0f, 0.0f, 0);
    table[1] = slotFor (mode, 2.0f, 0.0f, 8.0f, 1, true);
    table[2] = slotFor (drive, 0.2f, 0.0f, 1.0f, 2);
    table[3] = slotFor (drive, 0.3f, 0.0f, 1.0f, 2);

    const float macros[] = { 1.0f, 0.6f, 0.5f, 0.0f };

    EXPECT_FLOAT_EQ (macroModulatedValue (table.data(), &threshold, macros), -18.0f);
    EXPECT_FLOAT_EQ (macroModulatedValue (table.data(), &mode, macros), 4.0f);     // 3 + 1.2 = 4.2 -> 4
    EXPECT_FLOAT_EQ (macroModulatedValue (table.data(), &drive, macros), 0.45f);   // 0.2 + 0.5 x 0.5
    EXPECT_EQ (macroModulatedValue (table.data(), &untouched, macros), 123.456f);  // exactly raw

    // -50 - 18 would be -68, so the lower limit of -60 applies.
    threshold = -50.0f;
    EXPECT_FLOAT_EQ (macroModulatedValue (table.data(), &threshold, macros), -60.0f);

    const float half[] = { 0.5f, 0.0f, 0.0f, 0.0f };
    threshold = 0.0f;
    EXPECT_FLOAT_EQ (macroModulatedValue (table.data(), &threshold, half), -9.0f);
}

TEST (MacroModulatedValue, AMatchedValueOutsideItsRangeIsClampedEvenAtMacroZero)
{
    std::atomic<float> value { 5.0f }, unmatched { 5.0f };
    MacroSlotArray table {};
    table[0] = slotFor (value, 1.0f, 0.0f, 1.0f, 0);
    const float macros[] = { 0.0f, 0.0f, 0.0f, 0.0f };

    // The contribution is 1 x 0, yet the match alone brings in the clamp: 5 becomes 1. Without a
    // slot, the same 5 is returned untouched.
    EXPECT_FLOAT_EQ (macroModulatedValue (table.data(), &value, macros), 1.0f);
    EXPECT_FLOAT_EQ (macroModulatedValue (table.data(), &unmatched, macros), 5.0f);
}

TEST (MacroSlotTable, PublishesWholeTablesToTheAudioSide)
{
    MacroSlotTable table;
    std::atomic<float> target;

    auto& first = table.beginRebuild();
    first[0].target = &target;
    first[0].amount = 1.0f;
    table.publish();

    EXPECT_EQ (table.latest()[0].amount, 1.0f);
    EXPECT_EQ (table.acquireForAudio()[0].amount, 1.0f);

    auto& second = table.beginRebuild();
    second[0].amount = 2.0f;

    // Nothing reaches the audio side before publish.
    EXPECT_EQ (table.acquireForAudio()[0].amount, 1.0f);
    table.publish();
    EXPECT_EQ (table.acquireForAudio()[0].amount, 2.0f);
    // With no publish in between, acquiring again gives the same values.
    EXPECT_EQ (table.acquireForAudio()[0].amount, 2.0f);
}

TEST (MacroSlotTable, AReaderOnAnotherThreadOnlyEverSeesCompleteTables)
{
    // Every entry of a table carries the same amount; a torn table would mix two.
    MacroSlotTable table;
    std::atomic<bool> done { false };
    std::atomic<int> tornTables { 0 }, tablesSeen { 0 };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto* slots = table.acquireForAudio();
            const auto amount = slots[0].amount;

            for (int i = 1; i < kMaxMacroSlots; ++i)
                if (slots[i].amount != amount)
                    ++tornTables;

            ++tablesSeen;
        }
    });

    int round = 0;

    // Goes on past 20000 rounds until the reader has seen 1000 tables, so a slow-starting thread
    // still overlaps with the writes.
    while (++round <= 20000 || tablesSeen.load() < 1000)
    {
        auto& spare = table.beginRebuild();

        for (auto& slot : spare)
            slot.amount = (float) round;

        table.publish();
    }

    // The reader uses the table and counters by reference, so it has to finish before they go out
    // of scope and before this thread acquires.
    done = true;
    reader.join();

    EXPECT_EQ (tornTables.load(), 0);
    EXPECT_GT (tablesSeen.load(), 0);
    // The last loop check has already raised round once more: ending at 20001, the last published
    // amount is 20000.
    EXPECT_EQ (table.acquireForAudio()[5].amount, (float) (round - 1));
}
