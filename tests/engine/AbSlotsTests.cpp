/*
 * Checks how the processor keeps two complete sounds, A and B, and swaps them with the live one.
 * The tests compare sounds as XML text taken before and after a switch, so a parameter, route or
 * mapping that gets lost shows up as a difference. The fixture first moves the live sound away
 * from its defaults, because a reset could not be told from a copy otherwise.
 */
#include "engine/QuorvAudioProcessor.h"

#include "support/ProcessorHarness.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

namespace
{
    // The parts of the saved state that make the sound (the editor size aside).
    juce::String soundOf (QuorvAudioProcessor& p)
    {
        auto tree = p.createStateTree();
        tree.removeProperty ("uiW", nullptr);
        tree.removeProperty ("uiH", nullptr);
        return tree.toXmlString();
    }
}

class AbSlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.set ("sat.drive", 0.6f);
        h.set ("rev.mix", 0.3f);
        h.set ("macro.2", 0.4f);
        // Differs from the default order 541203, so that the reset of the route on slot B is
        // visible.
        p.moduleRoute = encodeRouteWord ({ 0, 1, 2, 3, 4, 5 });
        p.addMacroMapping (1, "dly.mix");
        p.parameters.state.setProperty ("presetName", "Mine", nullptr);
    }

    ProcessorHarness h;
    // Bound to a member of h, so it has to be declared after h.
    QuorvAudioProcessor& p = h.processor;
};

TEST_F (AbSlotsTest, TheFirstVisitToBStartsFromAnUnprocessedChain)
{
    const auto soundA = soundOf (p);
    p.selectSlot (1);

    EXPECT_EQ (p.currentSlot, 1);
    for (const auto* id : { "util.on", "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" })
        EXPECT_EQ (p.getParameterValue (id), 0.0f) << id;

    EXPECT_FLOAT_EQ (p.getParameterValue ("sat.drive"), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("macro.2"), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("util.width"), 100.0f);
    EXPECT_EQ (routeWordToString (p.moduleRoute.load()), "541203");

    // Macros and the preset name carry over.
    EXPECT_EQ (p.getNumMacroMappings (1), 1);
    EXPECT_EQ (p.parameters.state["presetName"].toString(), "Mine");

    // The first switch stores the sound being left and also fills the slot being entered.
    EXPECT_TRUE (p.abSlots[0].isValid());
    EXPECT_TRUE (p.abSlots[1].isValid());

    p.selectSlot (0);
    EXPECT_EQ (soundOf (p), soundA);
}

TEST_F (AbSlotsTest, SwitchingSwapsCompleteSoundsBothWays)
{
    const auto soundA = soundOf (p);
    p.selectSlot (1);
    h.set ("dyn.threshold", -20.0f);
    p.moduleRoute = encodeRouteWord ({ 5, 4, 3, 2, 1, 0 });
    p.addMacroMapping (3, "flt.knob");
    // Taken while B is live; the switch back to B further down must reproduce it exactly.
    const auto soundB = soundOf (p);

    p.selectSlot (0);
    EXPECT_EQ (soundOf (p), soundA);
    p.selectSlot (1);
    EXPECT_EQ (soundOf (p), soundB);
    EXPECT_EQ (p.getModuleOrder(), (ModuleOrder { 5, 4, 3, 2, 1, 0 }));
}

TEST_F (AbSlotsTest, SelectingTheCurrentSlotChangesNothing)
{
    p.selectSlot (0);
    // A slot stays invalid until a switch or a copy fills it, so this shows that nothing was
    // stored.
    EXPECT_FALSE (p.abSlots[0].isValid());

    p.selectSlot (-1);   // acts as A
    EXPECT_FALSE (p.abSlots[0].isValid());

    p.selectSlot (5);    // acts as B
    EXPECT_EQ (p.currentSlot, 1);
    const auto stored = p.abSlots[1].toXmlString();
    p.selectSlot (1);
    EXPECT_EQ (p.abSlots[1].toXmlString(), stored);
}

TEST_F (AbSlotsTest, CopyFillsTheOtherSlotSoBNeedsNoReset)
{
    // A copied slot counts as visited: B opens with the sound of A and not with the unprocessed
    // chain.
    const auto soundA = soundOf (p);
    p.copyStateToOtherSlot();
    EXPECT_EQ (p.currentSlot, 0);

    p.selectSlot (1);
    EXPECT_EQ (soundOf (p), soundA);
    EXPECT_FLOAT_EQ (p.getParameterValue ("sat.drive"), 0.6f);
}

TEST_F (AbSlotsTest, RestoringStateChangesOnlyTheLiveSound)
{
    // Going to B and back fills both slots, so there is a stored B to compare with.
    p.selectSlot (1);
    p.selectSlot (0);
    const auto slotB = p.abSlots[1].toXmlString();

    QuorvAudioProcessor other;
    const auto data = statedata::save (other);
    p.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_EQ (p.currentSlot, 0);
    EXPECT_EQ (p.abSlots[1].toXmlString(), slotB);

    // The round trip shows that leaving A stores the restored sound, and that the older copy in
    // slot A does not come back.
    const auto restored = soundOf (p);
    p.selectSlot (1);
    p.selectSlot (0);
    EXPECT_EQ (soundOf (p), restored);
}
