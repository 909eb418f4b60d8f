/*
 * Builds the reverb panel: a picture of the space, the type selector and one grid holding either
 * the eight basic or the five advanced knobs. On each editor tick refresh brings selector, visible
 * page, greying and picture up to date from the parameters, but moves nothing. Bounds come from
 * layoutControls, which cuts the body from the bottom upwards and leaves the rest to the picture.
 * Switching pages therefore needs a layout as well, while pre-delay sync does not, because its two
 * knobs share one cell.
 */
#include "editor/panels/ReverbPanel.h"

#include "editor/Attachments.h"
#include "editor/panels/PanelLayout.h"
#include "editor/panels/ParameterReading.h"
#include "editor/panels/SwitchRow.h"
#include "engine/ModuleIndex.h"
#include "engine/ParameterIds.h"
#include "look/ComponentKeys.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::Colour kAccent (0xff2ad6c6);
    constexpr int kReadoutBelow = 1;
    constexpr int kMaxColumns = 3;

    // px
    constexpr int kEstimateColumnWidth = 56;
    constexpr int kEstimateRowPitch = 88;
    constexpr int kEstimateExtra = 36;
    constexpr int kEstimateWithoutKnobs = 46;
    // With kEstimateExtra this covers the basic page besides its knob rows: 30 + 36 = 66 px for
    // the button (24), the type row (22) and two regular gaps of 10. The advanced page adds the
    // gap above its switches.
    constexpr int kBasicChrome = 30;
    constexpr int kAdvancedChrome = 40;
    constexpr int kButtonWidth = 112;
    constexpr int kButtonHeight = 24;
    constexpr int kTypeRowHeight = 22;

    constexpr float kPercent = 100.0f;

    // The value is in the parameter's own units, not 0..1. An unknown ID gives a null pointer,
    // which reads as 0.
    float rawValue (const juce::AudioProcessorValueTreeState& state, const char* id)
    {
        const auto* value = state.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    }

    bool advancedPageRequested()
    {
        return platform::getEnvironmentVariable ("QV_ADVANCED") == "1";
    }
}

ReverbPanel::ReverbPanel (juce::AudioProcessorValueTreeState& treeState)
    : ModuleTile (reverbModule)
    , state (treeState)
    , typePills (treeState, "rev.type", { "PLATE", "ROOM", "HALL" }, "Reverb character - the diagram above changes with it")
    , sizeKnob (treeState, "rev.size", "Size", kAccent, false, kReadoutBelow, "How large the space sounds - from a closet to a hall")
    , decayKnob (treeState, "rev.decay", "Decay", kAccent, false, kReadoutBelow, "How long the tail takes to die away")
    , preDelayKnob (treeState, "rev.preDelay", "Pre +", kAccent, false, kReadoutBelow,
                    "Silence before the reverb starts, in ms - added on top of this type's own natural pre-delay")
    , preDelayDivKnob (treeState, "rev.pdDiv", "Pre +", kAccent, false, kReadoutBelow,
                       "Pre-delay as a note division, locked to the host tempo")
    , dampingKnob (treeState, "rev.damping", "Damp", kAccent, false, kReadoutBelow,
                   "How much high end the tail loses as it decays - more damping, darker tail")
    , lowCutKnob (treeState, "rev.lowCut", "Lo cut", kAccent, false, kReadoutBelow,
                  "High-pass on the wet signal only - keeps the reverb off the bottom end")
    , highCutKnob (treeState, "rev.highCut", "Hi cut", kAccent, false, kReadoutBelow,
                   "Low-pass on the wet signal only - tames a bright tail")
    , widthKnob (treeState, "rev.width", "Width", kAccent, false, kReadoutBelow,
                 "Stereo width of the wet signal - 0% is mono, 100% is the full stereo field")
    , mixKnob (treeState, "rev.mix", "Mix", kAccent, false, kReadoutBelow, "How much reverb you hear - 0% is bit-exact dry")
    , modKnob (treeState, "rev.mod", "Mod", kAccent, false, kReadoutBelow,
               "Movement in the tail's pitch - keeps a long decay from ringing, as a % of the normal amount")
    , densityKnob (treeState, "rev.density", "Density", kAccent, false, kReadoutBelow,
                   "How many reflections build the tail, as a % of the normal amount - thin and grainy to thick and smooth")
    , shimmerKnob (treeState, "rev.shimmer", "Shimmer", kAccent, false, kReadoutBelow, "Blends an octave-up shimmer into the tail")
    , colorKnob (treeState, "rev.color", "Color", kAccent, true, kReadoutBelow,
                 "Tone of the tail - left is a dark verb, right is a bright airy one. Not the same as Damp: Damp changes how "
                 "fast the highs die away, Color changes the tail's tone")
    , diffuseKnob (treeState, "rev.diffuse", "Diffuse", kAccent, false, kReadoutBelow,
                   "How smeared each reflection is, as a % of the normal amount - distinct echoes to a smooth wash. Density "
                   "is how MANY reflections there are; this is how blurred each one is")
    , freezeSwitch (treeState, "rev.freeze", "Freeze", "Holds the current tail forever, for an infinite sustained pad")
    , preSyncSwitch (treeState, "rev.pdSync", "Pre sync",
                     "Locks pre-delay to the host tempo as a note division, instead of free milliseconds")
    , advancedButton ("ADVANCED")
{
    attachPower (treeState, moduleOnParamId (reverbModule));
    // Lays the tile out straight away, so layoutContent can run before the constructor is done; by
    // now every member it uses has been constructed.
    attachTrim (treeState, moduleTrimParamId (reverbModule));

    addAndMakeVisible (visual);
    addAndMakeVisible (typePills);

    for (auto* knob : basicControls())
        addAndMakeVisible (knob);

    for (juce::Component* hidden : std::initializer_list<juce::Component*> {
             &preDelayDivKnob, &modKnob, &densityKnob, &shimmerKnob, &colorKnob, &diffuseKnob, &freezeSwitch, &preSyncSwitch })
        addChildComponent (hidden);

    advancedButton.onClick = [this] { onAdvancedClicked(); };
    addAndMakeVisible (advancedButton);

    preSyncParameter = treeState.getParameter ("rev.pdSync");
    advanced = advancedPageRequested();
    updatePage();
}

ReverbPanel::~ReverbPanel() = default;

// The order is the order in the grid. preDelayDivKnob is left out, since it takes preDelayKnob's
// cell instead of one of its own.
std::vector<Knob*> ReverbPanel::basicControls()
{
    return { &sizeKnob, &decayKnob, &preDelayKnob, &dampingKnob, &lowCutKnob, &highCutKnob, &widthKnob, &mixKnob };
}

std::vector<Knob*> ReverbPanel::advancedKnobs()
{
    return { &modKnob, &densityKnob, &shimmerKnob, &colorKnob, &diffuseKnob };
}

// Greying covers hidden knobs too, so a page or sync change brings up knobs already in the right
// state.
std::vector<Knob*> ReverbPanel::allKnobs()
{
    return { &sizeKnob,    &decayKnob, &preDelayKnob, &preDelayDivKnob, &dampingKnob, &lowCutKnob, &highCutKnob,
             &widthKnob,   &mixKnob,   &modKnob,      &densityKnob,     &shimmerKnob, &colorKnob,  &diffuseKnob };
}

// Returns early while page and sync are unchanged. The stored state starts at -1, outside the
// range 0..3, so the first call always goes through. Advanced with sync on is 2 + 1 = 3.
void ReverbPanel::updatePage()
{
    const auto sync = parameterSwitchOn (preSyncParameter);
    const auto pageState = (advanced ? 2 : 0) + (sync ? 1 : 0);

    if (pageState == lastPageState)
        return;

    lastPageState = pageState;

    for (auto* knob : basicControls())
        knob->setVisible (! advanced);

    // Has to follow the loop above, which has just shown preDelayKnob along with the other basic
    // knobs.
    preDelayKnob.setVisible (! advanced && ! sync);
    preDelayDivKnob.setVisible (! advanced && sync);

    for (auto* knob : advancedKnobs())
        knob->setVisible (advanced);

    freezeSwitch.setVisible (advanced);
    preSyncSwitch.setVisible (advanced);
    advancedButton.setButtonText (advanced ? "BACK" : "ADVANCED");
}

void ReverbPanel::onAdvancedClicked()
{
    advanced = ! advanced;
    updatePage();
    // The pages hold eight and five knobs, and the tick's refresh lays nothing out, so the new
    // page gets its places here.
    resized();
}

ReverbSettings ReverbPanel::readSettings() const
{
    ReverbSettings s;
    s.type = (int) rawValue (state, "rev.type");
    s.size = rawValue (state, "rev.size");
    s.decay = rawValue (state, "rev.decay");
    s.preDelayMs = rawValue (state, "rev.preDelay");
    s.damping = rawValue (state, "rev.damping");
    s.lowCutHz = rawValue (state, "rev.lowCut");
    s.highCutHz = rawValue (state, "rev.highCut");
    s.width = rawValue (state, "rev.width");
    s.mix = rawValue (state, "rev.mix");
    // The only value rescaled: percent becomes a factor, so 100 is passed on as 1.0.
    s.density = rawValue (state, "rev.density") / kPercent;
    return s;
}

void ReverbPanel::refresh()
{
    typePills.refresh();
    updatePage();
    ModuleTile::refresh (allKnobs());

    if (visual.accentColour != kAccent)
    {
        visual.accentColour = kAccent;
        visual.repaint();
    }

    visual.update (readSettings(), isModuleOn());
}

void ReverbPanel::layoutContent (juce::Rectangle<int> area)
{
    layoutControls (area);
}

void ReverbPanel::layoutControls (juce::Rectangle<int> area)
{
    advancedButton.getProperties().set (ComponentKeys::glassChip, false);

    const auto width = area.getWidth();
    const auto knobs = advanced ? advancedKnobs() : basicControls();
    const auto n = (int) knobs.size();

    const auto switchesWidth = (int) std::ceil (freezeSwitch.getCaptionWidth()) + SwitchRow::spacing
                             + (int) std::ceil (preSyncSwitch.getCaptionWidth());
    const auto twoLines = width < switchesWidth;
    const auto switchHeight = advanced ? SwitchRow::heightFor (width, switchesWidth) : 0;

    const auto estimateColumns = juce::jlimit (1, kMaxColumns, width / kEstimateColumnWidth);
    const auto estimate = n == 0 ? kEstimateWithoutKnobs
                                 : (n + estimateColumns - 1) / estimateColumns * kEstimateRowPitch + kEstimateExtra;
    // In a body 180 px wide the eight basic knobs make 3 rows, estimated at 3 x 88 + 36 = 300. A
    // height of 440 leaves 440 - 30 - 300 = 110, at least 96, so the regular set; 420 leaves 90
    // and gives the compact one.
    const auto& sizes = knobSizesForSpareHeight (area.getHeight() - (advanced ? kAdvancedChrome : kBasicChrome)
                                                 - switchHeight - estimate);
    // Counted anew, since compact cells can fit more columns than the estimate assumed: 150 px
    // hold 150 / 56 = 2 regular but 150 / 48 = 3 compact ones.
    const auto columns = juce::jlimit (1, kMaxColumns, width / std::max (sizes.cellWidth - 4, 1));

    auto rest = area;
    // Each call shortens rest, so parts are placed in call order from the bottom up. In a body
    // that is too short, the parts taken last run out of height first, beginning with the picture.
    const auto takeBottom = [&rest] (int height) { return rest.removeFromBottom (std::max (height, 0)); };

    if (advanced)
    {
        SwitchRow::layout (takeBottom (switchHeight), twoLines, freezeSwitch, &preSyncSwitch);
        takeBottom (sizes.gap);
    }

    const auto rows = (n + columns - 1) / columns;
    const auto grid = takeBottom (rows * sizes.rowHeight + (rows - 1) * sizes.gap);
    layoutGrid (grid, { knobs.begin(), knobs.end() }, columns, sizes.cellWidth, sizes.rowHeight, sizes.gap);

    // The grid has not placed this knob. Giving it the same bounds lets updatePage swap the two on
    // a sync change without a new layout.
    if (! advanced)
        preDelayDivKnob.setBounds (preDelayKnob.getBounds());

    takeBottom (sizes.gap);
    advancedButton.setBounds (takeBottom (kButtonHeight).withWidth (std::min (width, kButtonWidth)));
    takeBottom (sizes.gap);
    typePills.setBounds (takeBottom (kTypeRowHeight));
    takeBottom (sizes.gap);
    // At 180 x 440 the parts below take 254 + 10 + 24 + 10 + 22 + 10 = 330, so the picture gets
    // the 110 px that the size choice reckoned with.
    visual.setBounds (rest);
}
