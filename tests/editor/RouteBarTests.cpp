/*
 * Exercises a RouteBar without a window: synthetic mouse events go in, and callback records, chip
 * geometry and rendered pixels come out. The fixture wires the bar's callbacks to plain members,
 * so a test sets solo, level and switch state, acts on the bar, then reads which orders or
 * requests were sent. Positions and modules are separate numbers throughout: chips, parts and the
 * drag index go by position, while callbacks, levels and switches go by module, with the order
 * mapping one to the other. State kept by the bar is brought in through refresh(), whereas the
 * power switches are asked for again on painting. Paint tests sample single pixels or measure ink
 * against a known background.
 */
#include "editor/RouteBar.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // Indexed by position, holding the module shown there: position 0 shows module 5 and position
    // 2 shows module 1. The expected module numbers and orders in the tests are worked out from
    // this, so changing it means redoing them.
    const ModuleOrder defaultOrder { 5, 4, 1, 2, 0, 3 };
    // Rendered under the bar, so a pixel the bar leaves unpainted reads as this black and the
    // tests can tell ink from empty space.
    const juce::Colour canvas (0xff000000);

    constexpr int kBarWidth = 1352; // the chain row of the window at its default size
    constexpr int kBarHeight = 40;

    // Counts the bar's repaint requests, which reach its cached image even without a window.
    struct RepaintCounter : juce::CachedComponentImage
    {
        explicit RepaintCounter (int& countToUse) : count (countToUse) {}

        void paint (juce::Graphics&) override {}
        // Returning true lets JUCE carry on with its normal repaint handling; false would mean
        // that the cached image deals with the repaint itself.
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}

        // Refers to the fixture's counter, so a test can reset and read the count although the bar
        // owns this object.
        int& count;
    };

    // A bar whose callbacks record what it asks for and read module state the test sets.
    struct RouteBarTest : ::testing::Test
    {
        // The callbacks capture this fixture and index its arrays directly, so the bar may only
        // ask about modules 0 to 5. Having no solo is expressed as -1 and never used as an index.
        RouteBarTest()
        {
            bar.setSize (kBarWidth, kBarHeight);
            bar.onOrderChanged = [this] (const ModuleOrder& o) { sentOrders.push_back (o); };
            bar.onSoloModule = [this] (int m) { soloRequests.push_back (m); };
            bar.onToggleModule = [this] (int m) { toggleRequests.push_back (m); };
            bar.getSoloedModule = [this] { return solo; };
            bar.getModuleLevel = [this] (int m) { return levels[(size_t) m]; };
            bar.isModuleOn = [this] (int m) { return on[(size_t) m]; };
        }

        void countRepaints()
        {
            // JUCE drops repaint requests of an invisible component before they reach the cached
            // image, so without this the count would stay at 0.
            bar.setVisible (true);
            // The component takes ownership of the raw pointer. Installing the image triggers a
            // repaint of its own, which is why the count is reset only afterwards.
            bar.setCachedComponentImage (new RepaintCounter (repaints));
            repaints = 0;
        }

        // Asks the bar for its bounds on each call, so after a reorder the same position gives the
        // chip that stands there now.
        juce::Rectangle<float> chip (int position) const { return bar.getChipBounds()[(size_t) position]; }
        RouteChipParts parts (int position) const { return routeChipParts (chip (position)); }

        void press (juce::Point<float> p, juce::ModifierKeys mods = {})
        {
            bar.mouseDown (syntheticMouseEvent (bar, p, mods));
        }

        // The height is fixed at the middle of the 40 px bar; the drag tests vary only x.
        void dragTo (float x) { bar.mouseDrag (syntheticMouseEvent (bar, { x, 20.0f })); }
        void release() { bar.mouseUp (syntheticMouseEvent (bar, { 0.0f, 20.0f })); }

        juce::Image render()
        {
            // Calls paint() directly, so no window is needed and the bar's visibility does not
            // matter.
            return probe::render (bar.getWidth(), bar.getHeight(), [this] (juce::Graphics& g) { bar.paint (g); }, canvas);
        }

        RouteBar bar;
        std::vector<ModuleOrder> sentOrders;
        std::vector<int> soloRequests, toggleRequests;
        // Holds a module number, not a position; -1 means that nothing is soloed.
        int solo = -1;
        std::array<float, kNumModules> levels {};
        std::array<bool, kNumModules> on { true, true, true, true, true, true };
        int repaints = 0;
    };

}

TEST (RouteBarHeat, FollowsTheOutputPeakFromMinusThreeDecibels)
{
    // Inverse of the decibel formula for amplitudes: -2 dB gives about 0.794.
    const auto dB = [] (float db) { return std::pow (10.0f, db / 20.0f); };

    // The expected values climb by 5 per decibel above -3 dB and stop at 15: -2 dB is 1 dB above
    // the floor, giving 5, and 0 dB is 3 above, giving 15. A peak of 0.708 lies just over the
    // floor, by far less than one step, so it still rounds to 0. NaN has to end at 0, while
    // infinity is limited like any loud peak.
    const struct { const char* what; float peak; int heat; } cases[] = {
        { "0.7 is below the floor", 0.7f, 0 },
        { "0.708 rounds to 0", 0.708f, 0 },
        { "-2 dBFS", dB (-2.0f), 5 },
        { "-1 dBFS", dB (-1.0f), 10 },
        { "0 dBFS", 1.0f, 15 },
        { "+6 dBFS is limited", 2.0f, 15 },
        { "silence", 0.0f, 0 },
        { "negative", -1.0f, 0 },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "infinity", std::numeric_limits<float>::infinity(), 15 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (moduleHeatLevel (c.peak), c.heat) << c.what;
}

TEST_F (RouteBarTest, SetOrderStoresAndRepaintsOnlyOnAChange)
{
    countRepaints();
    const auto defaultBounds = bar.getChipBounds();

    // The bar already starts in this order, so setting it again must cost no repaint.
    bar.setOrder (defaultOrder);
    EXPECT_EQ (repaints, 0);

    const ModuleOrder reordered { 0, 3, 5, 4, 1, 2 };
    bar.setOrder (reordered);
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (bar.getOrder(), reordered);
    // Chip bounds depend on the order as well as the position, so they must be laid out anew
    // whenever the order changes.
    EXPECT_EQ (bar.getChipBounds(), layoutRouteChips (reordered, (float) kBarHeight));
    EXPECT_NE (bar.getChipBounds(), defaultBounds);
}

TEST_F (RouteBarTest, RefreshRepaintsOnlyWhenSoloSwitchesOrHeatChange)
{
    countRepaints();

    // The last polled on-mask starts at 0, so the first poll, with every module on, repaints.
    bar.refresh();
    EXPECT_GT (repaints, 0);

    // The steps build on each other, so their order matters: "same again" relies on solo still
    // being 2, and the last step undoes the third. Levels 0.9 and 0.9005 both come to heat 10
    // (about 10.42 and 10.45 before rounding), so the second needs no repaint.
    const struct { const char* what; std::function<void()> change; bool repaint; } steps[] = {
        { "solo", [this] { solo = 2; }, true },
        { "same again", [] {}, false },
        { "a module switched off", [this] { on[4] = false; }, true },
        { "heat of one module", [this] { levels[3] = 0.9f; }, true },
        { "a level change within the same heat", [this] { levels[3] = 0.9005f; }, false },
        { "a level below the floor", [this] { levels[1] = 0.5f; }, false },
        { "solo off and heat at once", [this] { solo = -1; levels[0] = 1.0f; }, true },
        { "switched on again", [this] { on[4] = true; }, true },
    };

    for (const auto& step : steps)
    {
        // Each step counts from zero, and only whether a repaint happened is compared, not how
        // many were requested.
        repaints = 0;
        step.change();
        bar.refresh();
        EXPECT_EQ (repaints > 0, step.repaint) << step.what;
    }
}

TEST_F (RouteBarTest, APressGoesToTheNearestChipWhereverItLands)
{
    // None of these points hits a switch, so each press starts a drag of the chip nearest in x,
    // even from outside the chips.
    const struct { const char* what; juce::Point<float> at; int dragIndex; } cases[] = {
        { "on the caption", { 20.0f, 20.0f }, 0 },
        { "right of the last chip", { (float) kBarWidth - 5.0f, 20.0f }, 5 },
        { "above a chip's name", { parts (3).name.getCentreX(), 1.0f }, 3 },
        { "in the gap after a chip", { chip (1).getRight() + 2.0f, 20.0f }, 1 },
    };

    for (const auto& c : cases)
    {
        press (c.at);
        EXPECT_EQ (bar.getDragIndex(), c.dragIndex) << c.what;
        release();
        // Releasing must end the drag, or the next case would start from a stale index.
        EXPECT_EQ (bar.getDragIndex(), -1) << c.what;
    }

    // Pressing and releasing without moving leaves the order alone, so nothing at all is reported
    // for these cases.
    EXPECT_TRUE (toggleRequests.empty());
    EXPECT_TRUE (soloRequests.empty());
    EXPECT_TRUE (sentOrders.empty());
}

TEST_F (RouteBarTest, PowerDotSoloBoxAltAndBody)
{
    enum Action { toggle, soloAction, drag };
    constexpr int position = 2; // SCULPT in the default order
    const auto p = parts (position);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    // The area that reacts is tested apart from the drawn dot, so clicks at its corner and edges
    // are checked too.
    const auto& power = p.powerHitArea;
    const auto& s = p.soloBox;

    // Hit areas include their top and left edges but exclude the right and bottom ones, as JUCE
    // rectangles do, so a point on an excluded edge falls through to a drag. The power area wins
    // over alt, which turns a press on the name or grip into a solo request.
    const struct { const char* what; juce::Point<float> at; juce::ModifierKeys mods; Action action; } cases[] = {
        { "power dot", p.powerDot.getCentre(), {}, toggle },
        { "power area, top left corner", power.getTopLeft(), {}, toggle },
        { "power area, right edge", { power.getRight(), p.centreY }, {}, drag },
        { "power area, bottom edge", { power.getCentreX(), power.getBottom() }, {}, drag },
        { "above the power area", { power.getCentreX(), power.getY() - 0.5f }, {}, drag },
        { "alt on the power dot", p.powerDot.getCentre(), alt, toggle },
        { "S box", s.getCentre(), {}, soloAction },
        { "S box, top left corner", s.getTopLeft(), {}, soloAction },
        { "S box, right edge", { s.getRight(), s.getCentreY() }, {}, drag },
        { "S box, bottom edge", { s.getCentreX(), s.getBottom() }, {}, drag },
        { "alt on the name", p.name.getCentre(), alt, soloAction },
        { "alt on the grip", p.gripDots[0].getCentre(), alt, soloAction },
        { "name", p.name.getCentre(), {}, drag },
        { "grip", p.gripDots[2].getCentre(), {}, drag },
    };

    for (const auto& c : cases)
    {
        toggleRequests.clear();
        soloRequests.clear();

        press (c.at, c.mods);

        // Requests carry the module, not the position: position 2 holds module 1 in the default
        // order, hence the expected 1.
        EXPECT_EQ (toggleRequests, c.action == toggle ? std::vector<int> { 1 } : std::vector<int> {}) << c.what;
        EXPECT_EQ (soloRequests, c.action == soloAction ? std::vector<int> { 1 } : std::vector<int> {}) << c.what;
        // A press that toggles or solos must leave the drag index at -1, so that moving the mouse
        // afterwards cannot reorder the chips.
        EXPECT_EQ (bar.getDragIndex(), c.action == drag ? position : -1) << c.what;

        release();
    }

    EXPECT_TRUE (sentOrders.empty());
    EXPECT_EQ (bar.getOrder(), defaultOrder);
}

TEST_F (RouteBarTest, SoloOnTheSoloedChipAsksAgain)
{
    // The owner turns a repeated request into no solo; the bar only reports the click.
    solo = 1;
    bar.refresh();
    press (parts (2).soloBox.getCentre());
    EXPECT_EQ (soloRequests, std::vector<int> { 1 });
}

TEST_F (RouteBarTest, DragToTheFarRightJumpsStraightThere)
{
    press (chip (0).getCentre());
    EXPECT_EQ (bar.getDragIndex(), 0);

    dragTo (1300.0f);
    dragTo (1310.0f);
    // Beyond the right end of the bar the target stays the last position, which the chip already
    // holds, so no further order is sent.
    dragTo ((float) kBarWidth + 400.0f);
    release();

    // The dragged module is taken out and inserted at the target while the rest close up: module 5
    // goes from position 0 to 5 and the other five each move one to the left. Swapping the two
    // ends would give a different order.
    const ModuleOrder expected { 4, 1, 2, 0, 3, 5 };
    ASSERT_EQ (sentOrders.size(), 1u) << "only the step that moved the chip is sent";
    EXPECT_EQ (sentOrders[0], expected);
    EXPECT_EQ (bar.getOrder(), expected);
    EXPECT_EQ (bar.getDragIndex(), -1);
}

TEST_F (RouteBarTest, DragStepsUseTheChipsOfTheCurrentOrder)
{
    press (chip (0).getCentre());

    // Each target is a chip centre of the order as it stands after the previous step.
    dragTo (chip (1).getCentreX());
    // Stops the test here if the step failed, since the next target is computed from the order
    // this step should have left.
    ASSERT_EQ (bar.getDragIndex(), 1);
    dragTo (chip (3).getCentreX());
    ASSERT_EQ (bar.getDragIndex(), 3);
    dragTo (chip (2).getCentreX());
    // Computed from the new layout, this is the centre of the dragged chip itself, so the step
    // changes nothing and only three orders are expected.
    dragTo (chip (2).getCentreX());
    release();

    const std::vector<ModuleOrder> expected {
        { 4, 5, 1, 2, 0, 3 },
        { 4, 1, 2, 5, 0, 3 },
        { 4, 1, 5, 2, 0, 3 },
    };
    EXPECT_EQ (sentOrders, expected);

    // The bar keeps its order between drags, so the next one starts from { 4, 1, 5, 2, 0, 3 },
    // where position 4 holds module 0.
    sentOrders.clear();
    press (chip (4).getCentre()); // HEAT
    dragTo (-50.0f);
    release();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ (sentOrders, (std::vector<ModuleOrder> { { 0, 4, 1, 5, 2, 3 } }));
}

TEST_F (RouteBarTest, NoDragAfterAClickOnASwitch)
{
    press (parts (0).soloBox.getCentre());
    dragTo (1300.0f);
    // Pressed without a release in between, so each press alone has to leave the bar with no chip
    // to drag.
    press (parts (0).powerDot.getCentre());
    dragTo (1300.0f);

    EXPECT_TRUE (sentOrders.empty());
    EXPECT_EQ (bar.getOrder(), defaultOrder);
}

TEST_F (RouteBarTest, ANarrowBarIgnoresPresses)
{
    // At zero width a press must not fall back to the nearest chip, as it would on a bar of normal
    // size.
    bar.setSize (0, kBarHeight);
    press ({ 0.0f, 20.0f });
    EXPECT_EQ (bar.getDragIndex(), -1);
    // With no drag under way, a mouse move has to be ignored rather than used with the index -1.
    dragTo (300.0f);
    EXPECT_TRUE (sentOrders.empty());
    EXPECT_TRUE (toggleRequests.empty());
    EXPECT_TRUE (soloRequests.empty());
}

TEST (RouteBarUnwired, EmptyCallbacksAreSkipped)
{
    RouteBar bar;
    bar.setSize (kBarWidth, kBarHeight);
    // Calling an empty std::function throws, so the polling here and the clicks below pass only if
    // the bar checks each callback first.
    bar.refresh();

    // A copy of the layout before the reorder; it serves for the presses, while the check of the
    // power dots below asks for the bounds again because the chips have moved by then.
    const auto chips = bar.getChipBounds();
    const auto first = routeChipParts (chips[0]);

    bar.mouseDown (syntheticMouseEvent (bar, first.powerDot.getCentre()));
    bar.mouseDown (syntheticMouseEvent (bar, first.soloBox.getCentre()));
    EXPECT_EQ (bar.getDragIndex(), -1);

    // Reordering still happens inside the bar when nobody listens.
    bar.mouseDown (syntheticMouseEvent (bar, chips[0].getCentre()));
    bar.mouseDrag (syntheticMouseEvent (bar, { 1300.0f, 20.0f }));
    bar.mouseUp (syntheticMouseEvent (bar, { 1300.0f, 20.0f }));
    EXPECT_EQ (bar.getOrder(), (ModuleOrder { 4, 1, 2, 0, 3, 5 }));

    // Without isModuleOn every module reads as on: every power dot is lit.
    const auto image = probe::render (kBarWidth, kBarHeight, [&bar] (juce::Graphics& g) { bar.paint (g); }, canvas);

    for (const auto& c : bar.getChipBounds())
        EXPECT_TRUE (probe::near (probe::at (image, routeChipParts (c).powerDot.getCentre()), Palette::accent));
}

TEST_F (RouteBarTest, SoloRaisesItsChipAndDimsTheOthers)
{
    // The brightest pixel stands for the text colour, because the edges of the letters are blended
    // with the background; the tolerance of 12 allows for strokes that never reach the full
    // colour.
    const auto nameInk = [this] (const juce::Image& image, int position)
    { return probe::brightest (image, parts (position).name.getSmallestIntegerContainer()); };

    const auto before = render();

    // With no solo every name has the ordinary text colour, a third state besides the bright and
    // the dimmed one checked below.
    for (int i = 0; i < kNumModules; ++i)
        EXPECT_TRUE (probe::near (nameInk (before, i), Palette::text, 12)) << i;

    solo = 1;
    // Lets the bar poll the new solo state before it is painted.
    bar.refresh();
    const auto image = render();

    for (int i = 0; i < kNumModules; ++i)
    {
        SCOPED_TRACE (i);
        // Module 1 is soloed, and the default order shows it at position 2.
        const auto soloed = i == 2;
        const auto p = parts (i);
        const auto r = chip (i);

        EXPECT_TRUE (probe::near (nameInk (image, i), soloed ? Palette::bright : Palette::textDim, 12));

        // The teal bar along the bottom and the teal "S" box mark the soloed chip only.
        const juce::Point<float> bottomBar { r.getCentreX(), r.getBottom() - 1.0f };
        EXPECT_TRUE (probe::near (probe::at (image, bottomBar), soloed ? Palette::accent : canvas));

        // Far enough in to miss the outline, and left of the centred letter, so this reads the
        // box's fill.
        const juce::Point<float> insideBox { p.soloBox.getX() + 3.0f, p.soloBox.getCentreY() };
        EXPECT_TRUE (probe::near (probe::at (image, insideBox), soloed ? Palette::accent : Palette::well));

        // The raised background between grip and power dot.
        const juce::Point<float> background { r.getX() + 13.0f, p.centreY };
        // Checks only that the raised background differs from the canvas by more than the
        // tolerance of 8, not its exact colour.
        EXPECT_EQ (probe::near (probe::at (image, background), canvas, 8), ! soloed);
    }
}

TEST_F (RouteBarTest, SoloLetterIsSetAtPointHeightEleven)
{
    const auto image = render();

    // The "S" alone, inside the box's outline, and the same letter drawn in the value style at
    // a point height of 11 (a height of 11 px would draw it about a quarter smaller).
    const auto box = parts (0).soloBox;
    // Whole pixels are needed to clip the image; the inset of 2 px keeps the outline from counting
    // as ink.
    const auto inner = box.reduced (2.0f).getSmallestIntegerContainer();
    const auto letterInk = probe::inkBounds (image.getClippedImage (inner), Palette::well, 40);

    const auto reference = probe::render (inner.getWidth(), inner.getHeight(), [&] (juce::Graphics& g)
    {
        g.setColour (Palette::textDim);
        g.setFont (getFont (TextStyles::value).withPointHeight (11.0f));
        // Moving the box by the origin of the clipped area puts the letter at the same place
        // within the pixel grid as in the bar, so the two ink bounds can be compared exactly.
        g.drawText ("S", box.translated ((float) -inner.getX(), (float) -inner.getY()), juce::Justification::centred, false);
    }, Palette::well);
    const auto referenceInk = probe::inkBounds (reference, Palette::well, 40);

    // Two empty results would compare equal, so the reference has to contain ink before the
    // comparison means anything.
    ASSERT_FALSE (referenceInk.isEmpty());
    EXPECT_EQ (letterInk.getHeight(), referenceInk.getHeight());
    EXPECT_EQ (letterInk, referenceInk);
}

TEST_F (RouteBarTest, PowerDotsShowTheSwitchesAskedWhilePainting)
{
    on[4] = false; // RELAY, position 1; no refresh: painting asks afresh
    const auto image = render();

    for (int i = 0; i < kNumModules; ++i)
    {
        SCOPED_TRACE (i);
        const auto dot = parts (i).powerDot;
        // Position 1 holds module 4 in the default order.
        const auto off = i == 1;

        EXPECT_TRUE (probe::near (probe::at (image, dot.getCentre()), off ? canvas : Palette::accent));

        // Off: a thin ring on the dot's edge. On: a teal halo around it.
        const auto ring = probe::at (image, juce::Point<float> (dot.getX() + 0.5f, dot.getCentreY()));
        const auto halo = probe::at (image, juce::Point<float> (dot.getX() - 2.0f, dot.getCentreY()));

        if (off)
        {
            EXPECT_GT (ring.getBrightness(), 0.2f);
            EXPECT_TRUE (probe::near (halo, canvas, 1));
        }
        else
        {
            // The canvas has equal green and red, so a surplus of green can only come from the
            // teal halo.
            EXPECT_GT (halo.getGreen(), halo.getRed() + 4);
        }
    }
}

TEST_F (RouteBarTest, HeatDotOfEachChipFollowsItsOwnModule)
{
    levels[3] = 1.0f;   // PRESS, last position: full heat
    levels[5] = std::pow (10.0f, -2.0f / 20.0f); // SPACE, first position: heat 5
    levels[0] = 0.7f;   // HEAT, position 4: none
    bar.refresh();
    const auto image = render();

    const auto dotColour = [&] (int position) { return probe::at (image, parts (position).heatDot.getCentre()); };

    EXPECT_TRUE (probe::near (dotColour (5), Palette::red));
    // Heat sets the opacity of the red: 5 of 15 steps give 255 * 5 / 15 = 85, blended over the
    // canvas. Heat 15 gives the plain red expected at position 5.
    EXPECT_TRUE (probe::near (dotColour (0), probe::over (Palette::red.withAlpha ((juce::uint8) 85), canvas)));

    // At heat 0 nothing is drawn, neither for a level of 0.7, just under the floor, nor for silent
    // modules.
    for (int position : { 1, 2, 3, 4 })
        EXPECT_TRUE (probe::near (dotColour (position), canvas)) << position;
}

TEST_F (RouteBarTest, ArrowsSitBetweenChipsExceptAfterTheDraggedOne)
{
    // Measures what is drawn between a chip and its right neighbour, so the argument may be at
    // most 4. One pixel is cut off at each side to keep the blended chip edges out.
    const auto gapInk = [this] (const juce::Image& image, int after)
    {
        const auto left = chip (after).getRight(), right = chip (after + 1).getX();
        const auto gap = juce::Rectangle<float> (left + 1.0f, 0.0f, right - left - 2.0f, (float) kBarHeight);
        return probe::inkBounds (image.getClippedImage (gap.toNearestInt()), canvas);
    };

    const auto idle = render();

    for (int i = 0; i < kNumModules - 1; ++i)
    {
        const auto ink = gapInk (idle, i);
        EXPECT_FALSE (ink.isEmpty()) << i;
        EXPECT_NEAR (ink.getHeight(), 9, 2) << i;
    }

    // A strip just past the last chip, where an arrow would appear if one were drawn after every
    // chip.
    const juce::Rectangle<int> afterLastChip { (int) chip (5).getRight() + 1, 0, 100, kBarHeight };
    EXPECT_TRUE (probe::inkBounds (idle.getClippedImage (afterLastChip), canvas).isEmpty());

    press (chip (0).getCentre()); // a drag that has not moved yet: the chip stays where it is
    const auto dragging = render();
    EXPECT_TRUE (gapInk (dragging, 0).isEmpty());
    EXPECT_FALSE (gapInk (dragging, 1).isEmpty());
    // Nothing is soloed in this test, so an accent colour here can only come from the drag.
    const juce::Point<float> bottomBar { chip (0).getCentreX(), chip (0).getBottom() - 1.0f };
    EXPECT_TRUE (probe::near (probe::at (dragging, bottomBar), Palette::accent)) << "the dragged chip is raised";
}

TEST_F (RouteBarTest, HintIsDrawnWholeOrNotAtAll)
{
    // Must match the painted text, as the limit below is measured from it. The escapes are the
    // UTF-8 bytes of the middle dot, which is why the string is built with fromUTF8.
    const auto hint = juce::String::fromUTF8 ("Drag a stage to reorder \xc2\xb7 dot bypasses \xc2\xb7 S solos");
    const auto boxWidth = getFont (TextStyles::hint).getStringWidthFloat (hint) + 4.0f;
    // Stays valid when the bar is resized, because the chip layout takes only the order and the
    // height, not the width.
    const auto lastRight = chip (5).getRight();
    // The narrowest whole width at which the hint is still shown: the end of the chips, a gap of
    // 24, the text box and 10 more. One pixel less must hide it completely.
    const auto fits = (int) std::ceil (lastRight + 24.0f + boxWidth + 10.0f);

    const auto inkRightOfChips = [this, lastRight]
    {
        const auto image = render();
        const auto left = (int) std::ceil (lastRight) + 1;
        // Ink bounds are relative to the clipped image, so they are moved back into the bar's
        // coordinates for the checks.
        return probe::inkBounds (image.getClippedImage ({ left, 0, image.getWidth() - left, kBarHeight }), canvas)
            .translated (left, 0);
    };

    bar.setSize (fits, kBarHeight);
    const auto ink = inkRightOfChips();
    ASSERT_FALSE (ink.isEmpty());
    // The text box ends 12 px before the bar's right edge; the ink has to lie within it, give or
    // take a pixel for blended edges.
    EXPECT_GE ((float) ink.getX(), (float) fits - 12.0f - boxWidth - 1.0f);
    EXPECT_LE (ink.getRight(), fits - 12 + 1);
    EXPECT_GT ((float) ink.getWidth(), boxWidth - 12.0f) << "the whole line, not a cut piece";

    bar.setSize (fits - 1, kBarHeight);
    EXPECT_TRUE (inkRightOfChips().isEmpty());
}

TEST_F (RouteBarTest, DraggedChipStaysInsideTheBar)
{
    constexpr int width = 900;
    bar.setSize (width, kBarHeight);

    // Painted without a clip into a wider image, so ink beyond the bar would show.
    const auto inkAfterDragTo = [this] (float x)
    {
        dragTo (x);
        const auto image = probe::render (width + 200, kBarHeight, [this] (juce::Graphics& g) { bar.paint (g); }, canvas);
        return probe::inkBounds (image, canvas);
    };

    press (chip (2).getCentre());
    // The chip follows the pointer but is held inside the bar: at x = 5000 its right edge stops at
    // 900, and at -5000 its left edge rests at 0.
    EXPECT_EQ (inkAfterDragTo (5000.0f).getRight(), width);
    EXPECT_EQ (inkAfterDragTo (-5000.0f).getX(), 0);
    release();
}
