/*
 * The panel mirrors one macro's mapping list: position k in rows is mapping k in the processor,
 * and the handlers of each row hold that k. An edit goes to the processor first; an added or
 * removed mapping then rebuilds all rows, while a moved amount only refreshes the texts of its own
 * row. A 100 ms timer re-reads those texts, so that parameter changes made elsewhere show up too.
 * Every handler reaches the processor by reference, so the panel must be detached before the
 * processor goes.
 */
#include "editor/MacroMapPanel.h"

#include "editor/LayoutTake.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kRefreshMs = 100;
    constexpr int kMaxNameLength = 12;  // characters
    constexpr float kRangePoints = 11.0f;

    constexpr int kMargin = 10;
    constexpr int kTopMargin = 8;
    constexpr int kNameHeight = 22;
    constexpr int kNameGap = 6;
    constexpr int kRowHeight = 26;
    constexpr int kFixedHeight = 72; // margins, name field and its gap, the add row, 2 px to spare
    constexpr int kRowGap = 4;
    constexpr int kRemoveSlot = 20;
    constexpr int kRemoveSize = 16;
    constexpr int kSliderWidth = 96;
    constexpr int kRangeWidth = 108;
    constexpr int kAddButtonWidth = 44;
    constexpr int kAddGap = 4;

    // Above this span a step of 0.01 would be finer than anyone can drag.
    constexpr float kWholeStepSpan = 50.0f;

    // Relative to the end value, with 1 added so that ends near 0 compare absolutely.
    constexpr float kEndStopTolerance = 0.0001f;

    const char* const amountTooltip = "How far full macro travel moves this control (signed)";
    const char* const rangeTooltip = "Where this control starts and where full macro travel lands it";
    const char* const endStopTooltip = "The top of this leg is against the control's end stop";

}

int MacroBar::MapPanel::heightFor (int numRows) noexcept
{
    // Three rows give 72 + 3 * 26 = 150. resized hands out the same heights, so a change to a row
    // or gap there needs the same change here.
    return kFixedHeight + kRowHeight * numRows;
}

MacroBar::MapPanel::MapPanel (QuorvAudioProcessor& processorToUse, int macro)
    : processor (processorToUse)
    , macroIndex (juce::jlimit (0, kNumMacros - 1, macro))
{
    startTimer (kRefreshMs);

    nameEditor.setText (processor.getMacroName (macroIndex), juce::dontSendNotification);
    nameEditor.setInputRestrictions (kMaxNameLength);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.onReturnKey = [this] { commitName(); };
    nameEditor.onFocusLost = [this] { commitName(); };
    addAndMakeVisible (nameEditor);

    addBox.setTextWhenNothingSelected ("add a control...");
    const auto ids = processor.getMappableParameterIds();

    // A combo box uses id 0 for "nothing selected", so ids start at 1. A parameter without a name
    // leaves a gap in the ids, which keeps id - 1 a valid index into the full list.
    for (int k = 0; k < ids.size(); ++k)
    {
        // The framework refuses items without text.
        const auto name = processor.getParameterDisplayName (ids[k]);

        if (name.isNotEmpty())
            addBox.addItem (name, k + 1);
    }

    addAndMakeVisible (addBox);

    addButton.onClick = [this]
    {
        const auto index = addBox.getSelectedId() - 1;

        if (index < 0)
            return;

        // The index is applied to a list fetched anew, so the processor must return the mappable
        // ids in the same order as when the box was filled.
        processor.addMacroMapping (macroIndex, processor.getMappableParameterIds()[index]);
        rebuildRows();
    };

    addAndMakeVisible (addButton);
    rebuildRows();
}

MacroBar::MapPanel::~MapPanel()
{
    stopTimer();
}

void MacroBar::MapPanel::detachFromProcessor()
{
    // The timer and the two name handlers would otherwise call the processor unasked: closing the
    // box takes the focus from the name field, which commits the name. Disabling the panel stops
    // mouse input to the sliders and buttons.
    stopTimer();
    nameEditor.onReturnKey = nullptr;
    nameEditor.onFocusLost = nullptr;
    setEnabled (false);
}

void MacroBar::MapPanel::commitName()
{
    // Return and loss of focus both end here, so one edit may store the same name twice. An
    // emptied field passes on an empty name.
    processor.setMacroName (macroIndex, nameEditor.getText().trim().toUpperCase());
}

void MacroBar::MapPanel::rebuildRows()
{
    // Destroying the rows also takes their controls out of the panel. References to a Row held
    // from before this line are dead.
    rows.clear();

    const auto count = processor.getNumMacroMappings (macroIndex);

    for (int k = 0; k < count; ++k)
    {
        const auto [id, amount] = processor.getMacroMapping (macroIndex, k);
        // Each row lives on the heap, so its address stays the same while the vector grows. The
        // slider handler keeps a reference to it and updateRowTexts finds it by address.
        auto row = std::make_unique<Row>();
        auto& r = *row;
        r.paramId = id;

        r.nameLabel.setText (processor.getParameterDisplayName (id), juce::dontSendNotification);
        r.nameLabel.setFont (getFont (TextStyles::body));
        r.nameLabel.setColour (juce::Label::textColourId, Palette::text);
        addAndMakeVisible (r.nameLabel);

        r.rangeLabel.setFont (getFont (TextStyles::value).withPointHeight (kRangePoints));
        r.rangeLabel.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (r.rangeLabel);

        const auto span = processor.getParameterSpan (id);
        const auto wholeSteps = processor.isDiscreteParameter (id) || span > kWholeStepSpan;
        // The amount is signed, so the slider runs one full span each way. A continuous parameter
        // with a span of 48 moves in steps of 0.01, one with a span of 100 in steps of 1. The
        // range is set before the value, which would otherwise be limited to the slider's default
        // range.
        r.amountSlider.setRange (-span, span, wholeSteps ? 1.0 : 0.01);
        r.amountSlider.setValue (amount, juce::dontSendNotification);
        r.amountSlider.setTooltip (amountTooltip);
        r.amountSlider.getProperties().set (ComponentKeys::bipolar, true);
        // Assigned after the initial setValue, which also sends no notification, so building a row
        // never writes an amount back to the processor.
        r.amountSlider.onValueChange = [this, k, &r]
        {
            processor.setMacroMappingAmount (macroIndex, k, (float) r.amountSlider.getValue());
            updateRowTexts (r);
        };
        addAndMakeVisible (r.amountSlider);

        // The row goes with the rebuild, this handler's button included; nothing runs after it.
        r.removeButton.onClick = [this, k]
        {
            // Later mappings move down by one: with four mappings, removing 1 turns 2 and 3 into 1
            // and 2. The other rows' handlers then hold old indices until the rebuild.
            processor.removeMacroMapping (macroIndex, k);
            rebuildRows();
        };
        addAndMakeVisible (r.removeButton);

        rows.push_back (std::move (row));
        // Must follow push_back, because updateRowTexts ignores a row that is not in the list yet.
        // The reference is still good: the move passed on the pointer, not the Row.
        updateRowTexts (r);
    }

    const auto height = heightFor ((int) rows.size());

    // The new rows need bounds even when their number, and so the size, is unchanged.
    if (getWidth() == width && getHeight() == height)
        resized();
    else
        setSize (width, height);
}

void MacroBar::MapPanel::updateRowTexts (Row& row)
{
    // The row's position is its mapping index, so it is looked up by address rather than stored in
    // the row.
    const auto found = std::find_if (rows.begin(), rows.end(), [&row] (const auto& r) { return r.get() == &row; });

    if (found == rows.end())
        return;

    const auto [id, amount] = processor.getMacroMapping (macroIndex, (int) std::distance (rows.begin(), found));
    const auto start = processor.getParameterValue (id);

    // Limited to the range and rounded for whole-valued parameters; 0, like the start, for a missing one.
    const auto end = processor.getValueWithOffset (id, amount);
    // True when the limited end falls short of the plain sum. On a range ending at 1, a start of
    // 0.8 and an amount of 0.5 give 1.3 against an end of 1.0; the difference of 0.3 exceeds the
    // tolerance of 2 * 0.0001.
    const auto atStop = std::abs (start + amount - end) > (std::abs (end) + 1.0f) * kEndStopTolerance;

    const auto text = processor.getParameterValueText (id, start) + " -> " + processor.getParameterValueText (id, end);

    if (text != row.rangeLabel.getText())
        row.rangeLabel.setText (text, juce::dontSendNotification);

    row.rangeLabel.setColour (juce::Label::textColourId, atStop ? Palette::amber : Palette::textDim);
    row.rangeLabel.setTooltip (atStop ? endStopTooltip : rangeTooltip);
}

void MacroBar::MapPanel::timerCallback()
{
    for (auto& row : rows)
        updateRowTexts (*row);
}

void MacroBar::MapPanel::resized()
{
    // The inner size is held at 0 or more, so a panel smaller than its margins yields empty bounds
    // instead of negative ones.
    const auto iw = std::max (getWidth() - 2 * kMargin, 0);
    auto left = std::max (getHeight() - 2 * kTopMargin, 0);
    auto y = kTopMargin;

    const auto nameHeight = takeFrom (left, kNameHeight);
    nameEditor.setBounds (kMargin, y, iw, nameHeight);
    y += nameHeight;
    y += takeFrom (left, kNameGap);

    for (auto& row : rows)
    {
        const auto band = takeFrom (left, kRowHeight);
        const auto rh = std::max (band - kRowGap, 0);

        // Columns are cut from the right, each limited to what is left, so on a narrow panel the
        // name shrinks first and the remove slot last. At the panel's width of 420 the inner width
        // is 400: the button sits at x 392, the slider at 294, the range text at 186, and the name
        // gets 176.
        const auto slot = std::min (kRemoveSlot, iw);
        row->removeButton.setBounds (kMargin + iw - slot + (slot - kRemoveSize) / 2, y + (rh - kRemoveSize) / 2,
                                     kRemoveSize, kRemoveSize);

        const auto rest1 = iw - slot;
        const auto sw = std::min (kSliderWidth, rest1);
        row->amountSlider.setBounds (kMargin + rest1 - sw, y, sw, rh);

        const auto rest2 = rest1 - sw;
        const auto lw = std::min (kRangeWidth, rest2);
        row->rangeLabel.setBounds (kMargin + rest2 - lw, y, lw, rh);
        row->nameLabel.setBounds (kMargin, y, rest2 - lw, rh);

        y += band;
    }

    // The add row comes after the last mapping and uses the same band height. At full width the
    // button takes 44 and the gap 4, leaving 352 for the list.
    const auto band = takeFrom (left, kRowHeight);
    const auto bh = std::max (band - kRowGap, 0);
    const auto bw = std::min (kAddButtonWidth, iw);
    addButton.setBounds (kMargin + iw - bw, y, bw, bh);
    const auto gap = std::min (kAddGap, iw - bw);
    addBox.setBounds (kMargin, y, iw - bw - gap, bh);
}

void MacroBar::MapPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}
