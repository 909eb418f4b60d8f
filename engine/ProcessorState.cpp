#include "engine/QuorvAudioProcessor.h"

#include "engine/StateKeys.h"
#include "engine/StateMigration.h"
#include "engine/StateValues.h"
#include "engine/XmlText.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
    // Puts the children back in the given order. Removing children one by one from the
    // middle shifts the rest each time; emptying from the end and appending does not.
    void replaceChildren (juce::ValueTree& state, const std::vector<juce::ValueTree>& children)
    {
        state.removeAllChildren (nullptr);

        for (const auto& child : children)
            state.appendChild (child, nullptr);
    }

    // Keeps one "PARAM" child per ID (the last, whose value the parameter tree would take),
    // with a finite number as its value, and the first "MACROS" child without an "id" or
    // "value". Children of any other type are dropped: the parameter tree binds any child
    // carrying an "id" to a parameter.
    void keepUsableChildren (juce::ValueTree& state)
    {
        const auto firstMacros = state.indexOf (state.getChildWithName (StateKeys::macros));
        std::unordered_set<juce::String> seenIds;
        std::vector<juce::ValueTree> kept;

        for (int i = state.getNumChildren(); --i >= 0;)
        {
            auto child = state.getChild (i);

            if (child.hasType (StateKeys::paramType))
            {
                const auto id = child[StateKeys::id].toString();

                if (seenIds.insert (id).second && finiteFloatFrom (child[StateKeys::value]).has_value())
                    kept.push_back (child);
            }
            else if (i == firstMacros)
            {
                child.removeProperty (StateKeys::id, nullptr);
                child.removeProperty (StateKeys::value, nullptr);
                kept.push_back (child);
            }
        }

        std::reverse (kept.begin(), kept.end());
        replaceChildren (state, kept);
    }

    // Values outside a parameter's range land on its nearest end. The parameter tree would
    // give a parameter without a child its default; a missing or discarded value keeps the
    // current one instead. The children of parameters go first, in their order, so that the
    // parameter tree, which looks each one up from the start, finds them without passing
    // the rest.
    void fitValuesToParameters (juce::ValueTree& state, const QuorvAudioProcessor& processor)
    {
        std::unordered_map<juce::String, juce::ValueTree> paramChildren;

        for (const auto& child : state)
            if (child.hasType (StateKeys::paramType))
                paramChildren.emplace (child[StateKeys::id].toString(), child);

        std::vector<juce::ValueTree> added;

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr)
                continue;

            const auto id = ranged->getParameterID();
            const auto found = paramChildren.find (id);

            if (found != paramChildren.end())
            {
                const auto& range = ranged->getNormalisableRange();
                auto& child = found->second;
                const auto value = finiteFloatFrom (child[StateKeys::value]).value_or (range.start);
                child.setProperty (StateKeys::value, (double) juce::jlimit (range.start, range.end, value), nullptr);
            }
            else
            {
                added.push_back (makeStateParam (id, processor.getParameterValue (id)));
            }
        }

        std::vector<juce::ValueTree> children, others;

        for (const auto& child : state)
        {
            const auto bound = child.hasType (StateKeys::paramType)
                            && processor.getRawParameterPointer (child[StateKeys::id].toString()) != nullptr;
            (bound ? children : others).push_back (child);
        }

        children.insert (children.end(), added.begin(), added.end());
        children.insert (children.end(), others.begin(), others.end());
        replaceChildren (state, children);
    }

    constexpr int kMinEditorWidth = 1000, kMaxEditorWidth = 3200, kDefaultEditorWidth = 1440;
    constexpr int kMinEditorHeight = 744, kMaxEditorHeight = 2000, kDefaultEditorHeight = 940;

    // A root accepted ignoring case is stored under the exact type, so that later saves
    // write the right root.
    juce::ValueTree withExactType (const juce::ValueTree& tree)
    {
        if (tree.getType() == StateKeys::stateType)
            return tree;

        juce::ValueTree renamed (StateKeys::stateType);
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        return renamed;
    }
}

juce::ValueTree QuorvAudioProcessor::createStateTree()
{
    const juce::ScopedLock lock (stateLock);
    auto state = parameters.copyState();   // flushes the parameters under the tree's lock

    state.setProperty (StateKeys::uiWidth, editorWidth.load(), nullptr);
    state.setProperty (StateKeys::uiHeight, editorHeight.load(), nullptr);
    state.setProperty (StateKeys::moduleRoute, routeWordToString (moduleRoute.load()), nullptr);
    state.setProperty (StateKeys::delayDivisionVersion, StateKeys::kCurrentDelayDivisionVersion, nullptr);
    stampStateSchema (state);
    return state;
}

void QuorvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = createStateTree().createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateFrame (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (StateKeys::stateType.toString()))
        return;

    const juce::ScopedLock lock (stateLock);
    replaceLiveState (juce::ValueTree::fromXml (*xml));

    const auto& state = parameters.state;
    editorWidth.exchange (juce::jlimit (kMinEditorWidth, kMaxEditorWidth, intFrom (state[StateKeys::uiWidth], kDefaultEditorWidth)));
    editorHeight.exchange (juce::jlimit (kMinEditorHeight, kMaxEditorHeight, intFrom (state[StateKeys::uiHeight], kDefaultEditorHeight)));

    loadRouteFromState();
    createDefaultMacros();
    rebuildMacroSlots();
}

void QuorvAudioProcessor::applyStateTree (const juce::ValueTree& tree)
{
    const juce::ScopedLock lock (stateLock);
    if (! tree.isValid())
        return;

    replaceLiveState (tree.createCopy());
    loadRouteFromState();
    createDefaultMacros();
    rebuildMacroSlots();
}

void QuorvAudioProcessor::replaceLiveState (juce::ValueTree newState)
{
    newState = withExactType (newState);
    keepUsableChildren (newState);
    migrateState (newState);
    fitValuesToParameters (newState, *this);
    parameters.replaceState (newState);
}

void QuorvAudioProcessor::loadRouteFromState()
{
    const auto text = parameters.state.getProperty (StateKeys::moduleRoute, "541203").toString();
    moduleRoute.store (routeWordFromString (text).value_or (kDefaultRouteWord));
}
