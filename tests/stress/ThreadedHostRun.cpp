// Plays a host for a while, with every thread a host uses at once:
//   ThreadedHostRun [seconds = 20] [speed = 1, in multiples of real time]
// An audio thread processes 512-sample blocks at 48 kHz in real time (or faster) and applies
// host automation before each block, as the VST3 wrapper does on that thread; the message
// thread opens and closes the editor and works every control of the plug-in; a third thread
// saves the state as hosts do for autosave. Built under ThreadSanitizer, which reports any
// race; the exit status is also 1 when the audio thread processed no block at all.
#include "editor/QuorvAudioProcessorEditor.h"
#include "engine/FactoryPresets.h"
#include "engine/PresetStore.h"

#include "support/HeadlessWindow.h"
#include "support/HostLoop.h"
#include "support/TemporaryConfigHome.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;

    // The editor's own sliders, wherever they sit in its tree.
    void collectSliders (juce::Component& parent, std::vector<juce::Slider*>& sliders)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                sliders.push_back (slider);

            collectSliders (*child, sliders);
        }
    }

    // The message thread's side: a user working the plug-in window and a host's own controls.
    class MessageThreadScript
    {
    public:
        explicit MessageThreadScript (QuorvAudioProcessor& p)
            : processor (p), parameters (hostloop::rangedParameters (p)), presetStore (p)
        {
            for (auto* parameter : parameters)
                attachments.push_back (std::make_unique<juce::ParameterAttachment> (*parameter, [] (float) {}));
        }

        ~MessageThreadScript() { closeEditor(); }

        // One round of every kind of action, with the message loop running between them.
        void round()
        {
            openEditor();
            pump();
            moveEditorSliders();
            pump();
            moveEveryParameterThroughItsAttachment();
            pump();
            paintEditor();
            stepThroughPresets();
            moveEveryParameterThroughTheHost();
            pump();
            useUserPresets();
            switchAndCopySlots();
            pump();
            reorderSoloDeltaAndBypass();
            editMacros();
            pump();
            closeEditor();
            saveAndRestoreState();
            pump();
            ++rounds;
        }

        int rounds = 0, sliderMoves = 0;

    private:
        void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

        void openEditor()
        {
            editor.reset (dynamic_cast<QuorvAudioProcessorEditor*> (processor.createEditorIfNeeded()));
            jassert (editor != nullptr);
            window = std::make_unique<HeadlessWindow> (editor->getWidth(), editor->getHeight());
            window->show (*editor, editor->getLocalBounds());
        }

        void closeEditor()
        {
            if (window != nullptr && editor != nullptr)
                window->removeChildComponent (editor.get());

            editor.reset();
            window.reset();
        }

        void paintEditor()
        {
            editor->timerCallback();
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
            juce::ignoreUnused (image);
        }

        void moveEditorSliders()
        {
            std::vector<juce::Slider*> sliders;
            collectSliders (*editor, sliders);

            for (auto* slider : sliders)
            {
                const auto range = slider->getRange();
                slider->setValue (range.getStart() + random.nextDouble() * range.getLength(), juce::sendNotificationSync);
                ++sliderMoves;
            }
        }

        float randomNormalised()
        {
            const auto choice = random.nextInt (4);
            return choice == 0 ? 0.0f : choice == 1 ? 1.0f : random.nextFloat();
        }

        void moveEveryParameterThroughItsAttachment()
        {
            for (size_t i = 0; i < parameters.size(); ++i)
                attachments[i]->setValueAsCompleteGesture (parameters[i]->convertFrom0to1 (randomNormalised()));
        }

        void moveEveryParameterThroughTheHost()
        {
            for (auto* parameter : parameters)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (randomNormalised());
                parameter->endChangeGesture();
            }
        }

        void stepThroughPresets()
        {
            const auto numPresets = (int) getFactoryPresets().size();

            for (int i = 0; i < numPresets + presetStore.getUserPresetNames().size(); ++i)
            {
                editor->stepPreset (+1);
                pump();
            }

            editor->stepPreset (-1);
            applyFactoryPreset (processor, getFactoryPresets()[(size_t) random.nextInt (numPresets)]);
        }

        void useUserPresets()
        {
            const auto name = "Stress " + juce::String (rounds % 3);
            presetStore.saveUserPreset (name);
            moveEveryParameterThroughTheHost();
            presetStore.loadUserPreset (name);
            editor->presetStore.loadUserPreset (name);
        }

        void switchAndCopySlots()
        {
            editor->slotBButton.onClick();
            pump();
            editor->copySlotButton.onClick();
            editor->slotAButton.onClick();
            pump();
            processor.selectSlot (1);
            processor.copyStateToOtherSlot();
            processor.selectSlot (0);
        }

        void reorderSoloDeltaAndBypass()
        {
            ModuleOrder order { 0, 1, 2, 3, 4, 5 };

            for (int i = kNumModules; --i > 0;)
                std::swap (order[(size_t) i], order[(size_t) random.nextInt (i + 1)]);

            editor->routeBar.onOrderChanged (order);

            for (int module = 0; module < kNumModules; ++module)
            {
                editor->routeBar.onSoloModule (module);
                pump();
            }

            editor->routeBar.onSoloModule (processor.soloModule.load());

            for (auto* button : { &editor->deltaButton, &editor->bypassButton })
            {
                button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
                pump();
                button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
            }
        }

        void editMacros()
        {
            const auto ids = processor.getMappableParameterIds();

            for (int i = 0; i < 4; ++i)
            {
                const auto macro = random.nextInt (4);
                processor.addMacroMapping (macro, ids[random.nextInt (ids.size())]);

                if (processor.getNumMacroMappings (macro) > 0)
                    processor.setMacroMappingAmount (macro, 0, random.nextFloat() - 0.5f);

                processor.setMacroName (macro, "M" + juce::String (rounds));
            }

            for (int macro = 0; macro < 4; ++macro)
                while (processor.getNumMacroMappings (macro) > 4)
                    processor.removeMacroMapping (macro, 0);
        }

        void saveAndRestoreState()
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            moveEveryParameterThroughTheHost();
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }

        QuorvAudioProcessor& processor;
        const std::vector<juce::RangedAudioParameter*> parameters;
        std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
        PresetStore presetStore;
        std::unique_ptr<HeadlessWindow> window;
        std::unique_ptr<QuorvAudioProcessorEditor> editor;
        juce::Random random { 7 };
    };
}

int main (int argc, char** argv)
{
    for (const auto* name : { "QV_PRESET", "QV_PARAMS", "QV_MONITOR", "QV_MACROMAP" })
        ::unsetenv (name);

    const auto seconds = argc > 1 ? std::atof (argv[1]) : 20.0;
    const auto speed = argc > 2 ? std::max (1.0, std::atof (argv[2])) : 1.0;
    const TemporaryConfigHome configHome;
    const juce::ScopedJuceInitialiser_GUI juce;

    QuorvAudioProcessor processor;
    hostloop::BlockFeeder feeder (processor);
    feeder.prepare (kSampleRate, kBlockSize, 2);

    // Host automation arrives with the block, on the audio thread: the wrapper sets the
    // value and tells the listeners there.
    const auto parameters = hostloop::rangedParameters (processor);
    juce::Random automation (3);

    hostloop::AudioThread audioThread (feeder, kBlockSize, speed, [&] (hostloop::BlockFeeder&) {
        for (int n = automation.nextInt (4); --n >= 0;)
        {
            auto* parameter = parameters[(size_t) automation.nextInt ((int) parameters.size())];
            const auto value = automation.nextFloat();
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
        }
    });

    std::atomic<bool> saving { true };
    std::atomic<int> autosaves { 0 };
    std::thread autosave ([&] {
        while (saving)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ++autosaves;
            std::this_thread::sleep_for (std::chrono::milliseconds (15));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };

    audioThread.start();
    MessageThreadScript script (processor);

    while (elapsed() < seconds)
        script.round();

    const auto wall = elapsed();
    audioThread.stop();
    saving = false;
    autosave.join();

    const auto blocks = audioThread.blocksProcessed();
    const auto realTimeBlocks = wall * speed * kSampleRate / kBlockSize;
    std::printf ("%.1f s: %d rounds of the message thread (%d editor slider moves), %lld blocks (%.0f %% of those asked for), "
                 "%d autosaves\n", wall, script.rounds, script.sliderMoves, (long long) blocks,
                 100.0 * (double) blocks / realTimeBlocks, autosaves.load());

    // How far the audio thread kept up is printed, not judged: speed is the benchmark's. A
    // race is ThreadSanitizer's to report, through its own exit status; a run in which the
    // audio thread never processed a block raced with nothing.
    if (blocks == 0)
    {
        std::printf ("FAULT: the audio thread processed no block\n");
        return 1;
    }

    return 0;
}
