/*
 * Keeps the macros' names and parameter assignments in one subtree of the plug-in state and turns
 * them into the flat slot table the audio thread reads. The tree is the lasting record and the
 * table is derived from it: edits to assignments change the tree under stateLock, then rebuild and
 * publish the table. An assignment is addressed by its macro and its position k among that macro's
 * entries, so a removal moves the later ones down by one.
 */
#include "engine/QuorvAudioProcessor.h"

#include "engine/ParameterTraits.h"
#include "engine/StateKeys.h"
#include "engine/StateValues.h"

#include <cmath>

namespace
{
    int clampMacro (int macro) { return juce::jlimit (0, kNumMacros - 1, macro); }

    // Property names count from 0 and default captions from 1: macro 0 is stored under "name0" and
    // shown as "MACRO 1".
    juce::Identifier nameProperty (int macro) { return "name" + juce::String (macro); }

    juce::String defaultMacroName (int macro) { return "MACRO " + juce::String (macro + 1); }

    // The k-th "MAP" child of one macro, in tree order.
    juce::ValueTree findMapping (const juce::ValueTree& macros, int macro, int k)
    {
        int seen = 0;

        // The && order makes seen count only this macro's entries: with entries for macros 0, 2,
        // 0, k = 1 for macro 0 finds the third child. A k out of range, or an invalid tree, gives
        // an invalid result.
        for (const auto& child : macros)
            if (child.hasType (StateKeys::map) && intFrom (child[StateKeys::mapMacro], 0) == macro && seen++ == k)
                return child;

        return {};
    }

    // Counts across all macros, because they share the kMaxMacroSlots slots.
    int countMappings (const juce::ValueTree& macros)
    {
        int count = 0;

        for (const auto& child : macros)
            if (child.hasType (StateKeys::map))
                ++count;

        return count;
    }

    juce::ValueTree makeMapping (int macro, const juce::String& id, double amount)
    {
        juce::ValueTree map (StateKeys::map);
        map.setProperty (StateKeys::mapMacro, macro, nullptr);
        map.setProperty (StateKeys::mapParam, id, nullptr);
        map.setProperty (StateKeys::mapAmount, amount, nullptr);
        return map;
    }

    struct DefaultAssignment
    {
        const char* id;
        // In the target parameter's own units, as in MacroSlot::amount.
        double amount;
    };

    // ENERGY: pushes the dynamics and saturation harder while keeping the output level.
    const DefaultAssignment energyAssignments[] = {
        { "dyn.threshold", -18.0 }, { "dyn.makeup", 6.0 }, { "dyn.stageInput", 6.0 },
        { "sat.drive", 0.45 },      { "sat.color", 0.35 }, { "main.outGain", -1.2 },
    };
}

// The result is a handle to the state's own subtree, so changes made through it change the state.
// Without create it may be invalid.
juce::ValueTree QuorvAudioProcessor::getMacrosTree (bool create)
{
    auto macros = parameters.state.getChildWithName (StateKeys::macros);

    if (! macros.isValid() && create)
    {
        // Callers may already hold stateLock; juce::CriticalSection is re-entrant, so taking it
        // again does not deadlock.
        const juce::ScopedLock lock (stateLock);
        macros = juce::ValueTree (StateKeys::macros);
        parameters.state.appendChild (macros, nullptr);
    }

    return macros;
}

juce::String QuorvAudioProcessor::getMacroName (int index) const
{
    const auto macros = parameters.state.getChildWithName (StateKeys::macros);

    // With no subtree yet, macro 0 shows the name createDefaultMacros would give it. Once the
    // subtree exists, a missing name falls back to "MACRO 1" and so on.
    if (! macros.isValid())
        return index == 0 ? juce::String ("ENERGY") : defaultMacroName (index);

    return macros.getProperty (nameProperty (index), defaultMacroName (index)).toString();
}

// An empty name stores the default caption, so the macro is not left blank.
void QuorvAudioProcessor::setMacroName (int index, const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    getMacrosTree (true).setProperty (nameProperty (index), name.isEmpty() ? defaultMacroName (index) : name, nullptr);
}

juce::StringArray QuorvAudioProcessor::getMappableParameterIds() const
{
    juce::StringArray ids;

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (isMappableParameter (ranged->getParameterID()))
                ids.add (ranged->getParameterID());

    return ids;
}

float QuorvAudioProcessor::getDefaultMappingAmount (const juce::String& id) const
{
    const auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return 0.0f;

    const auto& range = parameter->getNormalisableRange();

    // A quarter of the span, always upwards for an ascending range: -60..0 gives 15. An unknown id
    // has already returned 0.
    if (! ::isDiscreteParameter (*parameter))
        return (range.end - range.start) * 0.25f;

    // The signed distance to the farther end, the upper one on a tie.
    const auto v = getParameterValue (id);
    // For a choice of 0..4, value 1 gives +3 and value 3 gives -3, so a full macro can reach the
    // farther end.
    return range.end - v >= v - range.start ? range.end - v : range.start - v;
}

// Does nothing once all macros together hold kMaxMacroSlots entries. The id is not checked for
// duplicates: adding it twice makes two entries.
void QuorvAudioProcessor::addMacroMapping (int macro, const juce::String& id)
{
    const juce::ScopedLock lock (stateLock);
    auto macros = getMacrosTree (true);

    if (countMappings (macros) >= kMaxMacroSlots)
        return;

    macros.appendChild (makeMapping (clampMacro (macro), id, getDefaultMappingAmount (id)), nullptr);
    rebuildMacroSlots();
}

// Counts tree entries, including those rebuildMacroSlots leaves out of the table; k for the calls
// below runs from 0 to this count less one.
int QuorvAudioProcessor::getNumMacroMappings (int macro) const
{
    int count = 0;

    for (const auto& child : parameters.state.getChildWithName (StateKeys::macros))
        if (child.hasType (StateKeys::map) && intFrom (child[StateKeys::mapMacro], 0) == macro)
            ++count;

    return count;
}

// A missing entry gives an empty id and 0. An amount that is not finite also reads as 0, though
// its entry gets no slot.
std::pair<juce::String, float> QuorvAudioProcessor::getMacroMapping (int macro, int k) const
{
    const auto map = findMapping (parameters.state.getChildWithName (StateKeys::macros), macro, k);

    if (! map.isValid())
        return { {}, 0.0f };

    return { map.getProperty (StateKeys::mapParam).toString(),
             finiteFloatFrom (map.getProperty (StateKeys::mapAmount)).value_or (0.0f) };
}

// Later entries of the same macro move down one k, so a caller removing several by index should
// start from the highest.
void QuorvAudioProcessor::removeMacroMapping (int macro, int k)
{
    const juce::ScopedLock lock (stateLock);
    auto macros = getMacrosTree (false);
    const auto map = findMapping (macros, macro, k);

    if (! map.isValid())
        return;

    macros.removeChild (map, nullptr);
    rebuildMacroSlots();
}

void QuorvAudioProcessor::setMacroMappingAmount (int macro, int k, float amount)
{
    const juce::ScopedLock lock (stateLock);
    auto map = findMapping (getMacrosTree (false), macro, k);

    if (! map.isValid())
        return;

    // map is a handle to the child in the state, not a copy, so this edits the state itself.
    map.setProperty (StateKeys::mapAmount, (double) amount, nullptr);
    rebuildMacroSlots();
}

// An existing subtree is left alone even when it has no entries, so cleared assignments do not
// come back. Only the tree is written here; the slots follow at the next rebuildMacroSlots().
void QuorvAudioProcessor::createDefaultMacros()
{
    const juce::ScopedLock lock (stateLock);
    if (parameters.state.getChildWithName (StateKeys::macros).isValid())
        return;

    auto macros = getMacrosTree (true);
    macros.setProperty (nameProperty (0), "ENERGY", nullptr);

    for (const auto& assignment : energyAssignments)
        macros.appendChild (makeMapping (0, assignment.id, assignment.amount), nullptr);
}

// Replaces the name and entries of macro 0 and leaves the other macros' entries in place.
void QuorvAudioProcessor::applyPresetMacro (const juce::String& macroName,
                                            const std::vector<std::pair<juce::String, float>>& assignments)
{
    const juce::ScopedLock lock (stateLock);
    auto macros = getMacrosTree (true);

    // Runs backwards because a removal shifts the children after it.
    for (int i = macros.getNumChildren(); --i >= 0;)
    {
        const auto child = macros.getChild (i);

        if (child.hasType (StateKeys::map) && intFrom (child[StateKeys::mapMacro], 0) == 0)
            macros.removeChild (i, nullptr);
    }

    // The old entries must be gone by now, as they would count towards the limit. If other macros
    // hold 20 of the 24, the first four assignments are added and the rest dropped.
    for (const auto& [id, amount] : assignments)
        if (countMappings (macros) < kMaxMacroSlots)
            macros.appendChild (makeMapping (0, id, amount), nullptr);

    macros.setProperty (nameProperty (0), macroName, nullptr);
    rebuildMacroSlots();
}

// Call after a change to the entries; until publish() the audio thread keeps using the previous
// table.
void QuorvAudioProcessor::rebuildMacroSlots()
{
    auto& table = macroSlots.beginRebuild();
    const auto macros = parameters.state.getChildWithName (StateKeys::macros);
    size_t filled = 0;

    // The second condition stops at a full table, since a tree may hold more entries than there
    // are slots.
    for (int i = 0; i < macros.getNumChildren() && filled < table.size(); ++i)
    {
        const auto child = macros.getChild (i);

        if (! child.hasType (StateKeys::map))
            continue;

        const auto id = child.getProperty (StateKeys::mapParam).toString();
        auto* parameter = parameters.getParameter (id);
        auto* raw = parameters.getRawParameterValue (id);
        const auto amount = finiteFloatFrom (child.getProperty (StateKeys::mapAmount));

        // A non-finite amount would carry NaN into the audio; such an entry stays in the tree only.
        if (parameter == nullptr || raw == nullptr || ! isMappableParameter (id) || ! amount.has_value())
            continue;

        const auto& range = parameter->getNormalisableRange();
        // filled advances only for entries that passed the checks, leaving no gap; readers stop at
        // the first empty slot, so a gap would hide the entries behind it.
        auto& slot = table[filled++];
        slot.target = raw;
        slot.amount = *amount;
        // Ordered here because a range may run from high to low, while clamping needs the lower
        // bound first.
        slot.rangeMin = std::min (range.start, range.end);
        slot.rangeMax = std::max (range.start, range.end);
        slot.macroIndex = clampMacro (intFrom (child[StateKeys::mapMacro], 0));
        slot.discrete = ::isDiscreteParameter (*parameter);
    }

    // Published even when no slot was filled, so removing the last assignment takes effect.
    macroSlots.publish();
}
