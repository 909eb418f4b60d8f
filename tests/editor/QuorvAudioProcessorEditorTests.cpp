/*
 * Runs the editor against a real processor, in both directions. Clicks and drags go through a
 * headless window, or straight to the callbacks of the chain bar, and write to the processor at
 * once. Most of the processor's state travels back only when the editor's timer ticks, so many
 * tests look at a control both before and after a tick. EditorTest shows the fixture's editor in a
 * window, while the tests of opening and start-up build their own processor and editor to control
 * the order of events. The route word, the current slot and the window size live in the processor
 * and outlast any one editor.
 */
#include "EditorFixture.h"

#include "editor/Attachments.h"
#include "editor/RouteChipGeometry.h"
#include "engine/FactoryPresets.h"
#include "look/ComponentKeys.h"

#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace
{
    // Every repaint request that reaches the editor, from itself or a child, with its area.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        // JUCE passes a component's repaint requests to its cached image, which makes this a place
        // to listen. It draws nothing, and both references must outlive it.
        RepaintRecorder (juce::Component& ownerToUse, std::vector<juce::Rectangle<int>>& areasToUse)
            : owner (ownerToUse), areas (areasToUse) {}

        void paint (juce::Graphics&) override {}
        // A request for the whole component carries no area, so it is logged as the full local
        // bounds. Returning true lets the request travel on as usual, where false would end it
        // here.
        bool invalidateAll() override { areas.push_back (owner.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
        void releaseResources() override {}

        juce::Component& owner;
        std::vector<juce::Rectangle<int>>& areas;
    };

    // Position i takes bits 3i to 3i + 2, the first module in the lowest bits. The order 5, 4, 1,
    // 2, 0, 3 gives 5 + 4 x 8 + 1 x 64 + 2 x 512 + 0 + 3 x 32768 = 99429.
    RouteWord packed (const ModuleOrder& order)
    {
        RouteWord word = 0;

        // The mask keeps an index above 7 out of the next field: 8 becomes 0 and 9 becomes 1.
        for (size_t i = 0; i < order.size(); ++i)
            word += (RouteWord) (order[i] & 7) << (3 * i);

        return word;
    }

    // The editor in a window, so that clicks and drags reach its children as a user's would.
    struct EditorTest : ::testing::Test, EditorFixture
    {
        EditorTest() { window.show (*editor, editor->getLocalBounds()); }
        ~EditorTest() override
        {
            // The window and the repaint list are members of this class and are destroyed before
            // the base that holds the editor. The recorder refers to that list, so it goes first,
            // and then the editor leaves the window. A test may have closed the editor already.
            if (editor != nullptr)
            {
                editor->setCachedComponentImage (nullptr);
                window.removeChildComponent (editor.get());
            }
        }

        juce::Point<float> centreOf (juce::Component& child) const
        {
            // getLocalArea converts through all the parents in between, so this also works for a
            // child nested inside a panel. The editor sits at the window's origin, so its
            // coordinates serve as the window's.
            return editor->getLocalArea (&child, child.getLocalBounds()).getCentre().toFloat();
        }

        void click (juce::Component& child) { window.click (centreOf (child)); }

        // Chip parts of the chain bar in window coordinates.
        RouteChipParts chip (int position) const
        {
            // The index is a place on the bar, not a module number. The bounds are relative to the
            // bar, so the bar's own position is added.
            const auto bounds = editor->routeBar.getChipBounds()[(size_t) position] + editor->routeBar.getPosition().toFloat();
            return routeChipParts (bounds);
        }

        void recordRepaints()
        {
            // The component takes ownership of the recorder. Installing it asks for a repaint,
            // which is why the list is cleared afterwards and not before.
            editor->setCachedComponentImage (new RepaintRecorder (*editor, repaints));
            repaints.clear();
        }

        HeadlessWindow window { 1440, 940 };
        std::vector<juce::Rectangle<int>> repaints;
    };
}

TEST (EditorLifecycle, CreateEditorOpensTheWindowOnTheProcessorAndClosesBeforeIt)
{
    TemporaryConfigHome home;
    // Both variables are overridden before the editor is made, so the environment of the machine
    // running the tests can't change the size expected below.
    ScopedEnvironment noScale ("KELVO_UI_SCALE", nullptr), noSize ("KELVO_UI_SIZE", nullptr);
    QuorvAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The processor remembers this editor as its active one, but the caller has to delete it.
    auto* editor = dynamic_cast<QuorvAudioProcessorEditor*> (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor);
    EXPECT_TRUE (home.presetFolder().isDirectory());

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 940));
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_EQ (&editor->routeBar.getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 16);

    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight(), limits->getMaximumWidth(),
                                     limits->getMaximumHeight()),
               juce::Rectangle<int> (1000, 744, 3200, 2000));
    ASSERT_NE (editor->resizableCorner, nullptr);
    // The corner is 18 px square and ends at the window's edges: 1440 - 18 = 1422 and 940 - 18 =
    // 922.
    EXPECT_EQ (editor->resizableCorner->getBounds(), juce::Rectangle<int> (1422, 922, 18, 18));

    EXPECT_EQ (editor->tooltipWindow.getParentComponent(), editor);
    EXPECT_EQ (editor->presetField.getName(), "Preset");
    EXPECT_EQ (editor->copySlotButton.getButtonText(), "Copy to B");

    const std::initializer_list<juce::Component*> children { &editor->routeBar,   &editor->inputMeter,  &editor->outputMeter,
                                                             &editor->presetField, &editor->mixSlider,  &editor->deltaButton,
                                                             &editor->copySlotButton };

    for (auto* child : children)
    {
        EXPECT_EQ (child->getParentComponent(), editor);
        EXPECT_TRUE (child->isVisible());
    }

    // As a wrapper closes it: the processor is told first.
    processor.editorBeingDeleted (editor);
    // In JUCE it is editorBeingDeleted that clears the active editor. The base destructor asserts
    // that this has happened, so the two calls can't change places.
    delete editor;
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // The processor runs on after its window has gone, and opens a new one.
    juce::AudioBuffer<float> buffer (2, 512);
    // A new AudioBuffer has undefined contents, so it is silenced before it is processed.
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    auto* again = processor.createEditorIfNeeded();
    EXPECT_NE (dynamic_cast<QuorvAudioProcessorEditor*> (again), nullptr);
    processor.editorBeingDeleted (again);
    delete again;
}

TEST (EditorLifecycle, AWindowOpenedOnSlotBShowsSlotBAndOffersACopyToA)
{
    TemporaryConfigHome home;
    QuorvAudioProcessor processor;
    // The slot is chosen before the editor exists, so the caption has to be right from
    // construction, while the A and B buttons are checked after the first tick.
    processor.selectSlot (1);

    QuorvAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.copySlotButton.getButtonText(), "Copy to A");

    editor.timerCallback();
    EXPECT_FALSE (editor.slotAButton.getToggleState());
    EXPECT_TRUE (editor.slotBButton.getToggleState());
}

TEST_F (EditorTest, DraggingAChipWritesTheNewOrderIntoTheRouteWord)
{
    const struct { ModuleOrder order; RouteWord word; } cases[] = {
        { { 5, 4, 1, 2, 0, 3 }, kDefaultRouteWord },
        { { 0, 1, 2, 3, 4, 5 }, packed ({ 0, 1, 2, 3, 4, 5 }) },
        { { 0, 3, 5, 4, 1, 2 }, packed ({ 0, 3, 5, 4, 1, 2 }) },
        { { 8, 9, 2, 3, 4, 5 }, packed ({ 0, 1, 2, 3, 4, 5 }) }, // three bits a field
    };

    for (const auto& c : cases)
    {
        // Calling the callback directly allows orders that no drag could produce, such as one with
        // modules 8 and 9.
        editor->routeBar.onOrderChanged (c.order);
        EXPECT_EQ (processor.moduleRoute.load(), c.word);
    }

    // The default order starts with SPACE; dragged to the far right, it is processed last.
    processor.moduleRoute.store (kDefaultRouteWord);
    // The bar takes the stored order at a tick, and the chip positions read next depend on it.
    tick();
    // The name is the part to drag by; the solo box and the power dot of a chip have clicks of
    // their own.
    const auto from = chip (0).name.getCentre();
    window.press (from);
    window.dragTo ({ (float) editor->routeBar.getRight() - 2.0f, from.y });
    window.release ({ (float) editor->routeBar.getRight() - 2.0f, from.y });

    // Module 5 leaves the front of 5, 4, 1, 2, 0, 3 and goes to the end, and the other five move
    // up one place in their old order.
    EXPECT_EQ (processor.getModuleOrder(), (ModuleOrder { 4, 1, 2, 0, 3, 5 }));
}

TEST_F (EditorTest, SoloRequestsSwitchSoloOffForTheSoloedModuleAndLimitTheIndex)
{
    // A negative request ends solo, and one past the last module means module 5. With 5 soloed, a
    // request for 9 leaves 5 on: the request is compared with the soloed module before it is
    // limited, so it does not count as asking for the same one twice.
    const struct { int soloed; int request; int result; } cases[] = {
        { -1, 2, 2 }, { 2, 2, -1 }, { 2, 4, 4 }, { -1, 9, 5 }, { 5, 9, 5 }, { -1, -1, -1 }, { 3, -1, -1 }, { 1, -7, -1 },
    };

    for (const auto& c : cases)
    {
        processor.soloModule.store (c.soloed);
        editor->routeBar.onSoloModule (c.request);
        EXPECT_EQ (processor.soloModule.load(), c.result) << c.soloed << " asked for " << c.request;
        EXPECT_EQ (editor->routeBar.getSoloedModule(), c.result);
    }

    // The "S" box of the chip at position 1 (delay in the default order), twice.
    processor.soloModule.store (-1);
    window.click (chip (1).soloBox.getCentre());
    // The chip reports the module it holds, not its place: position 1 of the default order holds
    // module 4.
    EXPECT_EQ (processor.soloModule.load(), (int) delayModule);
    window.click (chip (1).soloBox.getCentre());
    EXPECT_EQ (processor.soloModule.load(), -1);
}

TEST_F (EditorTest, ModuleLevelsAndSwitchesAreReadWithTheIndexLimitedToTheModules)
{
    // The levels run from 0.1 to 0.6, all different, so a reading from the wrong module can't
    // pass.
    for (int m = 0; m < kNumModules; ++m)
        processor.moduleOutputPeaks[m].store (0.1f + 0.1f * (float) m);

    const struct { int asked; int module; } cases[] = { { -1, 0 }, { 0, 0 }, { 3, 3 }, { 5, 5 }, { 9, 5 } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (editor->routeBar.getModuleLevel (c.asked), 0.1f + 0.1f * (float) c.module) << c.asked;

    const char* const ids[] = { "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" };

    for (int m = 0; m < kNumModules; ++m)
    {
        // Exactly one module is off in each round, so a wrong index shows up as a wrong answer.
        // With module 0 off, the indices -2, -1 and 0 must all report off, and with module 5 off,
        // 5 to 8 must.
        for (int other = 0; other < kNumModules; ++other)
            set (ids[other], other == m ? 0.0f : 1.0f);

        for (int asked = -2; asked < 9; ++asked)
            EXPECT_EQ (editor->routeBar.isModuleOn (asked), juce::jlimit (0, 5, asked) != m) << m << " off, asked " << asked;
    }
}

TEST_F (EditorTest, PowerDotFlipsTheModuleSwitchInsideOneGesture)
{
    const struct { int asked; const char* id; } cases[] = { { 0, "sat.on" }, { 3, "dyn.on" }, { -4, "sat.on" }, { 8, "rev.on" } };

    for (const auto& c : cases)
    {
        const auto before = get (c.id);
        // The counter is made anew for each case, after the old value has been read, so it covers
        // just the one toggle below.
        GestureCounter counter (parameter (c.id));
        editor->routeBar.onToggleModule (c.asked);
        EXPECT_TRUE (counter.sawOneGesture()) << c.asked;
        // A switch holds 0 or 1, so 1 - before is its other state. Comparing with the old value
        // keeps the cases independent of what earlier ones left behind.
        EXPECT_EQ (get (c.id), 1.0f - before) << c.asked;
    }

    // The chip at position 4 is saturation in the default order.
    GestureCounter counter (parameter ("sat.on"));
    const auto before = get ("sat.on");
    // Position 4 of 5, 4, 1, 2, 0, 3 holds module 0, whose switch is sat.on.
    window.click (chip (4).powerDot.getCentre());
    EXPECT_TRUE (counter.sawOneGesture());
    EXPECT_EQ (get ("sat.on"), 1.0f - before);
}

TEST_F (EditorTest, DeltaClicksSetTheProcessorsListeningFlag)
{
    click (editor->deltaButton);
    // No tick is needed in this direction: the click itself sets the flag.
    EXPECT_TRUE (processor.deltaMonitoring.load());
    EXPECT_TRUE (editor->deltaButton.getToggleState());

    click (editor->deltaButton);
    EXPECT_FALSE (processor.deltaMonitoring.load());
}

TEST_F (EditorTest, SlotButtonsSwitchSlotsAndCopyFillsTheOtherSlot)
{
    // Gives slot A a value to recognise, so that its loss after the copy can be seen further down.
    set ("sat.drive", 0.7f);
    click (editor->slotBButton);
    EXPECT_EQ (processor.currentSlot, 1);
    EXPECT_EQ (get ("sat.on"), 0.0f);   // the first visit to B starts unprocessed
    EXPECT_FALSE (editor->slotBButton.getToggleState()); // the buttons wait for the timer

    tick();
    EXPECT_FALSE (editor->slotAButton.getToggleState());
    EXPECT_TRUE (editor->slotBButton.getToggleState());
    EXPECT_EQ (editor->copySlotButton.getButtonText(), "Copy to A");

    click (editor->copySlotButton);
    ASSERT_TRUE (processor.abSlots[0].isValid());
    // The live state is slot B's at this point. isEquivalentTo compares contents, so the stored
    // tree may be a separate copy.
    EXPECT_TRUE (processor.abSlots[0].isEquivalentTo (processor.createStateTree()));

    // A now holds B's sound, which comes back when switching to A.
    click (editor->slotAButton);
    EXPECT_EQ (processor.currentSlot, 0);
    EXPECT_EQ (get ("sat.on"), 0.0f);
    // The 0.7 set at the start has been overwritten by the copy. If switching slots had brought
    // back A's own old state, it would still be here.
    EXPECT_NE (get ("sat.drive"), 0.7f);

    tick();
    EXPECT_TRUE (editor->slotAButton.getToggleState());
    EXPECT_FALSE (editor->slotBButton.getToggleState());
    EXPECT_EQ (editor->copySlotButton.getButtonText(), "Copy to B");
}

TEST_F (EditorTest, HeaderButtonsStepThroughPresetsAndSaveTheLoadedUserPreset)
{
    const auto& factory = getFactoryPresets();

    click (editor->nextPresetButton);
    EXPECT_EQ (editor->presetStore.getCurrentPresetName(), factory[1].name);
    click (editor->previousPresetButton);
    // The first step back returns to the first factory preset, and the second wraps round to the
    // last.
    click (editor->previousPresetButton);
    EXPECT_EQ (editor->presetStore.getCurrentPresetName(), factory.back().name);

    writeUserPreset ("Kick", "sat.drive", 0.2f);
    editor->presetStore.loadUserPreset ("Kick");
    EXPECT_FLOAT_EQ (get ("sat.drive"), 0.2f);
    // The value is changed after loading, so the file can hold 0.6 only if the save wrote the
    // current state over the loaded preset.
    set ("sat.drive", 0.6f);
    click (editor->savePresetButton);

    const auto saved = juce::XmlDocument::parse (home.presetFolder().getChildFile ("Kick.xml"));
    ASSERT_NE (saved, nullptr);
    auto restored = juce::ValueTree::fromXml (*saved);
    const auto drive = restored.getChildWithProperty ("id", "sat.drive");
    EXPECT_FLOAT_EQ ((float) drive.getProperty ("value"), 0.6f);
}

TEST_F (EditorTest, TimerShowsTheProcessorsOrderExceptWhileAChipIsDragged)
{
    const ModuleOrder ordered { 0, 1, 2, 3, 4, 5 };
    // With this order each position holds the module of the same number, which makes the moves
    // below easy to read.
    processor.moduleRoute.store (packed (ordered));
    tick();
    EXPECT_EQ (editor->routeBar.getOrder(), ordered);
    EXPECT_EQ (editor->getLaidOutOrder(), ordered);

    // Each step of a drag writes the route, and the panels follow it at the next tick.
    const auto from = chip (0).name.getCentre();
    window.press (from);
    // The chip at position 0 is dropped on position 2, so 1 and 2 each move one place to the left.
    window.dragTo (chip (2).name.getCentre());
    const auto dragged = editor->routeBar.getOrder();
    EXPECT_EQ (dragged, (ModuleOrder { 1, 2, 0, 3, 4, 5 }));

    const ModuleOrder elsewhere { 5, 4, 3, 2, 1, 0 };
    // This replaces the route that the drag has just written, as a change from outside the editor
    // would in the middle of a drag.
    processor.moduleRoute.store (packed (elsewhere));
    tick();
    // During the drag the two may disagree: the bar keeps what the mouse shows, while the panels
    // already follow the processor.
    EXPECT_EQ (editor->routeBar.getOrder(), dragged);
    EXPECT_EQ (editor->getLaidOutOrder(), elsewhere);

    // Letting go must not write the dragged order again, or the next tick would show that order
    // and not the one stored in the meantime.
    window.release (chip (2).name.getCentre());
    tick();
    EXPECT_EQ (editor->routeBar.getOrder(), elsewhere);
}

TEST_F (EditorTest, TimerLaysOutAgainOnlyWhenTheDecodedOrderChanges)
{
    // Every layout stores the window's size, so a size written here shows whether one ran.
    const auto layoutRan = [this]
    {
        // No window has a width of -1, so the real width can only come back through a layout.
        processor.editorWidth.store (-1);
        tick();
        return processor.editorWidth.load() == editor->getWidth();
    };

    // The first tick already finds the default order laid out by the constructor.
    EXPECT_FALSE (layoutRan());

    processor.moduleRoute.store (packed ({ 0, 3, 5, 4, 1, 2 }));
    EXPECT_TRUE (layoutRan());
    EXPECT_FALSE (layoutRan());

    // Fields of 6 and 7 are taken modulo 6: this word decodes to 0, 1, 2, 3, 4, 5.
    const RouteWord highFields = 6u | 7u << 3 | 2u << 6 | 3u << 9 | 4u << 12 | 5u << 15;
    processor.moduleRoute.store (highFields);
    // The order shown before was 0, 3, 5, 4, 1, 2. The first two fields now decode as 6 % 6 = 0
    // and 7 % 6 = 1, so the decoded order does change.
    EXPECT_TRUE (layoutRan());
    EXPECT_EQ (editor->getLaidOutOrder(), (ModuleOrder { 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ (editor->routeBar.getOrder(), (ModuleOrder { 0, 1, 2, 3, 4, 5 }));

    // A different word with the same decoded order: comparing the raw words would lay out again
    // here for nothing.
    processor.moduleRoute.store (packed ({ 0, 1, 2, 3, 4, 5 }));
    EXPECT_FALSE (layoutRan());
}

TEST_F (EditorTest, DeltaSlotAndBypassButtonsFollowTheProcessor)
{
    processor.deltaMonitoring.store (true);
    EXPECT_FALSE (editor->deltaButton.getToggleState());
    tick();
    EXPECT_TRUE (editor->deltaButton.getToggleState());
    // Showing the flag must not write it: a button that acted on the tick's update as on a click
    // could switch the flag back off.
    EXPECT_TRUE (processor.deltaMonitoring.load());

    processor.deltaMonitoring.store (false);
    tick();
    EXPECT_FALSE (editor->deltaButton.getToggleState());

    tick();
    EXPECT_TRUE (editor->slotAButton.getToggleState());
    EXPECT_FALSE (editor->slotBButton.getToggleState());
    processor.selectSlot (1);
    tick();
    EXPECT_FALSE (editor->slotAButton.getToggleState());
    EXPECT_TRUE (editor->slotBButton.getToggleState());
    // Likewise, updating the slot buttons must not select a slot.
    EXPECT_EQ (processor.currentSlot, 1);

    // A host's change of the bypass reaches the button through its attachment.
    set ("main.bypass", 1.0f);
    // There is no tick in between, unlike for the other buttons in this test.
    EXPECT_TRUE (editor->bypassButton.getToggleState());
    click (editor->bypassButton);
    EXPECT_EQ (get ("main.bypass"), 0.0f);
}

TEST (EditorStartup, DeltaSetByTheStartupHookShowsAtTheFirstTick)
{
    TemporaryConfigHome home;
    // The variable has to be in place before the processor is constructed, and it stays until the
    // end of the test.
    ScopedEnvironment monitor ("QV_MONITOR", "delta=1");
    QuorvAudioProcessor processor;
    QuorvAudioProcessorEditor editor (processor);

    EXPECT_FALSE (editor.deltaButton.getToggleState());
    editor.timerCallback();
    EXPECT_TRUE (editor.deltaButton.getToggleState());
}

TEST_F (EditorTest, PresetFieldTakesNameAndTagOnlyWhenTheNameChanges)
{
    // The field is empty until the first tick, which brings in the name and the tag together.
    EXPECT_EQ (editor->presetField.displayName, "");
    tick();
    EXPECT_EQ (editor->presetField.displayName, "Init");
    EXPECT_EQ (editor->presetField.displayTag, "Factory");

    writeUserPreset ("Kick");
    // This preset stays when Kick.xml is moved away below, so a search that ignored case would
    // still find a match for KICK and show the User tag.
    writeUserPreset ("kick");
    editor->presetStore.loadUserPreset ("Kick");
    tick();
    EXPECT_EQ (editor->presetField.displayName, "Kick");
    EXPECT_EQ (editor->presetField.displayTag, "User");

    // The tag is decided when the name changes: loading a preset of the same name keeps it.
    home.presetFolder().getChildFile ("Kick.xml").moveFileTo (home.presetFolder().getChildFile ("Gone.xml"));
    editor->presetStore.setCurrentPresetName ("Kick");
    // With its file gone, a new lookup of Kick would no longer find a user preset. The User tag
    // staying shows that an unchanged name starts no lookup.
    tick();
    EXPECT_EQ (editor->presetField.displayTag, "User");

    // Names compare by case: "KICK" is no user preset.
    editor->presetStore.setCurrentPresetName ("KICK");
    tick();
    EXPECT_EQ (editor->presetField.displayName, "KICK");
    EXPECT_EQ (editor->presetField.displayTag, "Factory");
}

TEST_F (EditorTest, IdleTicksRepaintNothingAndMasterValuesRepaintOnlyTheirSection)
{
    // The dynamics panel's scope scrolls on until 225 ticks in a row have shown no activity.
    for (int i = 0; i <= 225; ++i)
        tick();

    // Recording starts after the 226 ticks above, so the repaints of the scope running out are not
    // in the list.
    recordRepaints();
    tick();
    tick();
    EXPECT_TRUE (repaints.empty());

    set ("main.mix", 0.25f);
    // Setting the parameter moves the slider through its attachment, which can ask for repaints of
    // its own. They are dropped here, so that what remains comes from the tick.
    repaints.clear();
    tick();
    ASSERT_EQ (repaints.size(), 1u);
    EXPECT_EQ (repaints[0], editor->masterArea);

    // The second tick finds the value it has already shown and stays quiet.
    repaints.clear();
    tick();
    EXPECT_TRUE (repaints.empty());

    // A slider that holds no number always counts as changed.
    editor->mixAttachment.reset();
    // NaN is unequal even to itself, so the value remembered from the last tick can't match it.
    // The attachment is gone by now, so the parameter can't put a number back into the slider.
    editor->mixSlider.setValue (std::numeric_limits<double>::quiet_NaN(), juce::dontSendNotification);
    // This tick sees a number turn into NaN, which is an ordinary change. Its repaints are
    // dropped, and the next tick tests NaN against NaN.
    tick();
    repaints.clear();
    tick();
    EXPECT_FALSE (repaints.empty());
}

TEST_F (EditorTest, TickRefreshesTheBarsAndPanelsFromTheParameterTree)
{
    // A knob without the property gives an empty var, which converts to false, so it counts as not
    // greyed.
    const auto greyed = [] (const Knob& knob) { return (bool) knob.slider.getProperties()[ComponentKeys::glassOff]; };

    const struct
    {
        const char* id;
        float from, to;
        std::function<bool (QuorvAudioProcessorEditor&)> shown;
    } cases[] = {
        { "util.on", 1.0f, 0.0f, [&] (QuorvAudioProcessorEditor& e) { return greyed (e.utilityBar.gainKnob); } },
        { "sat.on", 1.0f, 0.0f, [&] (QuorvAudioProcessorEditor& e) { return greyed (e.saturationPanel.driveKnob); } },
        { "eq.on", 1.0f, 0.0f, [&] (QuorvAudioProcessorEditor& e) { return greyed (*e.eqPanel.getKnob (0, ".freq")); } },
        { "flt.on", 1.0f, 0.0f, [&] (QuorvAudioProcessorEditor& e) { return greyed (e.filterPanel.getSweepKnob()); } },
        { "dyn.mode", 0.0f, 3.0f, [] (QuorvAudioProcessorEditor& e) { return e.dynamicsPanel.bandStrip.isVisible(); } },
        { "dly.sync", 0.0f, 1.0f, [] (QuorvAudioProcessorEditor& e) { return e.delayPanel.divisionKnob.isVisible(); } },
        { "rev.on", 1.0f, 0.0f, [&] (QuorvAudioProcessorEditor& e) { return greyed (e.reverbPanel.decayKnob); } },
    };

    for (const auto& c : cases)
    {
        // Values are in the parameter's own range, not scaled to 0 to 1, as the 3 for dyn.mode
        // shows. The tick after the starting value settles the panel, so the change to the second
        // value is the one being observed.
        set (c.id, c.from);
        tick();
        set (c.id, c.to);
        // This check makes the next one meaningful: the new value is in the parameter tree, but
        // the panel has not read it yet.
        EXPECT_FALSE (c.shown (*editor)) << c.id << ": shown before the tick";
        tick();
        EXPECT_TRUE (c.shown (*editor)) << c.id << ": not shown after the tick";
    }

    // A macro name is set on the processor and not through a parameter, so it is checked apart
    // from the table.
    processor.setMacroName (1, "BLOOM");
    EXPECT_NE (editor->macroBar.macroKnobs[1]->getLabel(), "BLOOM");
    tick();
    EXPECT_EQ (editor->macroBar.macroKnobs[1]->getLabel(), "BLOOM");
}

TEST_F (EditorTest, ChildrenStackInConstructionOrder)
{
    // Panels first, then the utility bar and the meters, then the chain and macro bars, then
    // the header: later children paint over earlier ones.
    const std::initializer_list<juce::Component*> order { &editor->saturationPanel, &editor->eqPanel,
                                                           &editor->filterPanel,     &editor->dynamicsPanel,
                                                           &editor->delayPanel,      &editor->reverbPanel,
                                                           &editor->utilityBar,      &editor->inputMeter,
                                                           &editor->outputMeter,     &editor->routeBar,
                                                           &editor->macroBar,        &editor->previousPresetButton };
    // getIndexOfChildComponent returns -1 for a component that is not a child, so starting at -1
    // makes even the first check fail for a missing one.
    auto previous = -1;

    for (auto* child : order)
    {
        const auto index = editor->getIndexOfChildComponent (child);
        // The indices have to rise but need not be consecutive, so other children may lie between
        // those listed.
        EXPECT_GT (index, previous);
        previous = index;
    }
}

TEST_F (EditorTest, CopyCaptionFollowsTheCurrentSlot)
{
    // The slot number is written directly, without the exchange of states that selectSlot makes,
    // to show that the caption depends on the number alone.
    processor.currentSlot = 1;
    tick();
    EXPECT_EQ (editor->copySlotButton.getButtonText(), "Copy to A");
    processor.currentSlot = 0;
    tick();
    EXPECT_EQ (editor->copySlotButton.getButtonText(), "Copy to B");
}

TEST_F (EditorTest, WindowSizeTravelsWithTheStateToTheNextWindow)
{
    editor->setSize (1600, 1000);
    // setSize lays the editor out before it returns, and the layout stores the size, so no tick is
    // needed.
    EXPECT_EQ (processor.editorWidth.load(), 1600);
    EXPECT_EQ (processor.editorHeight.load(), 1000);

    const auto saved = statedata::parse (statedata::save (processor));
    EXPECT_EQ ((int) saved.getProperty ("uiW"), 1600);
    EXPECT_EQ ((int) saved.getProperty ("uiH"), 1000);

    // The editor leaves the window before close() so that the window keeps no link to it. The next
    // one opens on the same processor and finds the size there.
    window.removeChildComponent (editor.get());
    close();
    open();
    window.show (*editor, editor->getLocalBounds());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1600, 1000));

    // A host's state sets the size of the window opened after it.
    QuorvAudioProcessor other;
    auto tree = processor.createStateTree();
    // setProperty returns the tree, which allows the chain, and the null arguments mean that no
    // undo step is recorded.
    tree.setProperty ("uiW", 1800, nullptr).setProperty ("uiH", 1100, nullptr);
    const auto block = statedata::frame (tree);
    other.setStateInformation (block.getData(), (int) block.getSize());

    // The size has to come from the state just loaded, as this processor has not had an editor
    // before.
    QuorvAudioProcessorEditor reopened (other);
    EXPECT_EQ (reopened.getWidth(), 1800);
    EXPECT_EQ (reopened.getHeight(), 1100);
}

TEST (ResizeDescendants, VisitsEveryChildDepthFirstInChildOrder)
{
    std::vector<juce::String> visits;

    struct Node : juce::Component
    {
        // All the nodes write to one shared log, so its order is the order of the visits across
        // the whole tree.
        Node (const juce::String& name, std::vector<juce::String>& log) : juce::Component (name), visits (log) {}
        void resized() override { visits.push_back (getName()); }
        std::vector<juce::String>& visits;
    };

    Node root ("root", visits), a ("a", visits), a1 ("a1", visits), a2 ("a2", visits), b ("b", visits), b1 ("b1", visits);
    // addChildComponent leaves a child invisible, so this also shows that hidden components are
    // visited.
    root.addChildComponent (a);
    root.addChildComponent (b);
    a.addChildComponent (a1);
    a.addChildComponent (a2);
    b.addChildComponent (b1);
    visits.clear();

    resizeDescendants (root);
    // The root itself is not in the list: only what lies below it is resized. Both children of a
    // come before b, as depth first requires.
    EXPECT_EQ (visits, (std::vector<juce::String> { "a", "a1", "a2", "b", "b1" }));
}

TEST (Attachments, BindWhenTheTreeHoldsTheParameterAndStayEmptyOtherwise)
{
    QuorvAudioProcessor processor;
    auto& mix = *processor.parameters.getParameter ("main.mix");

    juce::Slider slider;
    slider.setValue (0.3, juce::dontSendNotification);
    // For an unknown id the result is null and the slider keeps its 0.3, so a control without a
    // parameter stays usable.
    EXPECT_EQ (makeSliderAttachment (processor.parameters, "no.such", slider), nullptr);
    EXPECT_EQ (slider.getValue(), 0.3);

    // Declared after the slider and so destroyed before it, since an attachment refers to its
    // control.
    auto sliderAttachment = makeSliderAttachment (processor.parameters, "main.mix", slider);
    ASSERT_NE (sliderAttachment, nullptr);
    // Binding copies the parameter's value into the slider at once, replacing the 0.3.
    EXPECT_EQ (slider.getValue(), 1.0);
    mix.setValueNotifyingHost (0.25f);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25);

    juce::ToggleButton button;
    EXPECT_EQ (makeButtonAttachment (processor.parameters, "no.such", button), nullptr);

    auto buttonAttachment = makeButtonAttachment (processor.parameters, "util.mute", button);
    ASSERT_NE (buttonAttachment, nullptr);
    // The button is tested in the other direction, from the control to the parameter. The
    // notification is synchronous, so the parameter has its new value by the next line.
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor.getParameterValue ("util.mute"), 1.0f);
}

TEST (Attachments, ModuleSwitchIdsByIndexWithTheEndsForOutOfRange)
{
    // Indices below 0 give the first module and those above 5 the last, so a caller gets a real
    // parameter id for each index tried here.
    const struct { int module; const char* id; } cases[] = {
        { -5, "sat.on" }, { -1, "sat.on" }, { 0, "sat.on" }, { 1, "eq.on" }, { 2, "flt.on" },
        { 3, "dyn.on" },  { 4, "dly.on" },  { 5, "rev.on" }, { 6, "rev.on" }, { 1000, "rev.on" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (moduleOnParamId (c.module), c.id) << c.module;
}
