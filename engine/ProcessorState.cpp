#include "engine/QuorvAudioProcessor.h"

#include "engine/StateKeys.h"
#include "engine/StateMigration.h"
#include "engine/StateValues.h"
#include "engine/XmlText.h"

#include <set>

namespace
{
    // Keeps one "PARAM" child per ID (the last, whose value the parameter tree would take),
    // with a finite number as its value, and the first "MACROS" child without an "id" or
    // "value". Children of any other type are dropped: the parameter tree binds any child
    // carrying an "id" to a parameter.
    void keepUsableChildren (juce::ValueTree& state)
    {
        std::set<juce::String> seenIds;
        bool seenMacros = false;

        for (int i = state.getNumChildren(); --i >= 0;)
        {
            const auto child = state.getChild (i);
            auto keep = false;

            if (child.hasType (StateKeys::paramType))
            {
                const auto id = child[StateKeys::id].toString();
                keep = seenIds.insert (id).second && finiteFloatFrom (child[StateKeys::value]).has_value();
            }
            else if (child.hasType (StateKeys::macros))
            {
                keep = true;
                auto macros = child;
                macros.removeProperty (StateKeys::id, nullptr);
                macros.removeProperty (StateKeys::value, nullptr);
            }

            if (! keep)
                state.removeChild (i, nullptr);
        }

        for (int i = 0; i < state.getNumChildren(); ++i)
        {
            if (state.getChild (i).hasType (StateKeys::macros))
            {
                if (seenMacros)
                    state.removeChild (i--, nullptr);

                seenMacros = true;
            }
        }
    }

    juce::ValueTree findParamChild (const juce::ValueTree& state, const juce::String& id)
    {
        for (const auto& child : state)
            if (child.hasType (StateKeys::paramType) && child[StateKeys::id].toString() == id)
                return child;

        return {};
    }

    // Values outside a parameter's range land on its nearest end. The parameter tree would
    // give a parameter without a child its default; a missing or discarded value keeps the
    // current one instead.
    void fitValuesToParameters (juce::ValueTree& state, const QuorvAudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr)
                continue;

            const auto id = ranged->getParameterID();
            auto child = findParamChild (state, id);

            if (child.isValid())
            {
                const auto& range = ranged->getNormalisableRange();
                const auto value = finiteFloatFrom (child[StateKeys::value]).value_or (range.start);
                child.setProperty (StateKeys::value, (double) juce::jlimit (range.start, range.end, value), nullptr);
            }
            else
            {
                setStateParamValue (state, id, processor.getParameterValue (id));
            }
        }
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
