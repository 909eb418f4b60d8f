/*
 * Builds the preset menu, steps through presets and runs the dialogs that name, rename and delete
 * them. Factory presets are applied to the processor here, while user presets are loaded, saved,
 * renamed and deleted by presetStore. The store's current preset name links the two kinds: the
 * menu ticks it, stepping starts from it, and saving uses it to choose between overwriting and
 * asking. Menus and dialogs return at once, so their work happens in later callbacks, which check
 * a safe pointer before touching the editor.
 */
#include "editor/EditorPresets.h"

#include "editor/QuorvAudioProcessorEditor.h"
#include "engine/FactoryPresets.h"

namespace
{
    using SafeEditor = juce::Component::SafePointer<QuorvAudioProcessorEditor>;

    constexpr int kActionResult = 1;
    // Zero is also what JUCE reports for a modal component dismissed without a choice, so
    // callbacks need only test for kActionResult.
    constexpr int kCancelResult = 0;

    const char* const kNameField = "name";

    // A dialog is a desktop window of its own, outside the editor's tree, so it is given the
    // editor's look-and-feel itself (the process-wide default belongs to the host).
    juce::AlertWindow* makeDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                                   juce::LookAndFeel& look)
    {
        // Owned by nobody until launchDialog hands it to the modal manager, so each dialog made
        // here has to be launched.
        auto* dialog = new juce::AlertWindow (title, message, icon);
        dialog->setLookAndFeel (&look);
        return dialog;
    }

    // A dialog on the heap, shown without blocking and deleted by the framework once it has
    // been answered and its callback has run.
    void launchDialog (juce::AlertWindow* dialog, const juce::String& actionButton, std::function<void (int)> onResult)
    {
        dialog->addButton (actionButton, kActionResult, juce::KeyPress (juce::KeyPress::returnKey));
        dialog->addButton ("Cancel", kCancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
        dialog->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
    }
}

juce::String deletePresetMessage (const juce::String& name)
{
    return "Delete \"" + name + "\"? This cannot be undone.";
}

void QuorvAudioProcessorEditor::loadFactoryPreset (int index)
{
    const auto& factory = getFactoryPresets();
    // An index out of range is clamped: with 10 presets, -1 loads the first and 12 the last. The
    // list must not be empty, as there would then be no valid index.
    const auto& preset = factory[(size_t) juce::jlimit (0, (int) factory.size() - 1, index)];
    applyFactoryPreset (processor, preset);
    presetStore.setCurrentPresetName (preset.name);
}

juce::PopupMenu QuorvAudioProcessorEditor::createPresetMenu()
{
    // The actions hold the editor through a safe pointer: a menu may outlive the window.
    const SafeEditor safe (this);
    const auto current = presetStore.getCurrentPresetName();
    const auto& factory = getFactoryPresets();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);

    for (size_t i = 0; i < factory.size(); ++i)
        menu.addItem (factory[i].name, true, factory[i].name == current, [safe, i]
                      {
                          if (safe != nullptr)
                              safe->loadFactoryPreset ((int) i);
                      });

    const auto users = presetStore.getUserPresetNames();

    if (! users.isEmpty())
    {
        menu.addSeparator();

        // User presets are captured by name rather than by position, so an action still means the
        // same preset if the list changes while the menu is open.
        for (const auto& name : users)
            menu.addItem (name, true, name == current, [safe, name]
                          {
                              if (safe != nullptr)
                                  safe->presetStore.loadUserPreset (name);
                          });
    }

    menu.addSeparator();
    menu.addItem ("Save", [safe] { if (safe != nullptr) safe->savePreset (false); });
    menu.addItem ("Save As...", [safe] { if (safe != nullptr) safe->savePreset (true); });

    if (! users.isEmpty())
    {
        juce::PopupMenu manage;
        manage.setLookAndFeel (&lookAndFeel);

        for (const auto& name : users)
        {
            juce::PopupMenu actions;
            actions.setLookAndFeel (&lookAndFeel);
            actions.addItem ("Rename...", [safe, name] { if (safe != nullptr) safe->showRenameDialog (name); });
            actions.addItem ("Delete", [safe, name] { if (safe != nullptr) safe->confirmDeletePreset (name); });
            manage.addSubMenu (name, actions);
        }

        menu.addSubMenu ("Manage", manage);
    }

    return menu;
}

void QuorvAudioProcessorEditor::showPresetMenu()
{
    createPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetField));
}

void QuorvAudioProcessorEditor::stepPreset (int direction)
{
    const auto& factory = getFactoryPresets();
    // Taken once, so that the total, the position of the current name and the final lookup all
    // refer to the same list.
    const auto users = presetStore.getUserPresetNames();
    const auto numFactory = (int) factory.size();
    const auto total = numFactory + users.size();

    // Also keeps the modulo below from dividing by zero.
    if (total < 1)
        return;

    const auto current = presetStore.getCurrentPresetName();
    // Starting point when the current name is in neither list: stepping forward goes from -1 to 0,
    // the first preset, and stepping back goes from 0 to -1, which wraps to the last.
    auto index = direction <= 0 ? 0 : -1;

    const auto factoryMatch = std::find_if (factory.begin(), factory.end(),
                                            [&current] (const FactoryPreset& preset) { return preset.name == current; });

    // Positions run through the factory presets first, then the user ones, as in the menu. A name
    // found in both lists counts as the factory preset.
    if (factoryMatch != factory.end())
        index = (int) std::distance (factory.begin(), factoryMatch);
    else if (users.contains (current))
        index = numFactory + users.indexOf (current);

    // The remainder of a negative number is negative in C++, hence the second step: with 12
    // presets, 0 - 1 gives -1, then 11, while 11 + 1 gives 0.
    const auto next = ((index + direction) % total + total) % total;

    if (next < numFactory)
        loadFactoryPreset (next);
    else
        presetStore.loadUserPreset (users[next - numFactory]);
}

void QuorvAudioProcessorEditor::savePreset (bool saveAs)
{
    const auto current = presetStore.getCurrentPresetName();
    const auto isUser = presetStore.getUserPresetNames().contains (current);

    // Only an existing user preset is overwritten without asking. A factory or unknown name goes
    // on to the dialog, with the field left empty.
    if (! saveAs && isUser)
    {
        presetStore.saveUserPreset (current);
        return;
    }

    const SafeEditor safe (this);
    showNameDialog ("Save Preset", "Preset name:", isUser ? current : juce::String(), "Save",
                    [safe] (const juce::String& name)
                    {
                        if (safe != nullptr)
                            safe->presetStore.saveUserPreset (name);
                    });
}

void QuorvAudioProcessorEditor::showRenameDialog (const juce::String& oldName)
{
    const SafeEditor safe (this);
    showNameDialog ("Rename Preset", "New name:", oldName, "Rename",
                    [safe, oldName] (const juce::String& newName)
                    {
                        // Both names are passed on even when the text was left unchanged.
                        if (safe != nullptr)
                            safe->presetStore.renameUserPreset (oldName, newName);
                    });
}

void QuorvAudioProcessorEditor::showNameDialog (const juce::String& title, const juce::String& message,
                                                const juce::String& text, const juce::String& actionButton,
                                                std::function<void (const juce::String&)> onName)
{
    auto* dialog = makeDialog (title, message, juce::MessageBoxIconType::NoIcon, lookAndFeel);
    dialog->addTextEditor (kNameField, text, {});

    // The framework deletes the dialog only after this has run, so its field is still there.
    launchDialog (dialog, actionButton, [dialog, onName = std::move (onName)] (int result)
                  {
                      // Surrounding spaces are dropped, so a name of spaces alone counts as empty:
                      // the dialog closes and onName is not called.
                      const auto name = dialog->getTextEditorContents (kNameField).trim();

                      if (result == kActionResult && name.isNotEmpty())
                          onName (name);
                  });
}

void QuorvAudioProcessorEditor::confirmDeletePreset (const juce::String& name)
{
    const SafeEditor safe (this);
    auto* dialog = makeDialog ("Delete Preset", deletePresetMessage (name), juce::MessageBoxIconType::WarningIcon, lookAndFeel);

    launchDialog (dialog, "Delete", [safe, name] (int result)
                  {
                      if (result == kActionResult && safe != nullptr)
                          safe->presetStore.deleteUserPreset (name);
                  });
}
